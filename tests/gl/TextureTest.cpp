// Textures on a real context: upload of every pixel format, drawing a source
// rectangle, and re-creation after a context change.
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "qelc/QelcDevice.h"
#include "qelc/QelcTexture.h"
#include "tests/support/TestGlContext.h"

namespace {

using qelc::QelcDevice;
using qelc::QelcGLTBuffer;
using qelc::QelcTexture;
using GL = qelc::QelcDevice::GL;

// Packs the buffer's own reading of a pixel as 0xRRGGBBAA, the layout the probe constants below
// use too: red 0x78, green 0, blue 9 and alpha 255 make 0x780009FF.
uint32_t expected(const QelcGLTBuffer& b, int x, int y) {
    uint8_t r = 0, g = 0, bl = 0, a = 0;
    b.getPixelColor(x, y, &r, &g, &bl, &a);
    return (uint32_t{r} << 24) | (uint32_t{g} << 16) | (uint32_t{bl} << 8) | a;
}

// Fills a texture with a distinct colour per pixel, in the format's own terms.
void paint(QelcGLTBuffer& b) {
    const int w = b.getTextureWidth();
    const int h = b.getTextureHeight();
    const int entries = b.getPaletteEntries();
    // The casts wrap modulo 256, so entry 6 has red 260 - 256 = 4. The indices painted here stay
    // below 8, and those entries still differ from one another.
    for (int i = 0; i < entries; ++i)
        b.setPaletteColor(i, static_cast<uint8_t>(40 * i + 20), static_cast<uint8_t>(200 - 30 * i),
                          static_cast<uint8_t>(90 + 50 * (i & 1)), static_cast<uint8_t>(255 - 40 * i));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int i = y * w + x;
            // A palette format stores indices, so the pixel number itself is written and the
            // colour comes from the table filled above.
            if (entries > 0) {
                uint8_t* p = b.getPixelBuffer(x, y);
                // At 4 bits two pixels share a byte: even numbers go to the high half, odd ones to
                // the low half, so pixels 4 and 5 give 0x45. The OR keeps the neighbour already
                // written, which relies on the byte starting at zero, on i below 16 and on an even
                // width or a single pixel.
                if (b.getBitsPerPixel() == 8)
                    *p = static_cast<uint8_t>(i);
                else
                    *p |= (i & 1) ? static_cast<uint8_t>(i) : static_cast<uint8_t>(i << 4);
                continue;
            }
            // Colours are worked out on an 8-bit scale and shifted down for formats with narrower
            // channels: the red of pixel 1 is 90, passed as 90, 11 or 5 for a shift of 0, 3 or 4.
            const int shift =
                b.getFormat() == qelc::QELC_TEXFORMAT_RGBA8888 || b.getFormat() == 4 || b.getFormat() >= 10
                    ? 0
                : b.getFormat() == 2 ? 4
                                     : 3;
            // In the alpha argument the shift binds tighter than the conditional, so for format 3
            // the 0 or 1 is passed unshifted.
            b.setPixelColor(x, y, static_cast<uint8_t>((60 * i + 30) >> shift),
                            static_cast<uint8_t>((240 - 50 * i) >> shift),
                            static_cast<uint8_t>((100 + 70 * i) >> shift),
                            static_cast<uint8_t>(b.getFormat() == 3 ? (i & 1) : (255 - 60 * i) >> shift));
        }
    }
}

// Draws on one context shared between tests, so each test sets the GL state it depends on and
// clears its texture state afterwards.
class Textures : public ::testing::Test {
  protected:
    void SetUp() override {
        m_gl = vesk_test::TestGlContext::shared();
        // The skip returns from here, so neither the GL calls below nor the test body run without
        // a context.
        if (!m_gl->valid()) GTEST_SKIP() << "no OpenGL ES 1.1 context: " << m_gl->failure();
        QelcDevice::initialize();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        GL::setMatrixMode(GL_PROJECTION);
        GL::loadIdentity();
        glOrthof(0, 64, 64, 0, -1, 1);  // y down, as the game draws
        GL::setMatrixMode(GL_MODELVIEW);
        GL::loadIdentity();
        // White leaves texel colours unchanged when they are modulated, and with blending off the
        // texel's alpha reaches the surface as it is. Both are needed to compare pixels directly
        // with the buffer.
        GL::setColor(255, 255, 255, 255);
        glDisable(GL_BLEND);
    }
    void TearDown() override {
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
        QelcDevice::initialize();
    }

    // The whole texture over the 64x64 surface, nearest filtering.
    void drawWhole(QelcTexture& t) {
        // Must come first, as the filter calls below act on the bound texture. A failure here
        // leaves only this helper; the calling test goes on.
        ASSERT_TRUE(t.bind());
        // The GL default minification filter expects mipmaps; nearest also keeps neighbouring
        // texels from mixing at the probed points.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        RECT_ src{0, 0, t.getBuffer().getTextureWidth(), t.getBuffer().getTextureHeight()};
        GL::pushMatrix();
        GL::drawTexture(64, 64, nullptr, &t, &src);
        GL::popMatrix();
    }

    // Window position of the centre of texel (x, y) of a w x h texture drawn whole.
    void expectTexels(const QelcTexture& t, int tolerance, const char* what) {
        const int w = t.getBuffer().getTextureWidth();
        const int h = t.getBuffer().getTextureHeight();
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // For a width of 2 the columns are read at 16 and 48. Window y counts from the
                // bottom, so for a height of 2 texel row 0 is read at 47 and row 1 at 15.
                const int wx = (2 * x + 1) * 32 / w;
                const int wy = 63 - (2 * y + 1) * 32 / h;
                uint32_t got = 0;
                const uint32_t want = expected(t.getBuffer(), x, y);
                EXPECT_TRUE(m_gl->pixelNear(wx, wy, want, tolerance, &got))
                    << what << " texel " << x << "," << y << ": got " << std::hex << got << " want " << want;
            }
        }
    }

    // Obtained from shared() in SetUp; the fixture does not delete it.
    vesk_test::TestGlContext* m_gl = nullptr;
};

TEST_F(Textures, EveryPixelFormatUploadsAsItsBufferReadsBack) {
    struct Row {
        const char* name;
        int w, h, format;
    };
    // RGB888 at widths 2 and 1 has 6 and 3 bytes of colour per row, not multiples of GL's default
    // 4-byte unpack alignment, so a wrong row stride would show from the second row on. P4 1x1
    // covers a picture of half a byte.
    const Row rows[] = {
        {"RGBA8888", 2, 2, qelc::QELC_TEXFORMAT_RGBA8888},
        {"RGBA4444", 2, 2, qelc::QELC_TEXFORMAT_RGBA4444},
        {"RGBA5551", 2, 2, qelc::QELC_TEXFORMAT_RGBA5551},
        {"RGB888 2 wide", 2, 2, qelc::QELC_TEXFORMAT_RGB888},
        {"RGB888 1 wide", 1, 4, qelc::QELC_TEXFORMAT_RGB888},
        {"RGB565", 2, 2, qelc::QELC_TEXFORMAT_RGB565},
        {"A8", 2, 2, qelc::QELC_TEXFORMAT_A8},
        {"L8 2 wide", 2, 4, qelc::QELC_TEXFORMAT_L8},
        {"LA88", 2, 2, qelc::QELC_TEXFORMAT_LA88},
        {"P8 RGB8", 2, 2, qelc::QELC_TEXFORMAT_P8_RGB8},
        {"P8 RGBA8", 2, 2, qelc::QELC_TEXFORMAT_P8_RGBA8},
        {"P4 RGB8", 2, 2, qelc::QELC_TEXFORMAT_P4_RGB8},
        {"P4 RGBA8", 4, 2, qelc::QELC_TEXFORMAT_P4_RGBA8},
        {"P4 1x1", 1, 1, qelc::QELC_TEXFORMAT_P4_RGBA8},
    };
    for (const Row& r : rows) {
        QelcTexture t;
        ASSERT_TRUE(t.createEmpty(r.w, r.h, r.format)) << r.name;
        paint(t.getBuffer());
        glClear(GL_COLOR_BUFFER_BIT);
        drawWhole(t);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << r.name;
        expectTexels(t, 3, r.name);
    }
}

// The source rectangle picks texels; the quad's lower left shows the source's
// lower left, so the picture stands upright on a y-down projection.
TEST_F(Textures, DrawTextureShowsTheSourceRectangleUpright) {
    QelcTexture t;
    ASSERT_TRUE(t.createEmpty(4, 4, qelc::QELC_TEXFORMAT_RGBA8888));
    QelcGLTBuffer& b = t.getBuffer();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            b.setPixelColor(x, y, static_cast<uint8_t>(x * 60), static_cast<uint8_t>(y * 60), 9, 255);
    ASSERT_TRUE(t.bind());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    RECT_ src{2, 0, 4, 2};  // the top-right 2x2 of the picture
    GL::pushMatrix();
    GL::drawTexture(64, 64, nullptr, &t, &src);
    GL::popMatrix();
    // Window y runs upwards, so the probes at 48 expect source row 0 and those at 16 expect row 1.
    const struct {
        int wx, wy;
        uint32_t want;
    } probes[] = {{16, 48, 0x780009FF}, {48, 48, 0xB40009FF}, {16, 16, 0x783C09FF}, {48, 16, 0xB43C09FF}};
    for (const auto& p : probes) {
        uint32_t got = 0;
        EXPECT_TRUE(m_gl->pixelNear(p.wx, p.wy, p.want, 2, &got))
            << p.wx << "," << p.wy << " got " << std::hex << got;
    }

    // An untextured polygon after it is plain colour: texturing is off again.
    GL::setColor(0, 255, 0, 255);
    GL::pushMatrix();
    GL::drawPolygon(64, 64, nullptr);
    GL::popMatrix();
    EXPECT_TRUE(m_gl->pixelNear(16, 16, 0x00FF00FF, 1));
    EXPECT_TRUE(m_gl->pixelNear(48, 48, 0x00FF00FF, 1));
}

// After a context change the first bind makes a new name and uploads again;
// the old name is not deleted (in a lost context it may belong to another).
TEST_F(Textures, AContextChangeMakesTheTextureAgainWithoutDeletingTheOldName) {
    QelcTexture t;
    ASSERT_TRUE(t.createEmpty(2, 2, qelc::QELC_TEXFORMAT_RGBA8888));
    paint(t.getBuffer());
    ASSERT_TRUE(t.bind());
    const GLuint old = t.getName();
    ASSERT_NE(old, 0u);
    // A second bind without a context change must keep the name.
    ASSERT_TRUE(t.bind());
    EXPECT_EQ(t.getName(), old);
    // Only the notification is given; the GL context stays the same, so the old name remains alive
    // and glIsTexture can show whether it was deleted.
    QelcDevice::onResume();
    glClear(GL_COLOR_BUFFER_BIT);
    drawWhole(t);
    EXPECT_NE(t.getName(), old);
    EXPECT_TRUE(glIsTexture(old));
    expectTexels(t, 1, "after resume");
    const GLuint current = t.getName();
    // Makes the current name stale as well, so destroy() must leave it alone.
    QelcDevice::onResume();
    t.destroy();
    EXPECT_TRUE(glIsTexture(current)) << "a destroy after a context change deletes nothing";
    // The texture has let go of both names, so the test frees them itself in the shared context.
    GLuint names[2] = {old, current};
    glDeleteTextures(2, names);

    // The counterpart: with no context change between bind and destroy, the name must go.
    QelcTexture same;
    ASSERT_TRUE(same.createEmpty(2, 2, qelc::QELC_TEXFORMAT_RGBA8888));
    ASSERT_TRUE(same.bind());
    const GLuint live = same.getName();
    same.destroy();
    EXPECT_FALSE(glIsTexture(live)) << "in its own context the name is deleted";
}

TEST_F(Textures, ThePictureComesBackAfterTheContextIsReallyLost) {
    QelcTexture t;
    ASSERT_TRUE(t.createEmpty(2, 2, qelc::QELC_TEXFORMAT_RGB888));
    paint(t.getBuffer());
    {
        // The texture gets its name in this second context, whose object ends with the block while
        // the pixels stay in the texture's buffer.
        vesk_test::TestGlContext lost;
        ASSERT_TRUE(lost.create(64, 64)) << lost.failure();
        QelcDevice::onResume();
        ASSERT_TRUE(t.bind());
    }
    ASSERT_TRUE(m_gl->makeCurrent());
    // Has to precede the draw, since the name held by the texture comes from the other context and
    // means nothing in this one.
    QelcDevice::onResume();
    // Called as a plain function to set the projection, colour and clear state again before
    // drawing.
    SetUp();
    drawWhole(t);
    expectTexels(t, 1, "after a new context");
}

TEST_F(Textures, BindWithoutPixelsFails) {
    QelcTexture t;
    // With no createEmpty before it there is nothing to upload, so no name is made either; 0 is
    // never a generated texture name.
    EXPECT_FALSE(t.bind());
    EXPECT_EQ(t.getName(), 0u);
}

}  // namespace

namespace {

TEST_F(Textures, AdoptedPictureIsUploadedAtOnceAndLeavesItsSourceEmpty) {
    QelcGLTBuffer decoded;
    ASSERT_TRUE(decoded.createEmpty(2, 2, qelc::QELC_TEXFORMAT_RGBA8888));
    paint(decoded);
    QelcTexture t;
    // Starts with another size and format, so the checks below can tell that the adopted picture
    // replaced them.
    ASSERT_TRUE(t.createEmpty(4, 4, qelc::QELC_TEXFORMAT_RGB888));
    ASSERT_TRUE(t.adoptBuffer(decoded));
    // The pixels move rather than being shared: the source ends with no buffer and no format.
    EXPECT_EQ(decoded.getBuffer(), nullptr);
    EXPECT_EQ(decoded.getFormat(), qelc::QELC_TEXFORMAT_NONE);
    EXPECT_EQ(t.getBuffer().getTextureWidth(), 2);
    EXPECT_EQ(t.getBuffer().getFormat(), qelc::QELC_TEXFORMAT_RGBA8888);
    EXPECT_NE(t.getName(), 0u) << "bound without waiting for a draw";
    glClear(GL_COLOR_BUFFER_BIT);
    drawWhole(t);
    expectTexels(t, 1, "adopted");

    QelcGLTBuffer empty;
    // Adopting an empty buffer reports failure, yet the picture held before is still given up.
    EXPECT_FALSE(t.adoptBuffer(empty));
    EXPECT_EQ(t.getBuffer().getBuffer(), nullptr) << "the old picture is dropped";
}

}  // namespace
