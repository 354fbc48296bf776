#pragma once
// Replay files "rep<stage><difficulty>.dat": a 32-byte file header ("repy",
// checksum of the words from offset 8, version 3, avatar, skin and item ids)
// and the replay buffer the play scene records into: a 64-byte header, one
// 16-byte record per main mark, 8-byte sub-records of the MerryGoRound
// sub-ticks and one input byte per frame. Little-endian throughout.
//
// Threads: any; no state of its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vesk_replay {

constexpr int kVersion = 3;
constexpr int kFileHeaderSize = 32;
constexpr int kBufferHeaderSize = 64;
constexpr int kMarkRecordSize = 16;
constexpr int kSubRecordSize = 8;
// A buffer larger than this is refused (about an hour of frames and 100,000 marks).
constexpr int64_t kMaxBufferSize = 64 * 1024 * 1024;

// Buffer header flags.
enum : uint32_t { kFlagMic = 1u, kFlagGameOffset = 2u, kFlagMarkOffset = 4u };

uint32_t readU32(const unsigned char* p);
void writeU32(unsigned char* p, uint32_t v);
float readF32(const unsigned char* p);
void writeF32(unsigned char* p, float v);

// 64 + 16 N + 8 S + F in 64 bits; -1 for negative counts.
int64_t bufferSize(int64_t marks, int64_t subTicks, int64_t frames);

// A fresh buffer: zeroed, header words (word 4 left 0 until saved), each mark
// record's sub-tick count and first sub-record offset. Empty when the size is
// negative or above kMaxBufferSize.
std::vector<unsigned char> makeBuffer(const std::vector<int>& subTickCounts, int frames);

struct MarkRecord {
    unsigned rank = 0;
    int subTickCount = 0;
    int subOffset = 0;  // from the start of the record
    float pressMs = -1.0f;
    float judgeMs = -1.0f;
};
struct SubRecord {
    int rank = 0;
    float judgeMs = -1.0f;
};

MarkRecord readMark(const unsigned char* buffer, int index);
void writeMark(unsigned char* buffer, int index, const MarkRecord& r);
SubRecord readSub(const unsigned char* at);
void writeSub(unsigned char* at, const SubRecord& r);

struct BufferHeader {
    uint32_t one = 0;
    uint32_t length = 0;
    uint32_t marks = 0;
    uint32_t frames = 0;
    uint32_t markArea = 0;
    uint32_t subArea = 0;
    uint32_t inputArea = 0;
    uint32_t flags = 0;
    int32_t gameOffset = 0;
    int32_t markOffset = 0;
};
BufferHeader readBufferHeader(const unsigned char* buffer);

struct FileHeader {
    uint32_t checksum = 0;
    uint32_t version = 0;
    int32_t avatar = 0;
    int32_t skin = 0;
    int32_t item = 0;
};

// The whole file around a buffer (checksum filled in).
std::vector<unsigned char> buildFile(int avatar, int skin, int item,
                                     const std::vector<unsigned char>& buffer);

// The checks a file must pass by itself: size, magic, checksum, version, the
// buffer's word 4, its length against the file, its areas against its length
// and its mark records' sub-record offsets inside the sub-record area. Null
// when it passes, else why not; header and buffer (at data + 32) filled then.
const char* checkFile(const unsigned char* data, size_t size, FileHeader* header, BufferHeader* buffer);

// The checks against the chart it is played with: the mark count, each mark's
// sub-tick count and the frame count. Null when it fits.
const char* checkAgainstChart(const unsigned char* buffer, const std::vector<int>& subTickCounts, int frames);

// The name "rep%d%d.dat".
std::string fileName(int stage, int difficulty);

}  // namespace vesk_replay
