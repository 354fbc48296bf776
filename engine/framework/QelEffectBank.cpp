/*
 * Checks an effect bank once, when it is set, so that later reads of its records need no bounds
 * tests of their own. Set fits the effect table first, then runs checkRecord on each effect that
 * has an offset, then checkNesting across the ones that passed. Both write one status per effect,
 * and that status decides whether GetRecord hands out a pointer or null. The static readers and
 * the key functions trust pointers obtained that way. The bytes are borrowed, so the caller must
 * keep them alive and unchanged until Clear or the next Set.
 */
#include "engine/framework/QelEffectBank.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/framework/QelRomRead.h"
#include "qelc/QelcLibUtil.h"

namespace {

// Values per key of track 0 by layer type.
constexpr int kTypeFields[QelEffectBank::kLayerTypes] = {1, 0, 7, 4, 13, 3, 2};
// Entry 0 is a placeholder: FieldCount takes track 0 from kTypeFields.
constexpr int kTrackFields[QelEffectBank::kTracks] = {0, 3, 4, 2, 1};

}  // namespace

// A float outside the int range makes the cast undefined, so both ends are cut off first.
// 2147483647.0f rounds up to 2147483648, and the next float below it fits an int, so >= is exact.
// NaN fails both comparisons and needs its own test.
int QelEffectToInt(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0f) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

bool QelEffectBank::Set(const uint8_t* bytes, int size, bool logRefusals) {
    Clear();
    // Null bytes mean an empty bank and count as success, unlike a table that does not fit.
    if (bytes == nullptr) return true;
    if (size < 6) {
        if (logRefusals) qelc_logPrint("effect bank: refused, %d bytes are shorter than its header", size);
        return false;
    }
    const int count = GetBuffToWord(bytes, 4);
    // The table needs 6 bytes plus 4 per effect: 3 effects need 18 bytes.
    if (6 + int64_t{4} * count > size) {
        if (logRefusals)
            qelc_logPrint("effect bank: refused, its table of %d effects runs past the end", count);
        return false;
    }
    m_bytes = bytes;
    m_size = size;
    m_count = count;
    // Starting at kAbsent means an effect with a negative offset needs no further handling. The
    // members above must be set by now, because checkRecord reads them.
    m_status.assign(static_cast<size_t>(count), kAbsent);
    for (int i = 0; i < count; ++i) {
        const int offset = GetBuffToLong(bytes, 6 + 4 * i);
        if (offset >= 0) m_status[static_cast<size_t>(i)] = checkRecord(offset);
    }
    // Must follow the loop above: it reads layers without bounds tests and asks whether nested
    // effects are valid, so every record needs its status first.
    checkNesting();
    int refused = 0;
    int first = -1;
    for (int i = 0; i < count; ++i) {
        const Status s = m_status[static_cast<size_t>(i)];
        if (s == kAbsent || s == kValid) continue;
        if (refused++ == 0) first = i;
    }
    if (refused > 0 && logRefusals) {
        qelc_logPrint("effect bank: %d effects refused, the first (%d) as %s", refused, first,
                      StatusText(m_status[static_cast<size_t>(first)]));
    }
    // Refused effects do not fail the call; only an unusable table does.
    return true;
}

void QelEffectBank::Clear() {
    m_bytes = nullptr;
    m_size = 0;
    m_count = 0;
    m_status.clear();
}

const char* QelEffectBank::StatusText(Status s) {
    switch (s) {
        case kAbsent:
            return "no such effect";
        case kValid:
            return "valid";
        case kPastTheEnd:
            return "its layers, tracks or keys run past the end of the bank";
        case kUnknownType:
            return "a layer has an unknown type";
        case kNestingLoops:
            return "its nested effects form a loop";
        case kNestingTooDeep:
            return "its nested effects go too deep";
        case kTooManyLayers:
            return "its nested effects draw too many layers";
    }
    return "";
}

QelEffectBank::Status QelEffectBank::GetStatus(int effect) const {
    if (effect < 0 || effect >= m_count) return kAbsent;
    return m_status[static_cast<size_t>(effect)];
}

// Each size is tested before the bytes it covers are read, going from record to layer to track.
// Offsets add up in 64 bits, so a large record offset cannot overflow. A record without layers
// passes.
QelEffectBank::Status QelEffectBank::checkRecord(int offset) const {
    const int64_t size = m_size;
    const int64_t record = offset;
    if (record + 3 > size) return kPastTheEnd;
    const int layers = m_bytes[record + 2];
    if (record + 3 + 2 * layers > size) return kPastTheEnd;
    for (int i = 0; i < layers; ++i) {
        const int64_t layer = record + GetBuffToWord(m_bytes, static_cast<int>(record + 3 + 2 * i));
        if (layer + kLayerHeader > size) return kPastTheEnd;
        const int type = m_bytes[layer];
        // Must come before Pitch, which would count no values for an unknown type and make the key
        // test below too lenient.
        if (type >= kLayerTypes) return kUnknownType;
        for (int t = 0; t < kTracks; ++t) {
            const int64_t track = layer + GetBuffToWord(m_bytes, static_cast<int>(layer + 5 + 2 * t));
            if (track + kTrackHeader > size) return kPastTheEnd;
            const int64_t keys = GetBuffToWord(m_bytes, static_cast<int>(track));
            // Track 0 of a sprite has 7 values, so a key takes 3 + 4 x 7 = 31 bytes and two keys
            // need 6 + 62 = 68.
            if (track + kTrackHeader + keys * Pitch(type, t) > size) return kPastTheEnd;
        }
    }
    return kValid;
}

// Depth-first over the nested-effect layers, without recursion: an effect on
// a cycle, with more than kMaxNesting levels below it or more than
// kMaxDrawnLayers layers to draw in all, is refused. A nested
// layer naming a refused or missing effect draws nothing and adds no level.
void QelEffectBank::checkNesting() {
    // One step of the path: an effect and the next of its layers to look at.
    struct Visit {
        int effect;
        int layer;
    };
    const size_t n = static_cast<size_t>(m_count);
    std::vector<uint8_t> state(n, 0);  // 0 new, 1 on the path, 2 done
    std::vector<int> depth(n, 0);
    std::vector<int> drawn(n, 0);  // layers drawn with the nested ones, capped
    // Where an effect stands on the path, meaningful only while its state is 1.
    std::vector<size_t> pathIndex(n, 0);
    std::vector<Visit> path;
    for (int root = 0; root < m_count; ++root) {
        if (!valid(root) || state[static_cast<size_t>(root)] != 0) continue;
        state[static_cast<size_t>(root)] = 1;
        // The count starts with the effect's own layers, whatever their type; nested effects add
        // theirs later.
        drawn[static_cast<size_t>(root)] = LayerCount(m_bytes + GetBuffToLong(m_bytes, 6 + 4 * root));
        path.push_back({root, 0});
        while (!path.empty()) {
            // This reference dies when the path grows or shrinks, so the index is copied to self
            // and top is not used after a push or pop.
            Visit& top = path.back();
            const uint8_t* record = m_bytes + GetBuffToLong(m_bytes, 6 + 4 * top.effect);
            const size_t self = static_cast<size_t>(top.effect);
            if (top.layer < LayerCount(record)) {
                // The layer index advances before going down, so the walk resumes at the next
                // layer when the child is done.
                const uint8_t* layer = Layer(record, top.layer++);
                if (LayerType(layer) != kNested) continue;
                const int c = DataIndex(layer);
                const size_t child = static_cast<size_t>(c);
                if (c >= m_count || !valid(c)) continue;
                if (state[child] == 1) {
                    // Only effects from the child's place onward are on the cycle. With path 0, 3,
                    // 5 and effect 5 nesting 3, effects 3 and 5 are refused and 0 stays valid.
                    for (size_t k = pathIndex[child]; k < path.size(); ++k)
                        m_status[static_cast<size_t>(path[k].effect)] = kNestingLoops;
                } else if (state[child] == 2) {
                    // A finished child is not walked again; its totals are reused, so shared
                    // effects cost one visit.
                    depth[self] = std::max(depth[self], depth[child] + 1);
                    // The cap of one over the limit still reads as too many but keeps sums from
                    // overflowing: 4000 + 4000 becomes 4097.
                    drawn[self] = std::min(drawn[self] + drawn[child], kMaxDrawnLayers + 1);
                } else {
                    state[child] = 1;
                    depth[child] = 0;
                    drawn[child] = LayerCount(m_bytes + GetBuffToLong(m_bytes, 6 + 4 * c));
                    pathIndex[child] = path.size();
                    path.push_back({c, 0});
                }
                continue;
            }
            path.pop_back();
            state[self] = 2;
            // In a chain 0 to 10 where each effect nests the next, effect 2 has 8 levels below it
            // and passes, while effect 1 has 9 and is refused. Effect 0 then nests a refused
            // effect, counts no levels and stays valid.
            if (valid(static_cast<int>(self)) && depth[self] > kMaxNesting) m_status[self] = kNestingTooDeep;
            if (valid(static_cast<int>(self)) && drawn[self] > kMaxDrawnLayers)
                m_status[self] = kTooManyLayers;
            // The parent takes over totals only from a child that is still valid, since a refused
            // one draws nothing.
            if (!path.empty() && valid(static_cast<int>(self))) {
                const size_t parent = static_cast<size_t>(path.back().effect);
                depth[parent] = std::max(depth[parent], depth[self] + 1);
                drawn[parent] = std::min(drawn[parent] + drawn[self], kMaxDrawnLayers + 1);
            }
        }
    }
}

// A valid effect cannot have a negative offset, so -1 is unambiguous.
int QelEffectBank::GetRecordOffset(int effect) const {
    if (m_bytes == nullptr || effect < 0 || effect >= m_count || !valid(effect)) return -1;
    return GetBuffToLong(m_bytes, 6 + 4 * effect);
}

const uint8_t* QelEffectBank::GetRecord(int effect) const {
    const int offset = GetRecordOffset(effect);
    return offset < 0 ? nullptr : m_bytes + offset;
}

int QelEffectBank::FrameCount(const uint8_t* record) {
    return GetBuffToWord(record, 0);
}

int QelEffectBank::LayerCount(const uint8_t* record) {
    return record[2];
}

const uint8_t* QelEffectBank::Layer(const uint8_t* record, int layer) {
    return record + GetBuffToWord(record, 3 + 2 * layer);
}

int QelEffectBank::DataIndex(const uint8_t* layer) {
    return GetBuffToWord(layer, 1);
}

const uint8_t* QelEffectBank::Track(const uint8_t* layer, int track) {
    return layer + GetBuffToWord(layer, 5 + 2 * track);
}

int QelEffectBank::KeyCount(const uint8_t* track) {
    return GetBuffToWord(track, 0);
}

int QelEffectBank::FieldCount(int type, int track) {
    if (track < 0 || track >= kTracks) return 0;
    if (track > 0) return kTrackFields[track];
    return type >= 0 && type < kLayerTypes ? kTypeFields[type] : 0;
}

void QelEffectBank::Defaults(int track, float* values, int n) {
    // Tracks 2 and 3, colour and scale, are multiplied in, so their neutral value is 1; the others
    // are neutral at 0.
    const float v = (track == 2 || track == 3) ? 1.0f : 0.0f;
    for (int i = 0; i < n; ++i) values[i] = v;
}

// Frames before the loop start pass unchanged, and an end at or before the start means no loop.
// With start 10 and end 30, frame 75 loses 65 / 20 = 3 whole rounds, 60 frames, and becomes 15.
int QelEffectBank::Loop(const uint8_t* track, int f) {
    const int start = GetBuffToWord(track, 2);
    const int length = GetBuffToWord(track, 4) - start;
    if (f >= start && length > 0) f -= ((f - start) / length) * length;
    return f;
}

// Binary search that relies on key frames in ascending order. After a hit it goes on to the right,
// so among equal frames the last key wins: frames 0, 10, 10, 20 at f = 10 give key 2.
int QelEffectBank::FindKey(const uint8_t* track, int pitch, int f) {
    int lo = 0;
    int hi = KeyCount(track) - 1;
    int found = -1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        if (GetBuffToWord(track, kTrackHeader + pitch * mid) <= f) {
            found = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return found;
}

bool QelEffectBank::Interpolate(const uint8_t* track, int pitch, int f, float* values, int n) {
    const int keys = KeyCount(track);
    if (keys == 0) return false;
    auto value = [&](int key, int i) {
        // The 3 skips the key's frame word and interpolation byte.
        return GetBuffToFloat(track, kTrackHeader + pitch * key + 3 + 4 * i);
    };
    const int l = FindKey(track, pitch, f);
    // Neither case has a pair of keys to blend: f is before the first key, or at or after the
    // last.
    if (l < 0 || l == keys - 1) {
        const int key = l < 0 ? 0 : l;
        for (int i = 0; i < n; ++i) values[i] = value(key, i);
        return l >= 0;
    }
    const uint8_t* key = track + kTrackHeader + pitch * l;
    const int from = GetBuffToWord(key, 0);
    const int gap = GetBuffToWord(key + pitch, 0) - from;
    const int interpolation = key[2];
    // The byte of the earlier key governs the span up to the next one. The gap test keeps the
    // division below from a zero divisor.
    if (interpolation == 1 && gap > 0) {
        for (int i = 0; i < n; ++i) {
            const float a = value(l, i);
            const float b = value(l + 1, i);
            // From 2 at frame 10 to 6 at frame 20, frame 15 gives 2 + 5 x 4 / 10 = 4.
            values[i] = a + static_cast<float>(f - from) * (b - a) / static_cast<float>(gap);
        }
    } else if (interpolation == 0 || interpolation == 1) {
        // Holds the earlier key's values. An interpolation byte other than 0 or 1 leaves the
        // values as the caller set them, and the result is still true.
        for (int i = 0; i < n; ++i) values[i] = value(l, i);
    }
    return true;
}

// With crop -0.25, stretch 1, size 100 and a source of 40 from 10, the main piece draws 75 from
// -50 using source 10 to 40, and the fill draws the other 25 from 25, sampling at source 40.
QelEffectCropAxis QelEffectCalcCrop(float crop, float stretch, int size, int rectPos, int rectSize) {
    QelEffectCropAxis a;
    const float x0 = static_cast<float>(-(size / 2));
    const float w = static_cast<float>(size);
    const float wr = static_cast<float>(rectSize);
    const float rx = static_cast<float>(rectPos);
    if (crop == 0.0f) {
        // Both pieces equal the whole axis here, so a sprite cropped on the other axis alone still
        // gets a fill piece of full extent on this one.
        a.mainPos = a.fillPos = x0;
        a.mainSize = a.fillSize = w;
        a.mainSource = a.fillSource = rx;
        a.mainSourceSize = a.fillSourceSize = wr;
        return a;
    }
    const float kept = 1.0f - std::fabs(crop);
    const float keptDrawn = kept * w;
    const float keptSource = kept * wr;
    a.mainSize = keptDrawn;
    a.mainSourceSize = keptSource;
    a.fillSize = stretch * w - keptDrawn;
    a.fillSource = rx + keptSource;
    a.fillSourceSize = 0.0f;
    if (crop < 0.0f) {
        a.mainPos = x0;
        a.mainSource = rx;
        a.fillPos = x0 + keptDrawn;
    } else {
        // The right or bottom edge stays in place, and the fill ends where the main piece begins
        // if stretch is 1.
        a.mainPos = x0 + w - keptDrawn;
        a.mainSource = rx + wr - keptSource;
        a.fillPos = x0 + w - stretch * w;
    }
    return a;
}
