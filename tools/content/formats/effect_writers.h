#pragma once
// Writer of effect banks ("efcdata.dat", "effect.dat"): records of layers of
// five keyframed tracks, all big-endian. Every key gets exactly the number of
// values its track takes (missing ones are 0, extra ones dropped), so what
// this writes is always well formed; tests damage it afterwards.
#include <array>
#include <cstdint>
#include <vector>

namespace vesk {
namespace content {

struct EffectKeyDesc {
    int frame = 0;
    int interpolation = 1;  // 0 hold, 1 linear
    std::vector<float> values;
};

struct EffectTrackDesc {
    int loopStart = 0;
    int loopEnd = 0;
    std::vector<EffectKeyDesc> keys;
};

struct EffectLayerDesc {
    int type = 1;  // 0 mover, 1 group, 2 sprite, 3 rectangle, 4 reserved, 5 nested, 6 circle
    int dataIndex = 0;
    int blend = 0;
    int attach = 0;
    std::array<EffectTrackDesc, 5> tracks;  // type values, position, colour, scale, rotation
};

struct EffectDesc {
    bool present = true;  // false: a negative offset in the table
    int frames = 0;
    std::vector<EffectLayerDesc> layers;
};

std::vector<uint8_t> buildEffectBank(const std::vector<EffectDesc>& effects);

// A small bank with a few effects of every layer kind (sprites on UV list 0).
std::vector<EffectDesc> sampleEffects();

}  // namespace content
}  // namespace vesk
