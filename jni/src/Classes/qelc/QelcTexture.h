#pragma once
// One GL texture made from a decoded image that stays in memory. When the GL
// context id has changed since the texture was made, the next bind makes a new
// texture and uploads the image again; a name of a lost context is forgotten,
// never deleted.
//
// Threads: rendering thread only.
#include <GLES/gl.h>

#include "qelc/QelcGLTBuffer.h"

namespace qelc {

class QelcTexture {
  public:
    QelcTexture() = default;
    ~QelcTexture();
    QelcTexture(const QelcTexture&) = delete;
    QelcTexture& operator=(const QelcTexture&) = delete;

    // No GL texture is made until bind.
    bool createEmpty(int width, int height, int format);
    // Decodes and, on success, binds (and so uploads) at once.
    bool createFromMemory(const void* bytes, int size);
    // Takes over a picture decoded elsewhere (decoded is left empty) and binds at once, as
    // createFromMemory does; false, and the texture empty, for an empty buffer.
    bool adoptBuffer(QelcGLTBuffer& decoded);
    void destroy();
    bool bind();
    // The buffer was changed in place: the next bind uploads it again.
    void markForUpload() { m_uploadPending = true; }

    QelcGLTBuffer& getBuffer() { return m_buffer; }
    const QelcGLTBuffer& getBuffer() const { return m_buffer; }
    GLuint getName() const { return m_name; }

  private:
    // Deletes the name when it belongs to the current context, else forgets it.
    void drop();
    void upload();

    QelcGLTBuffer m_buffer;
    GLuint m_name = 0;
    int m_contextId = 0;
    bool m_uploadPending = false;
};

}  // namespace qelc
