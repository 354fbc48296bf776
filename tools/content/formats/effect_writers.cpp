/*
 * Turns descriptions of effects into the bytes of a bank and supplies a sample set to feed it.
 * buildEffectBank lays down the header and an empty offset table, then appends one record per
 * present effect and patches its offset into the table. putRecord repeats that pattern on two
 * smaller scales, for the layers of a record and the tracks of a layer. The put helpers append and
 * the set helpers overwrite, so a table must be reserved before anything that follows it is
 * written. Table offsets count from the start of the bank, layer offsets from their record and
 * track offsets from their layer.
 */
#include "tools/content/formats/effect_writers.h"

#include <cstring>

#include "engine/framework/QelEffectBank.h"

namespace vesk {
namespace content {

namespace {

void put8(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(static_cast<uint8_t>(v));
}

// Keeps the low 16 bits, high byte first; a negative int converted to unsigned by the caller ends
// up as its two's complement.
void put16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// Overwrites two bytes that must already exist, since the index is not checked and the vector does
// not grow.
void set16(std::vector<uint8_t>& out, size_t at, unsigned v) {
    out[at] = static_cast<uint8_t>(v >> 8);
    out[at + 1] = static_cast<uint8_t>(v);
}

void set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    set16(out, at, v >> 16);
    set16(out, at + 2, v & 0xFFFFu);
}

// Copies the bit pattern instead of converting the number: 1.0f is 0x3F800000 and goes out as 3F
// 80 00 00.
void putFloat(std::vector<uint8_t>& out, float f) {
    uint32_t v = 0;
    std::memcpy(&v, &f, 4);
    put16(out, v >> 16);
    put16(out, v & 0xFFFFu);
}

// One record; offsets inside it are from its start.
void putRecord(std::vector<uint8_t>& out, const EffectDesc& e) {
    // Remembered because layer offsets are relative to it. With two layers the record has 3 bytes
    // of header and 4 of table, so the first layer lies at offset 7.
    const size_t record = out.size();
    put16(out, static_cast<unsigned>(e.frames));
    put8(out, static_cast<unsigned>(e.layers.size()));
    const size_t layerTable = out.size();
    out.resize(out.size() + 2 * e.layers.size(), 0);
    for (size_t i = 0; i < e.layers.size(); ++i) {
        const EffectLayerDesc& l = e.layers[i];
        const size_t layer = out.size();
        // The offset has 16 bits, so each layer has to start within the first 65536 bytes of its
        // record. The same limit holds below for a track within its layer.
        set16(out, layerTable + 2 * i, static_cast<unsigned>(layer - record));
        put8(out, static_cast<unsigned>(l.type));
        put16(out, static_cast<unsigned>(l.dataIndex));
        put8(out, static_cast<unsigned>(l.blend));
        put8(out, static_cast<unsigned>(l.attach));
        const size_t trackTable = out.size();
        // Five 16-bit track offsets. With the 5 header bytes before them, the first track always
        // starts at offset 15 of the layer.
        out.resize(out.size() + 10, 0);
        for (int t = 0; t < QelEffectBank::kTracks; ++t) {
            const EffectTrackDesc& track = l.tracks[static_cast<size_t>(t)];
            // A track without keys still gets its offset and a 6-byte header with a count of 0, so
            // a layer with no keys at all takes 15 + 5 * 6 = 45 bytes.
            set16(out, trackTable + 2 * static_cast<size_t>(t), static_cast<unsigned>(out.size() - layer));
            put16(out, static_cast<unsigned>(track.keys.size()));
            put16(out, static_cast<unsigned>(track.loopStart));
            put16(out, static_cast<unsigned>(track.loopEnd));
            // Comes from the same function the dump uses for reading, which keeps the key size of
            // writer and reader in step.
            const size_t n = static_cast<size_t>(QelEffectBank::FieldCount(l.type, t));
            for (const EffectKeyDesc& k : track.keys) {
                put16(out, static_cast<unsigned>(k.frame));
                put8(out, static_cast<unsigned>(k.interpolation));
                for (size_t v = 0; v < n; ++v) putFloat(out, v < k.values.size() ? k.values[v] : 0.0f);
            }
        }
    }
}

EffectTrackDesc keys(std::vector<EffectKeyDesc> k) {
    EffectTrackDesc t;
    t.keys = std::move(k);
    return t;
}

EffectLayerDesc layer(int type, int dataIndex, int attach) {
    EffectLayerDesc l;
    l.type = type;
    l.dataIndex = dataIndex;
    l.attach = attach;
    return l;
}

}  // namespace

std::vector<uint8_t> buildEffectBank(const std::vector<EffectDesc>& effects) {
    std::vector<uint8_t> out(4, 0);
    put16(out, static_cast<unsigned>(effects.size()));
    const size_t table = out.size();
    // The table is reserved in full before the first record, because a record's position is known
    // only once those before it are written. With nine effects it spans bytes 6 to 41 and the
    // first record starts at 42.
    out.resize(table + 4 * effects.size(), 0);
    for (size_t i = 0; i < effects.size(); ++i) {
        if (!effects[i].present) {
            // All bits set reads as -1 in a signed offset, which marks the hole; no record is
            // written for it.
            set32(out, table + 4 * i, 0xFFFFFFFFu);
            continue;
        }
        set32(out, table + 4 * i, static_cast<uint32_t>(out.size()));
        putRecord(out, effects[i]);
    }
    return out;
}

// The position in the returned vector is the effect's index, and effect 5 refers to effect 1 by
// it, so new samples belong at the end.
std::vector<EffectDesc> sampleEffects() {
    std::vector<EffectDesc> bank;
    // 0: an outlined rectangle that grows and turns.
    {
        EffectDesc e;
        e.frames = 30;
        EffectLayerDesc l = layer(QelEffectBank::kRect, 0, 0);
        // The first value picks the style, 0 for an outline here and 1 for the filled rectangle of
        // the next effect. Both ends are linear, so at frame 15 the size is 16 by 16.
        l.tracks[0] = keys({{0, 1, {0, 8, 8}}, {30, 1, {0, 24, 24}}});
        l.tracks[4] = keys({{0, 1, {0}}, {30, 1, {90}}});
        e.layers.push_back(l);
        bank.push_back(e);
    }
    // 1: a filled rectangle fading out, additive.
    {
        EffectDesc e;
        e.frames = 20;
        EffectLayerDesc l = layer(QelEffectBank::kRect, 0, 0);
        l.blend = 1;
        l.tracks[0] = keys({{0, 0, {1, 16, 16}}});
        l.tracks[2] = keys({{0, 1, {1, 0.5f, 0, 1}}, {20, 1, {1, 0.5f, 0, 0}}});
        e.layers.push_back(l);
        bank.push_back(e);
    }
    // 2: a sprite at its rectangle's own size, moving right and looping.
    {
        EffectDesc e;
        e.frames = 40;
        EffectLayerDesc l = layer(QelEffectBank::kSprite, 0, 0);
        l.tracks[0] = keys({{0, 0, {0, -1, -1, 0, 0, 0, 0}}});
        l.tracks[1] = keys({{0, 1, {-8, 0, 0}}, {20, 1, {8, 0, 0}}});
        // The loop covers half of the effect's 40 frames, which leaves room for a second pass of
        // the movement.
        l.tracks[1].loopStart = 0;
        l.tracks[1].loopEnd = 20;
        e.layers.push_back(l);
        bank.push_back(e);
    }
    // 3: a sprite cropped to its left half and stretched along x.
    {
        EffectDesc e;
        e.frames = 10;
        EffectLayerDesc l = layer(QelEffectBank::kSprite, 0, 0);
        l.tracks[0] = keys({{0, 0, {1, 32, 16, -0.5f, 1.0f, 0, 0}}});
        e.layers.push_back(l);
        bank.push_back(e);
    }
    // 4: a circle that widens.
    {
        EffectDesc e;
        e.frames = 15;
        EffectLayerDesc l = layer(QelEffectBank::kCircle, 0, 0);
        l.tracks[0] = keys({{0, 1, {4, 16}}, {15, 1, {20, 16}}});
        e.layers.push_back(l);
        bank.push_back(e);
    }
    // 5: effect 1 nested, started at frame 5 of this one.
    {
        EffectDesc e;
        // The frame count is the start frame 5 plus the 20 frames of effect 1, so the nested
        // effect can play to its end.
        e.frames = 25;
        EffectLayerDesc l = layer(QelEffectBank::kNested, 1, 0);
        l.tracks[0] = keys({{0, 0, {0, 0, 5}}});
        e.layers.push_back(l);
        bank.push_back(e);
    }
    // 6: a group parent, a mover and a rectangle attached to both.
    {
        EffectDesc e;
        e.frames = 30;
        EffectLayerDesc parent = layer(QelEffectBank::kGroup, 0, 0);
        parent.tracks[1] = keys({{0, 1, {0, 0, 0}}, {30, 1, {0, 20, 0}}});
        parent.tracks[3] = keys({{0, 0, {2, 2}}});
        EffectLayerDesc mover = layer(QelEffectBank::kMover, 0, 1);
        mover.tracks[0] = keys({{0, 1, {0}}, {30, 1, {10}}});
        EffectLayerDesc child = layer(QelEffectBank::kRect, 0, 1);
        child.tracks[0] = keys({{0, 0, {1, 4, 4}}});
        e.layers = {parent, mover, child};
        bank.push_back(e);
    }
    // 7: a reserved layer, carried and never drawn.
    {
        EffectDesc e;
        e.frames = 5;
        EffectLayerDesc l = layer(QelEffectBank::kReserved, 0, 0);
        l.tracks[0] = keys({{0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}}});
        e.layers.push_back(l);
        bank.push_back(e);
    }
    // 8: no such effect.
    {
        EffectDesc e;
        e.present = false;
        bank.push_back(e);
    }
    return bank;
}

}  // namespace content
}  // namespace vesk
