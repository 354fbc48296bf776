// "option_default.dat": writer, and the dump through the byte-stream reader and
// VeskOptionSetting.
#include "tools/content/formats/option_preset.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/framework/QelRomRead.h"
#include "tools/content/ContentFormat.h"
#include "tools/content/ContentJson.h"

namespace vesk {
namespace content {
namespace {

void putInt(std::vector<unsigned char>& out, int v) {
    const unsigned u = static_cast<unsigned>(v);
    out.push_back(static_cast<unsigned char>(u >> 24));
    out.push_back(static_cast<unsigned char>(u >> 16));
    out.push_back(static_cast<unsigned char>(u >> 8));
    out.push_back(static_cast<unsigned char>(u));
}

void putByte(std::vector<unsigned char>& out, int v) {
    out.push_back(static_cast<unsigned char>(v));
}

void writeValues(JsonWriter& out, const SOptionSetting& s) {
    out.beginObject();
    out.field("effectLevel", s.effectLevel);
    out.field("gameOffset", s.gameOffset);
    out.field("markOffset", s.markOffset);
    out.field("microphoneScale", s.microphoneScale);
    out.field("value6", s.value6);
    out.field("value7", s.value7);
    out.field("bgmSync2Offset", s.bgmSync2Offset);
    out.field("audioSource", s.audioSource);
    out.field("microphoneThreshold", s.microphoneThreshold);
    out.field("value10", s.value10);
    out.field("soundBufferDivisor", s.soundBufferDivisor);
    out.endObject();
}

int detectPreset(const DumpInput& in) {
    return in.name == "option_default.dat" ? 2 : 0;
}

bool dumpPreset(const DumpInput& in, JsonWriter& out, std::string& reason) {
    if (in.bytes.size() > 0x7FFFFFFF) {
        reason = "file too large";
        return false;
    }
    const int size = static_cast<int>(in.bytes.size());
    if (size < 2) {
        reason = "corrupt option preset file: too short to hold its record count";
        return false;
    }
    // The library's choice for a device without a model first: it refuses a
    // file that runs past its end.
    VeskOptionSetting setting;
    if (!setting.loadPresetForModel(in.bytes.data(), size, nullptr)) {
        reason = "corrupt option preset file: a record runs past the end of the file";
        return false;
    }
    // Every record must be whole: a device whose model matches no record reads
    // them all and refuses the file at the cut.
    SetRomRead(in.bytes.data(), 0, size);
    const int count = RomReadShortBig();
    for (int i = 0; i < count; ++i) {
        delete[] RomReadStringUTF8();
        SOptionSetting s;
        VeskOptionSetting::readPresetValues(s);
        if (RomReadOverrun()) {
            CloseRomRead();
            reason = "corrupt option preset file: record " + std::to_string(i + 1) + " of " +
                     std::to_string(count) + " runs past the end of the file";
            return false;
        }
    }
    SetRomRead(in.bytes.data(), 0, size);
    RomReadShortBig();
    out.beginObject();
    out.field("count", count);
    out.key("records");
    out.beginArray();
    for (int i = 0; i < count; ++i) {
        char* name = RomReadStringUTF8();
        SOptionSetting s;
        VeskOptionSetting::readPresetValues(s);
        out.beginObject();
        out.field("model", name);
        out.key("values");
        writeValues(out, s);
        out.endObject();
        delete[] name;
    }
    CloseRomRead();
    out.endArray();
    // What a device without a model name gets.
    out.key("defaultsWithoutModel");
    writeValues(out, setting.defaults);
    out.endObject();
    return true;
}

// vesk-content option-preset OUT.dat RECORDS.txt: one record per line, "model
// effectLevel gameOffset markOffset microphoneScale value6 value7 bgmSync2Offset
// audioSource microphoneThreshold value10 soundBufferDivisor" ("-" for an empty
// model name).
int runPreset(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vesk-content option-preset OUT.dat RECORDS.txt\n");
        return 2;
    }
    std::ifstream in(argv[2]);
    if (!in) {
        std::fprintf(stderr, "vesk-content: cannot read %s\n", argv[2]);
        return 1;
    }
    std::vector<OptionPresetRecord> records;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        OptionPresetRecord r;
        SOptionSetting& s = r.values;
        std::string extra;
        if (!(fields >> r.model >> s.effectLevel >> s.gameOffset >> s.markOffset >> s.microphoneScale >>
              s.value6 >> s.value7 >> s.bgmSync2Offset >> s.audioSource >> s.microphoneThreshold >>
              s.value10 >> s.soundBufferDivisor) ||
            (fields >> extra)) {
            std::fprintf(stderr, "vesk-content: %s:%d: expected a model name and 11 numbers\n", argv[2],
                         lineNo);
            return 1;
        }
        if (r.model == "-") r.model.clear();
        records.push_back(r);
    }
    std::vector<unsigned char> bytes;
    if (!buildOptionPreset(records, bytes)) {
        std::fprintf(
            stderr,
            "vesk-content: a model name is longer than 255 bytes or a one-byte value is outside 0-255\n");
        return 1;
    }
    return writeOutputFile(argv[1], bytes.data(), bytes.size());
}

ContentFormat makeFormat() {
    ContentFormat f;
    f.commands.push_back(
        {"option-preset", "option-preset OUT.dat RECORDS.txt   option presets, one record per line",
         runPreset,
         "RECORDS.txt holds one record per line, twelve fields separated by blanks ('#' starts a\n"
         "comment line):\n"
         "  model effectLevel gameOffset markOffset microphoneScale value6 value7 bgmSync2Offset\n"
         "  audioSource microphoneThreshold value10 soundBufferDivisor\n"
         "model is the device model name (\"-\" for an empty one). OUT.dat, big-endian:\n"
         "  i16 record count, then per record: u8 length and the bytes of the model name,\n"
         "  effectLevel u8, gameOffset markOffset microphoneScale value6 value7 bgmSync2Offset\n"
         "  i32 each, audioSource microphoneThreshold value10 soundBufferDivisor u8 each,\n"
         "  three i32 the game ignores (written as 0).\n"
         "The u8 fields take 0-255, the i32 fields any 32-bit integer.\n"});
    f.name = "option-preset";
    f.summary = "option presets per device model (option_default.dat)";
    f.detect = detectPreset;
    f.dump = dumpPreset;
    return f;
}

const bool kRegistered = registerFormat(makeFormat());

}  // namespace

bool buildOptionPreset(const std::vector<OptionPresetRecord>& records, std::vector<unsigned char>& out) {
    out.clear();
    if (records.size() > 32767) return false;
    out.push_back(static_cast<unsigned char>(records.size() >> 8));
    out.push_back(static_cast<unsigned char>(records.size() & 0xFF));
    for (const OptionPresetRecord& r : records) {
        const SOptionSetting& s = r.values;
        bool bytesFit = true;
        for (const int v :
             {s.effectLevel, s.audioSource, s.microphoneThreshold, s.value10, s.soundBufferDivisor})
            if (v < 0 || v > 255) bytesFit = false;
        if (r.model.size() > 255 || !bytesFit) {
            out.clear();
            return false;
        }
        putByte(out, static_cast<int>(r.model.size()));
        out.insert(out.end(), r.model.begin(), r.model.end());
        putByte(out, s.effectLevel);
        putInt(out, s.gameOffset);
        putInt(out, s.markOffset);
        putInt(out, s.microphoneScale);
        putInt(out, s.value6);
        putInt(out, s.value7);
        putInt(out, s.bgmSync2Offset);
        putByte(out, s.audioSource);
        putByte(out, s.microphoneThreshold);
        putByte(out, s.value10);
        putByte(out, s.soundBufferDivisor);
        putInt(out, 0);
        putInt(out, 0);
        putInt(out, 0);
    }
    return true;
}

}  // namespace content
}  // namespace vesk
