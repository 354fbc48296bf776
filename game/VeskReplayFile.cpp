/*
 * Lays out, writes and validates replay data as explicit little-endian bytes. makeBuffer sizes a
 * buffer from the chart and fills in its offsets, the record accessors work at fixed positions
 * inside it, and buildFile wraps the result with a header and checksum. On loading, checkFile has
 * to pass first, because readMark, readSub and checkAgainstChart index into the bytes without a
 * bounds check. checkFile refuses a fresh buffer until its word at offset 4 has been set to 1.
 */
#include "game/VeskReplayFile.h"

#include <cstdio>
#include <cstring>

#include "app/VeskSaveData.h"

namespace vesk_replay {

// Joining single bytes makes the result independent of host byte order and of the alignment of p.
// The casts come before the shifts so that a top byte of 128 or more is not shifted into the sign
// bit of an int.
uint32_t readU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void writeU32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// memcpy moves the bit pattern unchanged; a pointer cast would break the aliasing rules.
float readF32(const unsigned char* p) {
    const uint32_t u = readU32(p);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

void writeF32(unsigned char* p, float v) {
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    writeU32(p, u);
}

int64_t bufferSize(int64_t marks, int64_t subTicks, int64_t frames) {
    if (marks < 0 || subTicks < 0 || frames < 0) return -1;
    return kBufferHeaderSize + kMarkRecordSize * marks + kSubRecordSize * subTicks + frames;
}

// Worked example: counts {2, 0} and 10 frames give 64 + 32 + 16 + 10 = 122 bytes, with sub-records
// at 96 and input at 112. Record 0 at 64 and record 1 at 80 both store offset 32, reaching 96 and
// 112.
std::vector<unsigned char> makeBuffer(const std::vector<int>& subTickCounts, int frames) {
    int64_t subTicks = 0;
    for (int c : subTickCounts) {
        if (c < 0) return {};
        subTicks += c;
    }
    const int64_t marks = static_cast<int64_t>(subTickCounts.size());
    const int64_t size = bufferSize(marks, subTicks, frames);
    // Tested before allocating. The limit also keeps the size and offsets below within 32 bits; a
    // negative frame count arrives here as size -1.
    if (size < 0 || size > kMaxBufferSize) return {};
    std::vector<unsigned char> b(static_cast<size_t>(size), 0);
    const uint32_t subArea = static_cast<uint32_t>(kBufferHeaderSize + kMarkRecordSize * marks);
    writeU32(&b[8], static_cast<uint32_t>(size));
    writeU32(&b[12], static_cast<uint32_t>(marks));
    writeU32(&b[16], static_cast<uint32_t>(frames));
    writeU32(&b[20], kBufferHeaderSize);
    writeU32(&b[24], subArea);
    writeU32(&b[28], static_cast<uint32_t>(subArea + kSubRecordSize * subTicks));
    int64_t sub = 0;
    for (size_t i = 0; i < subTickCounts.size(); ++i) {
        const int64_t at = kBufferHeaderSize + kMarkRecordSize * static_cast<int64_t>(i);
        MarkRecord r;
        r.subTickCount = subTickCounts[i];
        r.subOffset = static_cast<int>(subArea + kSubRecordSize * sub - at);
        writeMark(b.data(), static_cast<int>(i), r);
        sub += subTickCounts[i];
    }
    return b;
}

MarkRecord readMark(const unsigned char* buffer, int index) {
    const unsigned char* p = buffer + kBufferHeaderSize + kMarkRecordSize * index;
    MarkRecord r;
    r.rank = static_cast<unsigned>(p[0] | p[1] << 8);
    r.subTickCount = p[2] | p[3] << 8;
    r.subOffset = static_cast<int32_t>(readU32(p + 4));
    r.pressMs = readF32(p + 8);
    r.judgeMs = readF32(p + 12);
    return r;
}

// Rank and sub-tick count get two bytes each, so only values from 0 to 65535 survive a round trip
// through readMark.
void writeMark(unsigned char* buffer, int index, const MarkRecord& r) {
    unsigned char* p = buffer + kBufferHeaderSize + kMarkRecordSize * index;
    p[0] = static_cast<unsigned char>(r.rank);
    p[1] = static_cast<unsigned char>(r.rank >> 8);
    p[2] = static_cast<unsigned char>(r.subTickCount);
    p[3] = static_cast<unsigned char>(r.subTickCount >> 8);
    writeU32(p + 4, static_cast<uint32_t>(r.subOffset));
    writeF32(p + 8, r.pressMs);
    writeF32(p + 12, r.judgeMs);
}

SubRecord readSub(const unsigned char* at) {
    SubRecord r;
    r.rank = static_cast<int32_t>(readU32(at));
    r.judgeMs = readF32(at + 4);
    return r;
}

void writeSub(unsigned char* at, const SubRecord& r) {
    writeU32(at, static_cast<uint32_t>(r.rank));
    writeF32(at + 4, r.judgeMs);
}

// Copies the words as they are; judging them is left to checkFile.
BufferHeader readBufferHeader(const unsigned char* b) {
    BufferHeader h;
    h.one = readU32(b + 4);
    h.length = readU32(b + 8);
    h.marks = readU32(b + 12);
    h.frames = readU32(b + 16);
    h.markArea = readU32(b + 20);
    h.subArea = readU32(b + 24);
    h.inputArea = readU32(b + 28);
    h.flags = readU32(b + 32);
    h.gameOffset = static_cast<int32_t>(readU32(b + 36));
    h.markOffset = static_cast<int32_t>(readU32(b + 40));
    return h;
}

std::vector<unsigned char> buildFile(int avatar, int skin, int item,
                                     const std::vector<unsigned char>& buffer) {
    std::vector<unsigned char> f(kFileHeaderSize + buffer.size(), 0);
    std::memcpy(f.data(), "repy", 4);
    writeU32(&f[8], kVersion);
    writeU32(&f[12], static_cast<uint32_t>(avatar));
    writeU32(&f[16], static_cast<uint32_t>(skin));
    writeU32(&f[20], static_cast<uint32_t>(item));
    // With an empty buffer, f ends at kFileHeaderSize, and indexing that position would be out of
    // range.
    if (!buffer.empty()) std::memcpy(&f[kFileHeaderSize], buffer.data(), buffer.size());
    // Has to come last: the sum starts at offset 8, so it depends on the version, the ids and the
    // buffer written above. The magic and the checksum field itself stay outside it.
    writeU32(&f[4], CalcSum(reinterpret_cast<const char*>(f.data()) + 8, static_cast<int>(f.size() - 8)));
    return f;
}

// The order matters: the size is tested before any byte is read, and the areas are tested before
// the loop walks the records. The outputs are written only on success.
const char* checkFile(const unsigned char* data, size_t size, FileHeader* header, BufferHeader* buffer) {
    if (data == nullptr || size < static_cast<size_t>(kFileHeaderSize + kBufferHeaderSize))
        return "too short";
    if (size > static_cast<size_t>(kFileHeaderSize + kMaxBufferSize)) return "too long";
    if (std::memcmp(data, "repy", 4) != 0) return "no replay magic";
    FileHeader fh;
    fh.checksum = readU32(data + 4);
    fh.version = readU32(data + 8);
    fh.avatar = static_cast<int32_t>(readU32(data + 12));
    fh.skin = static_cast<int32_t>(readU32(data + 16));
    fh.item = static_cast<int32_t>(readU32(data + 20));
    if (fh.checksum != CalcSum(reinterpret_cast<const char*>(data) + 8, static_cast<int>(size - 8)))
        return "checksum mismatch";
    if (fh.version != static_cast<uint32_t>(kVersion)) return "unknown version";
    const unsigned char* b = data + kFileHeaderSize;
    const BufferHeader bh = readBufferHeader(b);
    if (bh.one != 1) return "buffer not marked as saved";
    const uint64_t room = size - kFileHeaderSize;
    if (bh.length < static_cast<uint32_t>(kBufferHeaderSize) || bh.length > room) return "buffer length";
    if (bh.markArea != static_cast<uint32_t>(kBufferHeaderSize)) return "mark area";
    // The 64-bit product cannot wrap for a huge mark count. Together with the next check it bounds
    // the mark area by the buffer length, so the readMark calls below stay inside the data.
    if (static_cast<uint64_t>(bh.marks) * kMarkRecordSize + kBufferHeaderSize != bh.subArea)
        return "sub area";
    // The first comparison guards the unsigned subtraction in the third from wrapping.
    if (bh.inputArea < bh.subArea || bh.inputArea > bh.length ||
        (bh.inputArea - bh.subArea) % kSubRecordSize != 0)
        return "input area";
    if (static_cast<uint64_t>(bh.inputArea) + bh.frames != bh.length) return "frame count";
    // Running position of the next sub-record. Each mark has to start exactly where the previous
    // one ended, so the records fill their area in order, without gaps or overlaps.
    uint64_t expected = bh.subArea;
    for (uint32_t i = 0; i < bh.marks; ++i) {
        const MarkRecord r = readMark(b, static_cast<int>(i));
        const int64_t at = kBufferHeaderSize + static_cast<int64_t>(kMarkRecordSize) * i;
        if (at + r.subOffset != static_cast<int64_t>(expected)) return "sub-record offset";
        expected += static_cast<uint64_t>(r.subTickCount) * kSubRecordSize;
        if (expected > bh.inputArea) return "sub-records past their area";
    }
    if (expected != bh.inputArea) return "sub-record count";
    if (header) *header = fh;
    if (buffer) *buffer = bh;
    return nullptr;
}

// Takes the buffer, not the whole file. The mark count is compared first so that the loop index
// stays valid for both the buffer and the chart.
const char* checkAgainstChart(const unsigned char* buffer, const std::vector<int>& subTickCounts,
                              int frames) {
    const BufferHeader bh = readBufferHeader(buffer);
    if (bh.marks != subTickCounts.size()) return "mark count differs from the chart";
    // A negative count is refused before the cast, which would turn it into a large unsigned
    // value.
    if (frames < 0 || bh.frames != static_cast<uint32_t>(frames)) return "frame count differs from the chart";
    for (size_t i = 0; i < subTickCounts.size(); ++i) {
        if (readMark(buffer, static_cast<int>(i)).subTickCount != subTickCounts[i])
            return "sub-tick count differs from the chart";
    }
    return nullptr;
}

std::string fileName(int stage, int difficulty) {
    char name[48];
    std::snprintf(name, sizeof name, "rep%d%d.dat", stage, difficulty);
    return name;
}

}  // namespace vesk_replay
