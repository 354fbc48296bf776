/*
 * Runs the content tool's dump command as a separate process on chart files in a temporary
 * directory and looks for pieces of text in what it prints. A test builds the bytes, writes them
 * to a file, runs the tool and then checks the exit status and the captured output and error text.
 * Output is matched by substring, so the order of fields matters inside a piece but not elsewhere.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/BuildProgram.h"
#include "tools/content/formats/ChartWriter.h"

namespace {

class Dump : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so the template must be a writable
        // array and not a literal.
        char tmpl[] = "/tmp/vesk_chart_dump_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    std::string write(const std::string& name, const std::vector<unsigned char>& bytes) {
        const std::string path = dir_ + "/" + name;
        // The stream is a temporary, closed at the end of this statement, so the bytes are written
        // out before the tool starts.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // Runs vesk-content dump; returns the exit status and fills out and err.
    int dump(const std::string& path, const char* format) {
        const std::string o = dir_ + "/out.txt";
        const std::string e = dir_ + "/err.txt";
        // Standard output and error go to separate files, replaced on each run, so a second dump
        // in one test sees nothing of the first.
        const int status = std::system((vesk::test::buildProgramCommand(VESK_CONTENT_EXE) + " dump '" + path +
                                        "' --format " + format + " > '" + o + "' 2> '" + e + "'")
                                           .c_str());
        out_ = read(o);
        err_ = read(e);
        return status;
    }
    static std::string read(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    bool has(const std::string& text) const { return out_.find(text) != std::string::npos; }

    std::string dir_;
    std::string out_;
    std::string err_;
};

}  // namespace

TEST_F(Dump, ShowsWhatTheReaderBuiltWithTheSecondHandFileBesideIt) {
    const vesk::content::ChartDesc desc = vesk::content::sampleChart(12);
    const std::string chart = write("song_h.dat", vesk::content::buildChart(desc));
    ASSERT_EQ(dump(chart, "chart"), 0) << err_;
    EXPECT_TRUE(has("\"endTime\":6")) << out_.substr(0, 300);
    EXPECT_TRUE(has("\"tempo\":[{\"time\":0,\"bpm\":120},{\"time\":2000,\"bpm\":150}]"));
    EXPECT_TRUE(has("\"music2\":\"bgm_main\""));
    EXPECT_TRUE(has("\"segmentLength\":"));
    EXPECT_TRUE(has("\"micKind\":"));
    EXPECT_TRUE(has("\"earlyBound\":900"));  // the first mark: 100 ms early at 1000
    EXPECT_TRUE(has("\"secondHand\":null"));
    EXPECT_TRUE(has("\"parent\":0"));
    EXPECT_TRUE(has("{\"time\":1000,\"loop\":true,\"blend\":true,\"value\":[0,1,0]}"));

    // The next run gets the same path as before; the tool finds this file through its name, the
    // chart's with _ext added.
    write("song_h_ext.dat", vesk::content::buildChartExt(vesk::content::sampleChartExt(desc)));
    ASSERT_EQ(dump(chart, "chart"), 0) << err_;
    EXPECT_TRUE(has("\"time\":1250,\"kind\":16"));  // Flick + Flick
    EXPECT_TRUE(has("\"paired\":0"));
    EXPECT_FALSE(has("\"secondHand\":null"));

    // Dumped alone there is no main chart to pair with, so the mark at 1250 shows kind 2 rather
    // than the 16 of two joined Flicks.
    ASSERT_EQ(dump(dir_ + "/song_h_ext.dat", "chart-ext"), 0) << err_;
    EXPECT_TRUE(has("\"time\":1250,\"kind\":2"));
}

TEST_F(Dump, RefusesAnUnreadableChartWithAReason) {
    vesk::content::ChartDesc desc = vesk::content::sampleChart(4);
    desc.tempo[0].bpm = 0;
    ASSERT_NE(dump(write("bad.dat", vesk::content::buildChart(desc)), "chart"), 0);
    EXPECT_NE(err_.find("BPM outside 1-60000"), std::string::npos) << err_;
    // A refused chart prints nothing to standard output, so no partial dump can be taken for a
    // whole one.
    EXPECT_TRUE(out_.empty());
    std::vector<unsigned char> cut = vesk::content::buildChart(vesk::content::sampleChart(4));
    cut.resize(cut.size() / 2);
    ASSERT_NE(dump(write("cut.dat", cut), "chart"), 0);
    EXPECT_NE(err_.find("chart refused"), std::string::npos) << err_;
    // Three bytes are too few even for the six that come before the lists.
    ASSERT_NE(dump(write("cut_ext.dat", {0, 0, 0}), "chart-ext"), 0);
    EXPECT_NE(err_.find("second-hand chart refused"), std::string::npos) << err_;
}
