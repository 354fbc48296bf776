#pragma once
// One effect bank ("efcdata.dat", a skin's "effect.dat") checked once when it is
// set, and the reads of its records, layers and tracks (big-endian).
//
//   bank    [4..5] u16 effect count E, [6 + 4i] s32 offset of record i (< 0 none)
//   record  u16 frame count F, u8 layer count, [3 + 2i] u16 offset of layer i
//   layer   u8 type 0-6, u16 data index, u8 blend, u8 attach,
//           [5 + 2t] u16 offset of track t (0-4)
//   track   u16 key count K, u16 loop start, u16 loop end,
//           key k at 6 + p*k: u16 frame, u8 interpolation, n f32 (p = 3 + 4n)
//
// Offsets are from the start of the bank, the record and the layer. A record
// whose layers, tracks or keys do not lie inside the bank, whose layer type is
// unknown, or whose nested effects form a cycle, nest deeper than kMaxNesting
// or draw more than kMaxDrawnLayers layers in all is marked invalid and behaves as no effect at all; the
// others stay playable. After Set, every read of a valid record stays inside the bank.
//
// Threads: rendering thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

class QelEffectBank {
  public:
    static constexpr int kLayerTypes = 7;
    static constexpr int kTracks = 5;
    static constexpr int kMaxFields = 13;
    static constexpr int kLayerHeader = 15;
    static constexpr int kTrackHeader = 6;
    // Levels of nested effects below a played one, and the layers one played
    // effect may draw with all its nested ones.
    static constexpr int kMaxNesting = 8;
    static constexpr int kMaxDrawnLayers = 4096;

    enum LayerType {
        kMover = 0,
        kGroup = 1,
        kSprite = 2,
        kRect = 3,
        kReserved = 4,
        kNested = 5,
        kCircle = 6
    };
    // What Set found of one effect.
    enum Status : uint8_t {
        kAbsent,
        kValid,
        kPastTheEnd,
        kUnknownType,
        kNestingLoops,
        kNestingTooDeep,
        kTooManyLayers
    };

    // Takes the bytes (not owned) and checks every record. False, and the bank
    // left empty, when the effect table itself does not fit. Refusals go to
    // the engine log unless a tool that reports them itself says otherwise.
    bool Set(const uint8_t* bytes, int size, bool logRefusals = true);
    void Clear();

    bool HasBytes() const { return m_bytes != nullptr; }
    const uint8_t* GetBytes() const { return m_bytes; }
    int GetEffectCount() const { return m_count; }
    // The record's offset, or -1 for an index outside the table, a negative
    // offset or an invalid record.
    int GetRecordOffset(int effect) const;
    const uint8_t* GetRecord(int effect) const;
    // kAbsent also for an index outside the table.
    Status GetStatus(int effect) const;
    static const char* StatusText(Status s);

    // Reads of a record that Set accepted. Layer and track indexes are the
    // caller's and must be in range.
    static int FrameCount(const uint8_t* record);
    static int LayerCount(const uint8_t* record);
    static const uint8_t* Layer(const uint8_t* record, int layer);
    static int LayerType(const uint8_t* layer) { return layer[0]; }
    static int DataIndex(const uint8_t* layer);
    static int Blend(const uint8_t* layer) { return layer[3]; }
    static bool Attach(const uint8_t* layer) { return layer[4] != 0; }
    static const uint8_t* Track(const uint8_t* layer, int track);
    static int KeyCount(const uint8_t* track);

    // Values per key (n) and key size (p = 3 + 4n) of a track by layer type.
    static int FieldCount(int type, int track);
    static int Pitch(int type, int track) { return 3 + 4 * FieldCount(type, track); }
    // The defaults of a track without keys.
    static void Defaults(int track, float* values, int n);

    // The frame within [start, end) when f has passed the loop start.
    static int Loop(const uint8_t* track, int f);
    // The last key whose frame is not after f; -1 before the first key or
    // without keys.
    static int FindKey(const uint8_t* track, int pitch, int f);
    // The n values at frame f (already looped): key 0's before the first key
    // (false), the last key's after it, interpolated between keys. Without
    // keys the values are left as they are and the result is false.
    static bool Interpolate(const uint8_t* track, int pitch, int f, float* values, int n);

  private:
    Status checkRecord(int offset) const;
    bool valid(int effect) const { return m_status[static_cast<size_t>(effect)] == kValid; }
    void checkNesting();

    const uint8_t* m_bytes = nullptr;
    int m_size = 0;
    int m_count = 0;
    std::vector<Status> m_status;
};

// Truncates toward zero, saturating at the int range; NaN gives 0.
int QelEffectToInt(float v);

// One axis of a cropped sprite: the kept (main) piece and the fill piece that
// stretches one source column or row from the kept side out to stretch times
// the drawn size. crop < 0 keeps the left or top part, crop > 0 the right or
// bottom part, 0 keeps all and the fill piece is the main piece again.
struct QelEffectCropAxis {
    float mainPos = 0.0f;
    float mainSize = 0.0f;
    float mainSource = 0.0f;
    float mainSourceSize = 0.0f;
    float fillPos = 0.0f;
    float fillSize = 0.0f;
    float fillSource = 0.0f;
    float fillSourceSize = 0.0f;
};
// size: the drawn size; rectPos, rectSize: the rectangle's source position
// and size. The drawn piece starts at -(size / 2).
QelEffectCropAxis QelEffectCalcCrop(float crop, float stretch, int size, int rectPos, int rectSize);
