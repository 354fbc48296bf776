#pragma once
// Sprite sheets: a list of rectangles on one texture, read from UV banks, and
// the map from characters to the cells of the bitmap fonts drawn on a sheet.
//
// UV bank (big-endian): [4..5] list count N, then N u32 offsets from the start
// of the file; a list is u16 texture index (0xFFFF none), u16 count M and M
// rectangles of u16 x, y, w, h.
//
// Threads: rendering thread only.
#include "engine/host/VeskFile.h"

class QelTexture;

struct UVData {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

class UVList {
  public:
    static constexpr int kNoTexture = 0xFFFF;

    UVList() = default;
    ~UVList();
    UVList(const UVList&) = delete;
    UVList& operator=(const UVList&) = delete;

    void Init();
    void Release();
    // The list record at data + offset. False (and the list empty) when it does
    // not lie inside size bytes.
    bool Load(const unsigned char* data, int size, int offset);
    // A whole file read as one list record.
    bool Load(const char* path);
    // Lists 0 .. min(N, maxLists) - 1 of the bank into lists[base + i]; a list's
    // texture is textures[textureBase + t] when that index is below
    // textureCount, else none. Returns the number of lists placed; a table that
    // does not fit the bank gives 0.
    static int LoadListData(UVList* lists, int base, int maxLists, const bytearray& bank,
                            QelTexture* textures, int textureBase, int textureCount);

    int GetCount() const { return m_count; }
    int GetTextureIndex() const { return m_textureIndex; }
    QelTexture* GetTexture() const { return m_texture; }
    void SetTexture(QelTexture* texture) { m_texture = texture; }
    const UVData* GetData() const { return m_data; }
    UVData* EditData() { return m_data; }
    // Rectangle i, or null outside the list.
    const UVData* GetUVData(int i) const;

  private:
    int m_count = 0;
    int m_textureIndex = -1;
    UVData* m_data = nullptr;
    QelTexture* m_texture = nullptr;
};

// The font cell of a character code (UTF-8 bytes packed little-endian) for font
// kind 0-6. See the character map in UVList.cpp.
bool GetUniCharToUVData(const UVList& list, int code, int kind, UVData& out, bool* skip);
int GetMark1Index(int c);
int GetMark2Index(int c);
int GetMark3Index(int c);
