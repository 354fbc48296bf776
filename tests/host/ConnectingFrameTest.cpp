// End to end: the first frame the reference host draws with libvesk.so shows
// "Connecting..." alone, centred, on each aspect class. The host's fixed
// glyphs make it measurable: every character is a block inset by a gap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/host/Screenshot.h"

namespace {

using hosttest::Image;
using hosttest::readPng;

class ConnectingFrame : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vesk-connecting-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override {
        if (!HasFailure())
            std::system(("rm -rf '" + m_dir + "'").c_str());
        else
            std::fprintf(stderr, "kept %s\n", m_dir.c_str());
    }
    std::string m_dir;
};

TEST_F(ConnectingFrame, FirstFrameShowsConnectingCentredOnEachAspectClass) {
    struct Row {
        int w, h;
        int drawW, drawH;  // logical view of the aspect class
    };
    const Row rows[] = {{640, 960, 320, 480}, {720, 1280, 320, 568}, {1080, 2160, 375, 734}};
    for (const Row& r : rows) {
        const std::string size = std::to_string(r.w) + "x" + std::to_string(r.h);
        SCOPED_TRACE(size);
        const std::string png = m_dir + "/first_" + size + ".png";
        const std::string cmd = std::string("'") + VESK_HOST_EXE + "' --size " + size +
                                " --frames 2 --glyphs fixed --screenshot 1:'" + png + "' > '" + m_dir +
                                "/out_" + size + ".txt' 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        Image img;
        ASSERT_TRUE(readPng(png, img));
        ASSERT_EQ(img.w, r.w);
        ASSERT_EQ(img.h, r.h);

        int x0 = img.w, x1 = -1, y0 = img.h, y1 = -1;
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x)
                if (img.red(x, y) > 128) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
                    y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
        ASSERT_GE(x1, 0) << "nothing drawn";
        // Size 16 in logical units: 13 characters of 8 (half a cell each), 12 high.
        const double sx = static_cast<double>(r.w) / r.drawW;
        const double sy = static_cast<double>(r.h) / r.drawH;
        EXPECT_NEAR((x0 + x1) / 2.0, r.w / 2.0, 2.0);
        EXPECT_NEAR((y0 + y1) / 2.0, r.h / 2.0, 2.0);
        EXPECT_NEAR(x1 - x0 + 1, 104 * sx, 2 * sx);
        EXPECT_NEAR(y1 - y0 + 1, 12 * sy, 2 * sy);
        // One block per character of "Connecting...".
        int runs = 0;
        const int mid = (y0 + y1) / 2;
        for (int x = 1; x < img.w; ++x)
            if (img.red(x, mid) > 200 && img.red(x - 1, mid) <= 200) ++runs;
        EXPECT_EQ(runs, 13);
    }
}

}  // namespace
