#pragma once
// The texture the application, scenes, fonts, effects and models hold: an
// owned QelcTexture, the picture's image and texture sizes and a UV scale,
// loaded from a data pack, a byte array, PNG bytes or one entry of a texture
// bank.
//
// Texture bank (big-endian): [4..5] entry count N, then N + 1 u32 offsets from
// the start of the file; entry i runs from offset i to offset i + 1 and holds
// one PNG or TGA image.
//
// Threads: rendering thread only.
#include <GLES/gl.h>

#include "engine/host/VeskFile.h"
#include "qelc/QelcTexture.h"

class QelFileManager;

class QelTexture {
  public:
    QelTexture();
    ~QelTexture();
    QelTexture(const QelTexture&) = delete;
    QelTexture& operator=(const QelTexture&) = delete;

    // Resets the fields without freeing anything.
    void Init();
    void Release();
    bool IsEnable() const;
    void Bind();
    void SetMinMagFilter(int minFilter, int magFilter);
    // False and the texture left as it was when the pack has no such file.
    bool LoadTextureForFileManager(const char* name, QelFileManager* pack);
    // The caller keeps the bytes; the second argument is not used.
    bool LoadTextureForBuffer(bytearray& bytes, int);
    // Takes over a picture decoded elsewhere (see QelcTexture::adoptBuffer), releasing first.
    bool LoadTextureFromDecoded(qelc::QelcGLTBuffer& decoded);
    // Decodes without releasing first (the UV scale stays).
    bool LoadTextureFromPNG(bytearray& bytes);
    bool CreateTexture(int width, int height);
    // Loads entries first .. end - 1 of the bank into array[base + i] and
    // returns end: first + count, or N when count is negative or that passes N,
    // and never beyond capacity - base. A table that does not fit the bank
    // counts as no entries; an entry whose offsets do not fit leaves its slot
    // empty.
    static int LoadListData(QelTexture* array, int base, const bytearray& bank, int first, int count,
                            int capacity);
    void Flush();

    qelc::QelcTexture* GetTexture() const { return m_texture; }
    int GetImageWidth() const { return m_imageWidth; }
    int GetImageHeight() const { return m_imageHeight; }
    int GetTextureWidth() const { return m_textureWidth; }
    int GetTextureHeight() const { return m_textureHeight; }
    float GetUVScale() const { return m_uvScale; }
    void SetUVScale(float scale) { m_uvScale = scale; }

  private:
    bool decode(const void* bytes, int size);
    void recordSizes();

    GLuint m_framebuffer = 0;
    qelc::QelcTexture* m_texture = nullptr;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    int m_textureWidth = 0;
    int m_textureHeight = 0;
    float m_uvScale = 1.0f;
};
