// vesk-content on effect banks: `effect-bank OUT` writes the sample bank, and
// `dump` recognises a bank by its usual name or its content, shows what the
// library reads and refuses a damaged bank with a reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/BuildProgram.h"
#include "tests/files/FilesTestSupport.h"
#include "tests/support/TempDir.h"
#include "tools/content/formats/effect_writers.h"
#include "tools/content/formats/image_writers.h"

namespace {

using files_test::quote;

// The length comes from the vector and not from a terminator, so zero bytes inside a bank survive
// and the result can be compared and cut like file contents.
std::string str(const std::vector<uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

// Effects 0 and 1 nest each other.
std::string loopingBank() {
    std::vector<vesk::content::EffectDesc> descs(2);
    for (int i = 0; i < 2; ++i) {
        descs[static_cast<size_t>(i)].frames = 10;
        descs[static_cast<size_t>(i)].layers.resize(1);
        descs[static_cast<size_t>(i)].layers[0].type = 5;
        // 1 - i makes effect 0 name effect 1 and effect 1 name effect 0, so a reader that follows
        // the nesting without a check would not come to an end.
        descs[static_cast<size_t>(i)].layers[0].dataIndex = 1 - i;
    }
    return str(vesk::content::buildEffectBank(descs));
}

// The sample bank is built twice, once by the program and once in this process. Once both are
// known to be equal, the rows work on the bytes in memory and damage them by cutting.
TEST(EffectContent, DumpReadsWhatTheWriterWroteAndRefusesDamagedBanks) {
    vesk::test::TempDir dir;
    const std::string written = dir.file("written.dat");
    ASSERT_EQ(files_test::run(vesk::test::buildProgramCommand(VESK_CONTENT_EXE) + " effect-bank " + quote(written)), 0);
    const std::string sample = str(vesk::content::buildEffectBank(vesk::content::sampleEffects()));
    // The comparison is byte for byte, so a bank that only reads the same does not pass.
    EXPECT_EQ(files_test::readFile(written), sample);
    const std::string uv = str(vesk::content::buildUvBank({{2, {{1, 2, 3, 4}}}, {0xFFFF, {}}}));
    struct Row {
        const char* name;
        std::string bytes;
        bool ok;
        std::string expect;  // in stdout when ok, in stderr otherwise
    };
    // bank.bin and lists.bin say nothing about their format, so those rows depend on recognition
    // by content. The cut banks keep a usual name, because 3 or 30 bytes may be too little to
    // recognise and the test needs the effect bank reader to give the reason.
    const Row rows[] = {
        {"efcdata.dat", sample, true, "\"format\":\"effect-bank\""},
        {"skin/effect.dat", sample, true, "\"format\":\"effect-bank\""},
        {"bank.bin", sample, true,
         "\"count\":9,\"effects\":[{\"offset\":42,\"frames\":30,\"layers\":[{\"type\":"
         "\"rectangle\",\"dataIndex\":0,\"blend\":0,\"attach\":false"},
        {"bank.bin", sample, true, "{\"frame\":0,\"interpolation\":0,\"values\":[0,-1,-1,0,0,0,0]}"},
        {"bank.bin", sample, true, "\"type\":\"nested\",\"dataIndex\":1"},
        {"bank.bin", sample, true, ",null]}"},
        {"uvdata.dat", uv, true, "\"format\":\"uv-bank\""},
        {"lists.bin", uv, true, "\"format\":\"uv-bank\""},
        {"efcdata.dat", sample.substr(0, 30), false, "table of effects runs past its end"},
        {"efcdata.dat", sample.substr(0, 3), false, "shorter than an effect bank header"},
        {"effect.dat", loopingBank(), false, "effect 0 is refused: its nested effects form a loop"},
        {"efcdata.dat", sample.substr(0, 600), false,
         "effect 6 is refused: its layers, tracks or keys run past"},
    };
    for (const Row& r : rows) {
        const std::string path = dir.file(r.name);
        // Several rows share a name, so the file has to be written again for each row before dump
        // runs on it.
        files_test::writeFile(path, r.bytes);
        const files_test::ToolResult t = files_test::runTool(dir, VESK_CONTENT_EXE, "dump " + quote(path));
        // A refusal is looked for in stderr and a listing in stdout, so text printed to the wrong
        // stream fails the row.
        const std::string& text = r.ok ? t.out : t.err;
        EXPECT_EQ(t.status == 0, r.ok) << r.name << ": " << t.err;
        EXPECT_NE(text.find(r.expect), std::string::npos) << r.name << ": " << text;
    }
}

}  // namespace
