// The facade's 2D operations drawn on a real GL context (64 x 64, y down),
// read back at region centres with a tolerance, and the draw log they feed.
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/framework/QelFont.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/QelTexture.h"
#include "engine/framework/UVList.h"
#include "qelc/QelcDevice.h"
#include "tests/support/DrawLogRecorder.h"
#include "tests/support/FakeGlyph.h"
#include "tests/gfx/GfxGlTest.h"
#include "tools/content/formats/image_writers.h"

namespace {

using qelc::QelcDevice;

constexpr uint32_t kBlack = 0x000000FFu;
constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kGreen = 0x00FF00FFu;
constexpr uint32_t kBlue = 0x0000FFFFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// 2 x 2 texels: red top left, green top right, blue bottom left, white bottom right.
void makeQuadrants(QelTexture& t) {
    ASSERT_TRUE(t.CreateTexture(2, 2));
    qelc::QelcGLTBuffer& b = t.GetTexture()->getBuffer();
    b.setPixelColor(0, 0, 255, 0, 0, 255);
    b.setPixelColor(1, 0, 0, 255, 0, 255);
    b.setPixelColor(0, 1, 0, 0, 255, 255);
    b.setPixelColor(1, 1, 255, 255, 255, 255);
    t.GetTexture()->markForUpload();
    t.SetMinMagFilter(GL_NEAREST, GL_NEAREST);
    t.SetUVScale(1.0f / 16.0f);  // sprite coordinates 0-32 span the texture
}

// A UV font sheet on a 64 x 64 texture: kind 0's digits are 8 x 8 cells in a
// row from (0, 0), each texel row of the texture filled white.
void makeDigitFont(UVList& list, QelTexture& texture) {
    std::vector<vesk::content::UvListDesc> desc(1);
    for (int i = 0; i < 70; ++i) desc[0].rects.push_back({0, 0, 8, 8});
    desc[0].rects[1] = {0, 0, 80, 8};  // strip: ten cells across
    std::vector<uint8_t> bank = vesk::content::buildUvBank(desc);
    ASSERT_TRUE(list.Load(bank.data(), static_cast<int>(bank.size()), 10));
    ASSERT_TRUE(texture.CreateTexture(64, 64));
    qelc::QelcGLTBuffer& b = texture.GetTexture()->getBuffer();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; ++x) b.setPixelColor(x, y, 255, 255, 255, 255);
    texture.GetTexture()->markForUpload();
    texture.SetMinMagFilter(GL_NEAREST, GL_NEAREST);
    list.SetTexture(&texture);
}

using FacadeDraw = GfxGlTest;

TEST_F(FacadeDraw, ImageOrientationsPutEachQuadrantWhereTheTableSays) {
    QelTexture t;
    makeQuadrants(t);
    // Quadrant colours on screen: top left, top right, bottom left, bottom right.
    struct Row {
        int orientation;
        uint32_t tl, tr, bl, br;
    };
    const Row rows[] = {
        {0, kRed, kGreen, kBlue, kWhite},
        {1, kGreen, kRed, kWhite, kBlue},
        {5, kBlue, kRed, kWhite, kGreen},
        {7, kWhite, kGreen, kBlue, kRed},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.orientation);
        clear();
        m_g.DrawImageEx(t, 16, 16, 32, 32, 0, 0, 32, 32, r.orientation, static_cast<int>(kWhite));
        at(24, 24, r.tl);
        at(40, 24, r.tr);
        at(24, 40, r.bl);
        at(40, 40, r.br);
        at(8, 8, kBlack);
    }
    // Orientation 5 with a 20 x 10 source turned: x 0-10, y 0-20.
    clear();
    m_g.DrawImageEx(t, 0, 0, 20, 10, 0, 0, 20, 10, 5, static_cast<int>(kWhite));
    EXPECT_NE(m_gl->pixel(5, 63 - 18) & 0xFFFFFF00u, 0u);
    EXPECT_NE(m_gl->pixel(8, 63 - 2) & 0xFFFFFF00u, 0u);
    at(12, 10, kBlack);
    at(5, 22, kBlack);
}

TEST_F(FacadeDraw, RectanglesAndGradients) {
    m_g.FillRect(0, 0, 64, 64, static_cast<int>(kRed), static_cast<int>(kGreen), static_cast<int>(kBlue),
                 static_cast<int>(kWhite));
    at(1, 1, kRed, 12);
    at(62, 1, kGreen, 12);
    at(1, 62, kBlue, 12);
    at(62, 62, kWhite, 12);
    qelc::QelcDevice::GL::disableClientState(GL_COLOR_ARRAY);

    clear();
    m_g.m_color = kGreen;
    m_g.FillRect(8, 8, 16, 16);
    at(16, 16, kGreen);
    at(28, 16, kBlack);

    clear();
    m_g.m_color = kWhite;
    m_g.DrawRect(10, 10, 40, 40);
    at(30, 30, kBlack);  // an outline leaves the middle alone
    uint32_t edge = m_gl->pixel(30, 63 - 10) | m_gl->pixel(30, 63 - 11) | m_gl->pixel(30, 63 - 9);
    EXPECT_NE(edge & 0xFFFFFF00u, 0u) << "the top edge is drawn";
}

TEST_F(FacadeDraw, SystemFontGlyphIsScaledAndPlacedByItsOffset) {
    vesk_test::FakeGlyph::install();
    {
        QelFont font;
        ASSERT_TRUE(font.Create(32, 0));  // cells of 64 drawn at half size
        m_g.SetFont(&font);
        m_g.SetBlendMode(1);
        m_g.m_color = kRed;
        // 'A' is 32 x 48 cell pixels, 8 below the line top: 16 x 24 at (10, 24).
        EXPECT_EQ(m_g.DrawString("A", 10, 20, 0), 16);
        at(18, 36, kRed);
        at(12, 26, kRed);
        at(8, 36, kBlack);
        at(28, 36, kBlack);
        at(18, 22, kBlack);
        at(18, 50, kBlack);
        // Centred on (32, 32): the cell-height line is centred, the glyph sits 4 below its top.
        clear();
        EXPECT_EQ(m_g.DrawString("A", 32, 32, 0x12), 16);
        at(30, 30, kRed);
        at(22, 30, kBlack);
        at(42, 30, kBlack);
        // Right after the GL cache is reset (as on resume) it knows no matrix
        // mode; the text still starts from GL's current modelview.
        clear();
        m_g.Translate(20, 0, 0);
        QelcDevice::initialize();
        EXPECT_EQ(m_g.DrawString("A", 10, 20, 0), 16);
        at(38, 36, kRed);
        at(18, 36, kBlack);
        m_g.SetFont(nullptr);
        EXPECT_EQ(m_g.DrawString("A", 0, 0, 0), 0) << "no current font draws nothing";
    }
    vesk_test::FakeGlyph::uninstall();
}

TEST_F(FacadeDraw, UVFontTextAdvancesOverSpacesAndWrapsLines) {
    UVList list;
    QelTexture texture;
    makeDigitFont(list, texture);
    m_g.SetBlendMode(1);
    EXPECT_EQ(m_g.DrawUVDataString(list, 0, "1 2", 4, 4, static_cast<int>(kWhite), 0), 24);
    at(8, 8, kWhite);
    at(16, 8, kBlack);  // the space draws nothing
    at(24, 8, kWhite);
    clear();
    EXPECT_EQ(m_g.DrawUVDataString(list, 0, "   ", 4, 4, static_cast<int>(kWhite), 0), 24);
    at(8, 8, kBlack);
    at(24, 8, kBlack);

    struct Row {
        const char* text;
        int limit;
        int w, h;
    };
    const Row rows[] = {{"12\n345", 0, 24, 16}, {"12345", 20, 24, 16}, {"", 10, 0, 0}, {"1", 0, 8, 8}};
    for (const Row& r : rows) {
        int w = -1, h = -1;
        m_g.GetUVDataStringSizeR(list, 0, r.text, false, 0, 0, static_cast<int>(kWhite), w, h, r.limit);
        EXPECT_EQ(w, r.w) << r.text;
        EXPECT_EQ(h, r.h) << r.text;
    }
    clear();
    m_g.DrawUVDataStringR(list, 0, "12\n3", 32, 32, static_cast<int>(kWhite), 0x12, 0);  // 16 x 16 centred
    at(24, 28, kWhite);  // '1' of the first line (24 x 16 with its line feed)
    at(24, 36, kWhite);  // '3'
    at(32, 36, kBlack);
    at(16, 28, kBlack);

    // A list without a texture, or a rectangle outside the list, draws nothing.
    UVList bare;
    std::vector<vesk::content::UvListDesc> desc(1);
    desc[0].rects = {{0, 0, 8, 8}};
    std::vector<uint8_t> bank = vesk::content::buildUvBank(desc);
    ASSERT_TRUE(bare.Load(bank.data(), static_cast<int>(bank.size()), 10));
    clear();
    m_g.DrawUVData(bare, 0, 10, 10, 0, 255);
    m_g.DrawUVData(list, 70, 10, 10, 0, 255);
    m_g.DrawUVData(list, -1, 10, 10, 0, 255);
    at(12, 12, kBlack);
    m_g.DrawUVData(list, 2, 32, 32, 2 | 16, 255);  // rectangle 2 is the 8 x 8 white cell, centred
    at(30, 30, kWhite);
    at(34, 34, kWhite);
    at(38, 30, kBlack);
}

TEST_F(FacadeDraw, DrawLogRecordsThe2DOperations) {
    vesk_test::FakeGlyph::install();
    {
        vesk_test::DrawLogRecorder log;
        QelFont font;
        ASSERT_TRUE(font.Create(19, 0));
        m_g.SetFont(&font);
        m_g.SetDrawLog(&log);
        QelTexture t;
        makeQuadrants(t);
        m_g.m_color = 0x80808080u;
        m_g.PushMatrix();
        m_g.FillRect(1, 2, 3, 4);
        m_g.DrawRect(5, 6, 7, 8);
        m_g.DrawLine(0, 1, 2, 3);
        m_g.DrawImage(t, 10, 11, 12, 13, 0, 0, 2, 2, 3, 128);
        m_g.DrawNumberString(7, 40, 50, 2, 3, true);
        m_g.PopMatrix();
        m_g.SetDrawLog(nullptr);
        m_g.FillRect(0, 0, 1, 1);

        const auto& e = log.entries();
        ASSERT_EQ(e.size(), 7u);
        EXPECT_EQ(e[0].event.kind, QelDrawEvent::kPushMatrix);
        EXPECT_EQ(e[0].event.depth, 1);
        EXPECT_EQ(e[1].event.kind, QelDrawEvent::kFillRect);
        EXPECT_EQ(e[1].event.h, 4.0f);
        EXPECT_EQ(e[1].event.colour, 0x80808080u);
        EXPECT_EQ(e[2].event.kind, QelDrawEvent::kDrawRect);
        EXPECT_EQ(e[3].event.kind, QelDrawEvent::kLine);
        EXPECT_EQ(e[3].event.y2, 3.0f);
        EXPECT_EQ(e[4].event.kind, QelDrawEvent::kImage);
        EXPECT_EQ(e[4].event.texture, &t);
        EXPECT_EQ(e[4].event.orientation, 3);
        EXPECT_EQ(e[4].event.sw, 2.0f);
        EXPECT_EQ(e[4].event.colour, 0xFFFFFF80u);
        EXPECT_EQ(e[5].event.kind, QelDrawEvent::kString);
        EXPECT_EQ(e[5].text, "007");
        EXPECT_EQ(e[5].event.x, 40.0f);
        EXPECT_EQ(e[5].event.anchor, 2);
        EXPECT_EQ(e[5].event.size, 19);
        EXPECT_EQ(e[6].event.kind, QelDrawEvent::kPopMatrix);
        EXPECT_EQ(e[6].event.depth, 0);
        m_g.SetFont(nullptr);
    }
    vesk_test::FakeGlyph::uninstall();
}

}  // namespace
