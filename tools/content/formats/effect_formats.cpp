// Effect banks: their dump through the library's own bank check, and
// `effect-bank OUT`, which writes the sample bank.
#include <cstdio>
#include <string>

#include "engine/framework/QelEffectBank.h"
#include "engine/framework/QelRomRead.h"
#include "tools/content/ContentFormat.h"
#include "tools/content/ContentJson.h"
#include "tools/content/formats/effect_writers.h"

namespace vesk {
namespace content {
namespace {

bool isEffectBankName(const std::string& name) {
    // The leading slash is part of the last suffix, so "stage/effect.dat" counts as a bank name
    // while "sideeffect.dat" does not.
    return name == "efcdata.dat" || name == "effect.dat" || hasExtension(name, "/effect.dat");
}

// Accepted by the bank check with every effect of the table valid. A refused
// effect names the first one and why.
bool checkBank(const DumpInput& in, QelEffectBank& bank, std::string& reason) {
    // The size test has to come before the cast: the bank takes its length as an int, and anything
    // above 0x7FFFFFFF would not fit in one.
    if (in.bytes.size() > 0x7FFFFFFF ||
        !bank.Set(in.bytes.data(), static_cast<int>(in.bytes.size()), false) || !bank.HasBytes()) {
        // Six bytes are the smallest header, four leading bytes and a 16-bit count; from that size
        // on, a refusal is put down to the table.
        reason = in.bytes.size() < 6 ? "shorter than an effect bank header"
                                     : "its table of effects runs past its end";
        return false;
    }
    // An absent effect is a legal hole in the table and passes. Anything else that is not valid
    // stops the loop, so the reason names the lowest refused index.
    for (int i = 0; i < bank.GetEffectCount(); ++i) {
        const QelEffectBank::Status s = bank.GetStatus(i);
        if (s != QelEffectBank::kAbsent && s != QelEffectBank::kValid) {
            reason = "effect " + std::to_string(i) + " is refused: " + QelEffectBank::StatusText(s);
            return false;
        }
    }
    return true;
}

// UV banks share the table layout and pass the check as records without
// layers, so content alone counts only when every effect has layers.
int detectEffectBank(const DumpInput& in) {
    // Scores the input by content and name together: 5 for both, 3 for content alone, 2 for the
    // name alone, 0 for neither. A bank with no effects, or with one record that has no layers,
    // falls back to what its name gives.
    QelEffectBank bank;
    std::string reason;
    bool content = checkBank(in, bank, reason) && bank.GetEffectCount() > 0;
    for (int i = 0; content && i < bank.GetEffectCount(); ++i) {
        const uint8_t* record = bank.GetRecord(i);
        if (record != nullptr && QelEffectBank::LayerCount(record) == 0) content = false;
    }
    const bool named = isEffectBankName(in.name);
    if (content) return named ? 5 : 3;
    return named ? 2 : 0;
}

// Writes one track as its loop range and keys. Nothing here tests bounds, so the layer must come
// from a bank that checkBank accepted. The number of values per key is not stored in the file; it
// follows from the layer type and the track index.
void dumpTrack(const uint8_t* layer, int t, JsonWriter& out) {
    const uint8_t* track = QelEffectBank::Track(layer, t);
    const int type = QelEffectBank::LayerType(layer);
    const int n = QelEffectBank::FieldCount(type, t);
    const int pitch = QelEffectBank::Pitch(type, t);
    out.beginObject();
    out.field("loopStart", static_cast<int>(GetBuffToWord(track, 2)));
    out.field("loopEnd", static_cast<int>(GetBuffToWord(track, 4)));
    out.key("keys");
    out.beginArray();
    for (int k = 0; k < QelEffectBank::KeyCount(track); ++k) {
        // Keys lie back to back after the track header. Each holds a 16-bit frame, an
        // interpolation byte and big-endian floats from byte 3 on, so a key of three values takes
        // 3 + 4 * 3 = 15 bytes.
        const uint8_t* key = track + QelEffectBank::kTrackHeader + pitch * k;
        out.beginObject();
        out.field("frame", static_cast<int>(GetBuffToWord(key, 0)));
        out.field("interpolation", static_cast<int>(key[2]));
        out.key("values");
        out.beginArray();
        for (int v = 0; v < n; ++v) out.value(static_cast<double>(GetBuffToFloat(key, 3 + 4 * v)));
        out.endArray();
        out.endObject();
    }
    out.endArray();
    out.endObject();
}

bool dumpEffectBank(const DumpInput& in, JsonWriter& out, std::string& reason) {
    QelEffectBank bank;
    // The whole bank is checked before any output, so a refused one leaves the writer untouched
    // and the reads below can rely on its offsets.
    if (!checkBank(in, bank, reason)) return false;
    // Indexed by the layer type, so the order must match the type numbers. A type added to
    // kLayerTypes without a name here would leave a null pointer at the end.
    static const char* const kTypes[QelEffectBank::kLayerTypes] = {
        "mover", "group", "sprite", "rectangle", "reserved", "nested", "circle"};
    out.beginObject();
    out.field("count", bank.GetEffectCount());
    out.key("effects");
    out.beginArray();
    for (int i = 0; i < bank.GetEffectCount(); ++i) {
        const uint8_t* record = bank.GetRecord(i);
        // A hole is written as null rather than skipped, which keeps each array position equal to
        // the effect index that nested layers refer to.
        if (record == nullptr) {
            out.null();
            continue;
        }
        out.beginObject();
        out.field("offset", bank.GetRecordOffset(i));
        out.field("frames", QelEffectBank::FrameCount(record));
        out.key("layers");
        out.beginArray();
        for (int l = 0; l < QelEffectBank::LayerCount(record); ++l) {
            const uint8_t* layer = QelEffectBank::Layer(record, l);
            out.beginObject();
            out.field("type", kTypes[QelEffectBank::LayerType(layer)]);
            out.field("dataIndex", QelEffectBank::DataIndex(layer));
            out.field("blend", QelEffectBank::Blend(layer));
            out.field("attach", QelEffectBank::Attach(layer));
            out.key("tracks");
            out.beginArray();
            for (int t = 0; t < QelEffectBank::kTracks; ++t) dumpTrack(layer, t, out);
            out.endArray();
            out.endObject();
        }
        out.endArray();
        out.endObject();
    }
    out.endArray();
    out.endObject();
    return true;
}

int runEffectBank(int argc, char** argv) {
    // OUT is argv[1], so exactly two arguments are expected. Wrong usage returns 2; otherwise the
    // result of writeOutputFile is passed on.
    if (argc != 2) {
        std::fprintf(stderr, "usage: vesk-content effect-bank OUT\n");
        return 2;
    }
    const std::vector<uint8_t> bank = buildEffectBank(sampleEffects());
    return writeOutputFile(argv[1], bank.data(), bank.size());
}

ContentFormat makeEffectBankFormat() {
    ContentFormat f;
    f.name = "effect-bank";
    f.summary = "effect bank (efcdata.dat, effect.dat): keyframed layers of every effect";
    f.detect = detectEffectBank;
    f.dump = dumpEffectBank;
    f.commands.push_back({"effect-bank",
                          "effect-bank OUT              a sample bank with effects of every layer kind",
                          runEffectBank});
    return f;
}

// The initializer is there for its side effect: it registers the format during static
// initialization, before main uses it. Nothing refers to the constant, so a linker taking this
// object from a static library may drop it unless told to keep it.
const bool kEffectBank = registerFormat(makeEffectBankFormat());

}  // namespace
}  // namespace content
}  // namespace vesk
