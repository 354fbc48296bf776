/*
 * Reads rectangle lists from big-endian records and picks the rectangle that draws a given
 * character. Load replaces a list as a whole, and LoadListData runs it for each table entry, then
 * links the list to a texture in the caller's array. A list owns its rectangles but only points at
 * its texture, so that array must stay alive and in place. The character lookup uses fixed
 * positions in the list, so the order of rectangles in the data matters.
 */
#include "engine/framework/UVList.h"

#include "engine/framework/QelRomRead.h"
#include "engine/framework/QelTexture.h"
#include "qelc/QelcLibUtil.h"

UVList::~UVList() {
    Release();
}

// Forgets the array without freeing it; Release deletes it first and then comes here.
void UVList::Init() {
    m_count = 0;
    m_textureIndex = -1;
    m_data = nullptr;
    m_texture = nullptr;
}

void UVList::Release() {
    delete[] m_data;
    Init();
}

const UVData* UVList::GetUVData(int i) const {
    return (i >= 0 && i < m_count) ? &m_data[i] : nullptr;
}

bool UVList::Load(const unsigned char* data, int size, int offset) {
    Release();
    // Testing size before subtracting keeps size - 4 from going negative, and comparing offset
    // with it avoids a sum that could overflow.
    if (data == nullptr || offset < 0 || size < 4 || offset > size - 4) return false;
    const int t = GetBuffToWord(data, offset);
    const int m = GetBuffToWord(data, offset + 2);
    // The header takes 4 bytes and each rectangle 8: two rectangles at offset 10 need 30 bytes.
    // Nothing is stored before this passes, so a refused list stays empty.
    if (int64_t{offset} + 4 + int64_t{m} * 8 > size) {
        qelc_logPrint("uv list: refused, %d rectangles run past the end", m);
        return false;
    }
    m_textureIndex = t == kNoTexture ? -1 : t;
    m_count = m;
    // A record with no rectangles is valid: the array stays null and Load still returns true.
    m_data = m > 0 ? new UVData[m] : nullptr;
    for (int j = 0; j < m; ++j) {
        const int p = offset + 4 + 8 * j;
        m_data[j].x = GetBuffToWord(data, p);
        m_data[j].y = GetBuffToWord(data, p + 2);
        m_data[j].w = GetBuffToWord(data, p + 4);
        m_data[j].h = GetBuffToWord(data, p + 6);
    }
    return true;
}

bool UVList::Load(const char* path) {
    Release();
    bytearray file = loadFile(path);
    const bool ok = Load(file.data, file.size, 0);
    file.free();
    return ok;
}

int UVList::LoadListData(UVList* lists, int base, int maxLists, const bytearray& bank, QelTexture* textures,
                         int textureBase, int textureCount) {
    const unsigned char* b = bank.data;
    const int size = b != nullptr ? bank.size : 0;
    if (lists == nullptr || size < 6) return 0;
    int n = GetBuffToWord(b, 4);
    // One offset per list and no closing one, unlike the texture bank: 3 lists need 6 + 4 * 3 = 18
    // bytes.
    if (6 + 4 * int64_t{n} > size) {
        qelc_logPrint("uv bank: refused, its table of %d lists runs past its end", n);
        return 0;
    }
    if (n > maxLists) n = maxLists;
    for (int i = 0; i < n; ++i) {
        // The caller must provide slots from base up to base + n - 1; base is not checked here.
        UVList& list = lists[base + i];
        list.Release();
        const uint32_t offset = static_cast<uint32_t>(GetBuffToLong(b, 6 + 4 * i));
        // Compared as unsigned before the cast, so a huge offset cannot turn into a negative int.
        // A refused list stays empty but still counts in the result.
        if (offset > static_cast<uint32_t>(size) || !list.Load(b, size, static_cast<int>(offset))) continue;
        const int t = list.m_textureIndex;
        // textureCount limits the index in the whole array, not the number after textureBase: base
        // 10 and t 3 need a count of at least 14.
        if (textures != nullptr && t >= 0 && int64_t{textureBase} + t < textureCount)
            list.m_texture = &textures[textureBase + t];
    }
    return n > 0 ? n : 0;
}

// Column of a mark within its group, or -1 for other characters; GetUniCharToUVData adds the
// group's starting column.
int GetMark1Index(int c) {
    switch (c) {
        case ',':
            return 2;
        case '-':
            return 0;
        case '.':
            return 3;
        case '/':
            return 1;
        default:
            return -1;
    }
}

int GetMark2Index(int c) {
    switch (c) {
        case '?':
            return 1;
        case ':':
            return 2;
        case '\'':
            return 3;
        case '"':
            return 4;
        case '(':
        case '<':
            return 6;
        case ')':
        case '>':
            return 7;
        default:
            return -1;
    }
}

int GetMark3Index(int c) {
    switch (c) {
        case '(':
        case '<':
            return 0;
        case ')':
        case '>':
            return 1;
        default:
            return -1;
    }
}

namespace {

// Layout of one font kind. origin, strip and glyph are positions in the UV list: origin's size is
// the step between cells, strip's width tells how many fit in a row, and glyph gives the first
// cell's corner and the size drawn.
struct FontKind {
    int origin;
    int strip;
    int glyph;
    int flags;
};

const FontKind kKinds[7] = {
    {0, 1, 58, 0x5D7},  {7, 8, 59, 0x417}, {10, 11, 60, 0x617}, {13, 14, 61, 0x17},
    {16, 17, 62, 0x1F}, {19, 20, 63, 0x1}, {21, 22, 64, 0x21},
};

// Bits of FontKind::flags that let a kind use the grid rows. Kinds 0 to 4 have all three, kinds 5
// and 6 only the digits.
constexpr int kFlagDigits = 0x1;
constexpr int kFlagCapitals = 0x2;
constexpr int kFlagMarks = 0x4;
constexpr int kIdeographicSpace = 0x8080E3;  // U+3000 as packed UTF-8
constexpr int kCopyright = 0xA9C2;           // U+00A9 as packed UTF-8

}  // namespace

// Rows are tried in order; "unchanged" keeps out and returns true. A rectangle
// the lookup needs that lies beyond the list gives false with out unchanged.
bool GetUniCharToUVData(const UVList& list, int code, int kind, UVData& out, bool* skip) {
    if (kind < 0 || kind > 6) return false;
    auto rect = [&](int index, int dy) {
        const UVData* r = list.GetUVData(index);
        if (r == nullptr) return false;
        out = UVData{r->x, r->y + dy, r->w, r->h};
        return true;
    };
    // The rows that take a rectangle of their own, or leave out unchanged.
    switch (code) {
        case '!': {
            // Kinds 5 and 6 return true with out untouched, so the caller should fill it
            // beforehand.
            if (kind >= 5) return true;
            static const int kIndex[5] = {2, 9, 12, 15, 255};
            return rect(kIndex[kind], kind >= 2 ? 2 : 0);
        }
        case '"':
            return kind == 0 ? rect(3, 0) : true;
        case '+':
            return kind == 6 ? rect(23, 0) : true;
        case ':':
            return kind == 0 ? rect(4, 0) : true;
        case kCopyright:
            return kind == 0 ? rect(5, 0) : true;
        default:
            break;
    }

    const FontKind& k = kKinds[kind];
    const UVData* o = list.GetUVData(k.origin);
    const UVData* g = list.GetUVData(k.glyph);
    if (o == nullptr || g == nullptr) return false;
    const int w = o->w;
    const int h = o->h;
    // Fallback cell: the origin's corner with the glyph's size.
    const UVData def{o->x, o->y, g->w, g->h};
    auto cell = [&](int x, int y) {
        out = UVData{x, y, g->w, g->h};
        return true;
    };
    // Without a usable grid (cells of width 0, or wider than the strip) the
    // grid rows give the default result.
    auto noGrid = [&] {
        out = def;
        return false;
    };

    if (code == ' ' || code == kIdeographicSpace) {
        out = def;
        // skip is only ever set to true, so the caller has to clear it before each call.
        if (skip != nullptr) *skip = true;
        return true;
    }
    if (code == '%') {
        static const int kIndex[7] = {204, 205, 206, 207, 255, 255, 255};
        const UVData* p = list.GetUVData(kIndex[kind]);
        if (p == nullptr) return false;
        // The sign has its own cell, shifted by the same inset that glyph has from origin: origin
        // (0, 0), glyph (2, 3) and p (40, 60) give (42, 63).
        return cell(p->x + g->x - o->x, p->y + g->y - o->y);
    }
    const bool digit = code >= '0' && code <= '9' && (k.flags & kFlagDigits);
    const bool capital = code >= 'A' && code <= 'Z' && (k.flags & kFlagCapitals);
    if (digit || capital) {
        const UVData* strip = list.GetUVData(k.strip);
        if (strip == nullptr) return false;
        const int n = w > 0 ? strip->w / w : 0;
        if (n <= 0) return noGrid();
        const int i = digit ? code - '0' : code - 'A';
        // Digits stay on row 0 and capitals wrap from row 1 on. With 10 cells to a row, 'M' is
        // number 12 and lands in column 2 of row 2.
        return digit ? cell(g->x + (i % n) * w, g->y) : cell(g->x + (i % n) * w, g->y + h + (i / n) * h);
    }
    if (GetMark1Index(code) >= 0 && (k.flags & kFlagMarks)) {
        if (w <= 0) return noGrid();
        // Marks share row 3 with the last capitals: at 10 cells to a row, U to Z take columns 0 to
        // 5, so the marks start at 6 and ',' is in column 8.
        return cell(g->x + (GetMark1Index(code) + 6) * w, g->y + 3 * h);
    }
    if (kind == 2 && GetMark3Index(code) == 0) return cell(10 * w, g->y);
    // The closing bracket sits half a cell after the opening one: with w = 16 they are at x 160
    // and 168, counted from the texture's edge.
    if (kind == 2 && GetMark3Index(code) == 1) return cell(10 * w + w / 2, g->y);
    // The switch above has already answered ':' and '"' for this kind, so only '?', the apostrophe
    // and the brackets get here.
    if (kind == 4 && GetMark2Index(code) >= 0) return cell(g->x + GetMark2Index(code) * w, g->y + 4 * h);
    if (code == '\'' && kind <= 2) return rect(107 + kind, 0);
    // An unmapped character also returns false, but with out set to the fallback cell.
    out = def;
    return false;
}
