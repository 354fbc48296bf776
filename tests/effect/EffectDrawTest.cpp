// Effects drawn through the facade: on the real GL context (64 x 64, y down,
// read back at region centres with a tolerance) where placement matters, and
// through the facade's draw log where the arguments are enough.
#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/framework/QelEffectManager.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/QelTexture.h"
#include "engine/framework/UVList.h"
#include "qelc/QelcDevice.h"
#include "tests/support/DrawLogRecorder.h"
#include "tests/support/TestGlContext.h"
#include "tools/content/formats/effect_writers.h"
#include "tools/content/formats/image_writers.h"

namespace {

using vesk::content::EffectKeyDesc;
using vesk::content::EffectLayerDesc;
using vesk::content::EffectDesc;
using vesk::content::EffectTrackDesc;

// The colours are written as RGBA with alpha in the lowest byte, so black here is opaque and not
// zero.
constexpr uint32_t kBlack = 0x000000FFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// The track has one key at frame 0 with interpolation 0. With no second key to move towards, its
// values hold at whatever frame the effect is drawn.
EffectTrackDesc key(std::vector<float> values) {
    EffectTrackDesc t;
    t.keys.push_back({0, 0, std::move(values)});
    return t;
}

// Tracks that are not set afterwards stay without keys, so a test fills in only those its layer
// type needs.
EffectLayerDesc layer(int type, int attach = 0) {
    EffectLayerDesc l;
    l.type = type;
    l.attach = attach;
    return l;
}

// A filled rectangle of w x h at (x, y) relative to its parent.
EffectLayerDesc filled(float w, float h, float x = 0, float y = 0, int attach = 0) {
    EffectLayerDesc l = layer(QelEffectBank::kRect, attach);
    // Track 0 carries the shape, with the size in its second and third values, and track 1 carries
    // the offset from the parent. The instance position is added later by Paint.
    l.tracks[0] = key({1, w, h, 0});
    l.tracks[1] = key({x, y, 0});
    return l;
}

EffectDesc effect(std::vector<EffectLayerDesc> layers, int frames = 30) {
    EffectDesc e;
    e.frames = frames;
    e.layers = std::move(layers);
    return e;
}

class EffectDraw : public ::testing::Test {
  protected:
    void SetUp() override {
        m_gl = vesk_test::TestGlContext::shared();
        // The skip leaves only this SetUp. A fixture that derives from this one has to ask
        // IsSkipped itself before it goes on.
        if (!m_gl->valid()) GTEST_SKIP() << "no OpenGL ES 1.1 context: " << m_gl->failure();
        qelc::QelcDevice::initialize();
        qelc::QelcDevice::setScreenSize(64, 64);
        // Dithering could alter the colours that are written, and the tests compare them with
        // plain black and white.
        glDisable(GL_DITHER);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        m_g.SetMatrixMode(1);
        m_g.LoadIdentiry();
        // Bottom is 64 and top is 0, which makes y grow downwards, and one unit is one pixel of
        // the 64 x 64 surface. Matrix mode 0 is made current again afterwards with an identity
        // matrix, so Paint starts without an earlier transform.
        m_g.Ortho(0, 64, 64, 0, -1024, 1024);
        m_g.SetMatrixMode(0);
        m_g.LoadIdentiry();
        m_g.SetDrawLog(&m_log);
        // One bank and eight instances are enough, since the largest test on this fixture plays
        // seven effects at once. A test that needs more has to raise the second number, or play
        // will report a failure.
        m_manager.Create(1, 8);
    }
    void TearDown() override {
        // The GL context is shared between tests, so blending, texturing and the bound texture are
        // put back here and do not leak into the next one.
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
        qelc::QelcDevice::initialize();
    }
    void setBank(const std::vector<EffectDesc>& effects) {
        // The bytes are held in the fixture and not in a local, so the pointer given to SetBuffer
        // stays valid through the test body.
        m_bank = vesk::content::buildEffectBank(effects);
        // A failed ASSERT returns from this helper only. The test body goes on, and its calls to
        // play then report the failure again.
        ASSERT_TRUE(m_manager.SetBuffer(0, m_bank.data(), static_cast<int>(m_bank.size())));
    }
    EffectData* play(int effect, float x, float y, int flags = 0, int group = 0) {
        EffectData* e = m_manager.Play(0, effect, flags, group, 0, 0);
        if (e == nullptr) {
            // ASSERT macros need a function that returns void, so the failure is recorded without
            // stopping and the caller has to check for null.
            ADD_FAILURE() << "effect " << effect << " did not play";
            return nullptr;
        }
        // Play takes no position, so it is set on the instance afterwards and has to be in place
        // before Paint.
        e->m_position = vector3(x, y, 0);
        return e;
    }
    // Lit (white) or dark at logical (x, y).
    void expectAt(int x, int y, bool lit) const {
        uint32_t got = 0;
        const uint32_t want = lit ? kWhite : kBlack;
        // GL counts rows from the bottom while the tests count from the top, so logical row 0 is
        // read at 63 and row 32 at 31. The tolerance of 8 absorbs rounding in the surface format.
        EXPECT_TRUE(m_gl->pixelNear(x, 63 - y, want, 8, &got))
            << "(" << x << ", " << y << "): got " << std::hex << got << " want " << want;
    }

    vesk_test::TestGlContext* m_gl = nullptr;
    QelGraphics3D m_g;
    vesk_test::DrawLogRecorder m_log;
    QelEffectManager m_manager;
    std::vector<uint8_t> m_bank;
};

TEST_F(EffectDraw, ARectangleIsPlacedScaledAndTurnedByItsInstance) {
    setBank({effect({filled(20, 4)})});
    EffectData* e = play(0, 32, 32);
    ASSERT_NE(e, nullptr);
    e->m_rotation = 90.0f;
    e->m_scale = vector3(2, 2, 1);
    // The result covers x 28 to 36 and y 12 to 52. The points at y 15 and 49 are dark if the scale
    // is lost, and those at x 24 and 40 are lit if the turn is lost.
    m_manager.Paint(m_g, 0, nullptr);
    // 20 x 4 turned upright and doubled: 8 wide, 40 tall around (32, 32).
    expectAt(32, 32, true);
    expectAt(32, 15, true);
    expectAt(32, 49, true);
    expectAt(32, 8, false);
    expectAt(40, 32, false);
    expectAt(24, 32, false);
    // Paint has to pop each matrix it pushes and leave blend mode 1 behind, or whatever is drawn
    // next through the same object would inherit the state of the effect.
    EXPECT_EQ(m_g.GetStackDepth(), 0);
    EXPECT_EQ(m_g.GetBlendMode(), 1);
}

// Width 4 at frame 0 to 40 at frame 30: lit 8 and 15 units right of the
// centre once the half width passes them; the loop flag wraps frame 45 to 15.
TEST_F(EffectDraw, AnEffectIsDrawnAtItsFrameAndWrapsWithTheLoopFlag) {
    EffectLayerDesc growing = layer(QelEffectBank::kRect);
    // Both keys use interpolation 1, which gives widths in between: at frame 15 the width is 4 +
    // 36 x 0.5 = 22.
    growing.tracks[0].keys = {{0, 1, {1, 4, 6, 0}}, {30, 1, {1, 40, 6, 0}}};
    setBank({effect({growing})});
    struct Row {
        int frame;
        bool loop;
        bool at8, at15;
    };
    // The half widths are 2 at frame 0, 11 at frame 15 and 20 at frame 30, so 8 is lit from the
    // second row on and 15 only at full width. Without the loop flag, frame 45 lies past the last
    // key and holds its width of 40.
    const Row rows[] = {{0, false, false, false},
                        {15, false, true, false},
                        {30, false, true, true},
                        {45, true, true, false},
                        {45, false, true, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "frame " << r.frame << (r.loop ? " looping" : ""));
        glClear(GL_COLOR_BUFFER_BIT);
        // The rows share one surface and one pool. Without the clear and the reset, a wide
        // rectangle from an earlier row would still light the points of the next.
        m_manager.ResetWork();
        EffectData* e = play(0, 20, 32, r.loop ? EffectData::kLoop : 0);
        ASSERT_NE(e, nullptr);
        e->SetFrame(r.frame);
        m_manager.Paint(m_g, 0, nullptr);
        expectAt(20, 32, true);
        expectAt(28, 32, r.at8);
        expectAt(35, 32, r.at15);
    }
}

TEST_F(EffectDraw, AnAttachedLayerFollowsItsParentAndAMoverPushesItAlongTheDirection) {
    EffectLayerDesc parent = layer(QelEffectBank::kGroup);
    parent.tracks[1] = key({10, 0, 0});
    // Track 3 scales what is attached to the group, both its offset and its size: 5 becomes 10 and
    // 4 becomes 8.
    parent.tracks[3] = key({2, 2});
    // The mover draws nothing itself. It is attached to the group and listed before the rectangle,
    // and its one value is the distance that the instance direction is multiplied by.
    EffectLayerDesc mover = layer(QelEffectBank::kMover, 1);
    mover.tracks[0] = key({12});
    setBank({effect({parent, filled(4, 4, 5, 0, 1)}), effect({parent, mover, filled(4, 4, 5, 0, 1)})});
    // Centre x = 10 + 10 + 2 x 5 = 30, 8 x 8.
    play(0, 10, 16);
    m_manager.Paint(m_g, 0, nullptr);
    expectAt(30, 16, true);
    // The square covers x 26 to 34, so the dark points on either side bound its scaled width as
    // well as its place.
    expectAt(22, 16, false);
    expectAt(38, 16, false);
    // The mover adds direction x 12 to the instance position: centre x 2 + 12 + 10 + 10 = 34.
    EffectData* moved = play(1, 2, 44);
    ASSERT_NE(moved, nullptr);
    moved->m_direction = vector3(1, 0, 0);
    // The first instance is still active and is painted again, but it stays around y 16, clear of
    // the points checked at y 44.
    m_manager.Paint(m_g, 0, nullptr);
    expectAt(34, 44, true);
    // Without the push the centre would be at 2 + 10 + 10 = 22 and the square would cover 18 to
    // 26, which would light this point.
    expectAt(24, 44, false);
    expectAt(42, 44, false);
}

TEST_F(EffectDraw, EffectFlipAndMirrorTurnTheEffectUnlessItRefusesFlips) {
    // The offset (10, -10) is off both axes, so each combination of flip and mirror puts the
    // square in a quadrant of its own.
    setBank({effect({filled(6, 6, 10, -10)})});
    struct Row {
        bool flip, mirror, noFlip;
        int x, y;  // where the square lands around (32, 32)
    };
    // Flip negates the y offset and mirror negates the x offset. With both, (10, -10) becomes
    // (-10, 10), which lands at (22, 42). In the last row noFlip cancels the two together.
    const Row rows[] = {
        {false, false, false, 42, 22}, {true, false, false, 42, 42}, {false, true, false, 22, 22},
        {true, true, false, 22, 42},   {true, true, true, 42, 22},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.flip << r.mirror << r.noFlip);
        glClear(GL_COLOR_BUFFER_BIT);
        m_manager.ResetWork();
        EffectData* e = play(0, 32, 32);
        ASSERT_NE(e, nullptr);
        e->m_mirror = r.mirror;
        e->m_noFlip = r.noFlip;
        // The flip belongs to the graphics object and applies to what it paints, while mirror and
        // noFlip belong to the single instance.
        m_g.m_effectFlip = r.flip;
        m_manager.Paint(m_g, 0, nullptr);
        expectAt(r.x, r.y, true);
        // The mirrored places must stay dark, so a square that is drawn twice or in the wrong
        // quadrant is caught.
        expectAt(64 - r.x, r.y, false);
        expectAt(r.x, 64 - r.y, false);
    }
    m_g.m_effectFlip = false;
}

TEST_F(EffectDraw, AnOuterMatrixAppliesAfterThePosition) {
    setBank({effect({filled(6, 6)})});
    play(0, 10, 10);
    matrix44 outer;
    outer.Scale(2, 2, 1, 1);
    // The square grows from 6 to 12 and covers 4 to 16 around the unmoved position. If the scale
    // also acted on the position, the centre would move to (20, 20) and all three checks would
    // fail.
    m_manager.Paint(m_g, 0, &outer);
    expectAt(10, 10, true);
    expectAt(15, 10, true);  // scaled to 12 x 12 about the position
    expectAt(20, 10, false);
}

TEST_F(EffectDraw, ACircleIsDrawnWithItsRadiusAndABoundedSegmentCount) {
    EffectLayerDesc circle = layer(QelEffectBank::kCircle);
    // The second value asks for 2,000,000,000 segments. That still fits an int, so a range check
    // on the conversion alone would let it through. The test ends in reasonable time only if the
    // count is limited before the points are made.
    circle.tracks[0] = key({12.5f, 2e9f});
    setBank({effect({circle})});
    play(0, 32, 32);
    m_manager.Paint(m_g, 0, nullptr);
    expectAt(44, 32, true);
    // The centre is dark because the circle is an outline. The point at x 44 lies on it, 12 units
    // out with a radius of 12.5.
    expectAt(32, 32, false);
}

// Sprites: a 4 x 2 UV list on a texture; the log shows what reached the facade.
class EffectSprites : public EffectDraw {
  protected:
    void SetUp() override {
        EffectDraw::SetUp();
        // The skip in the base SetUp returns only from that call, so without this line the texture
        // would be created with no valid context.
        if (IsSkipped()) return;
        ASSERT_TRUE(m_texture.CreateTexture(16, 16));
        std::vector<vesk::content::UvListDesc> desc(1);
        // Each rectangle is x, y, width, height. The second one starts at (2, 3) and is 10 wide
        // and 6 high, which gives the source values the sprite tests expect.
        desc[0].rects = {{0, 0, 4, 2}, {2, 3, 10, 6}};
        const std::vector<uint8_t> uv = vesk::content::buildUvBank(desc);
        ASSERT_TRUE(m_lists[0].Load(uv.data(), static_cast<int>(uv.size()), 10));
        // Only list 0 receives rectangles and a texture. List 1 stays empty on purpose and stands
        // for a list that is in range but has nothing to draw.
        m_lists[0].SetTexture(&m_texture);
        m_manager.SetUVList(0, m_lists, 0, 2);
    }
    EffectLayerDesc sprite(std::vector<float> values, int list = 0) {
        // The data index picks the UV list. In the track, the first value is the rectangle in that
        // list, the next two are the drawn size, and the fourth and fifth crop it.
        EffectLayerDesc l = layer(QelEffectBank::kSprite);
        l.dataIndex = list;
        l.tracks[0] = key(std::move(values));
        return l;
    }
    std::vector<QelDrawEvent> images() const {
        std::vector<QelDrawEvent> out;
        for (const auto& e : m_log.of(QelDrawEvent::kImage)) out.push_back(e.event);
        return out;
    }

    QelTexture m_texture;
    UVList m_lists[2];
};

TEST_F(EffectSprites, ASpriteWithANegativeSizeTakesItsRectanglesSize) {
    // One negative size is enough to drop both: the height of 40 in the first effect is ignored,
    // and the sprite is drawn at 10 x 6 like its rectangle.
    setBank({effect({sprite({1, -1, 40, 0, 0, 0, 0})}), effect({sprite({1, 20, 8, 0, 0, 0, 0})})});
    play(0, 32, 32)->m_orientation = 5;
    play(1, 32, 32);
    m_manager.Paint(m_g, 0, nullptr);
    const std::vector<QelDrawEvent> im = images();
    ASSERT_EQ(im.size(), 2u);
    // Half of 10 and half of 6 centre the sprite on its own origin. The logged arguments do not
    // contain the instance position of 32, since that is in the matrix.
    EXPECT_FLOAT_EQ(im[0].x, -5.0f);
    EXPECT_FLOAT_EQ(im[0].y, -3.0f);
    EXPECT_FLOAT_EQ(im[0].w, 10.0f);
    EXPECT_FLOAT_EQ(im[0].h, 6.0f);
    EXPECT_FLOAT_EQ(im[0].sx, 2.0f);
    EXPECT_FLOAT_EQ(im[0].sh, 6.0f);
    EXPECT_EQ(im[0].orientation, 5);
    // The second instance is drawn second because Paint follows play order. Its explicit size is
    // used as given.
    EXPECT_FLOAT_EQ(im[1].w, 20.0f);
    EXPECT_FLOAT_EQ(im[1].h, 8.0f);
}

TEST_F(EffectSprites, ACroppedSpriteDrawsItsFillPieceThenItsMainPiece) {
    // The drawn width is 20 from -10 to 10. The crop of -0.5 keeps the left half as the main
    // piece, -10 to 0, and 1.5 x 20 = 30 is the width of both pieces together, so the fill runs
    // from 0 to 20.
    setBank({effect({sprite({1, 20, 6, -0.5f, 1.5f, 0, 0})})});
    play(0, 32, 32);
    m_manager.Paint(m_g, 0, nullptr);
    const std::vector<QelDrawEvent> im = images();
    ASSERT_EQ(im.size(), 2u);
    // Fill: x0 + kW = 0, width 1.5 x 20 - 10 = 20, one source column at 2 + 5.
    EXPECT_FLOAT_EQ(im[0].x, 0.0f);
    EXPECT_FLOAT_EQ(im[0].w, 20.0f);
    EXPECT_FLOAT_EQ(im[0].sx, 7.0f);
    // A source width of 0 stretches the single column at the cut over the whole fill.
    EXPECT_FLOAT_EQ(im[0].sw, 0.0f);
    EXPECT_FLOAT_EQ(im[0].y, -3.0f);
    EXPECT_FLOAT_EQ(im[0].sh, 6.0f);
    // Main: the left half of the drawn and the source width.
    EXPECT_FLOAT_EQ(im[1].x, -10.0f);
    EXPECT_FLOAT_EQ(im[1].w, 10.0f);
    EXPECT_FLOAT_EQ(im[1].sx, 2.0f);
    EXPECT_FLOAT_EQ(im[1].sw, 5.0f);
}

TEST_F(EffectSprites, ListsAndRectanglesOutsideTheirRangeDrawNothing) {
    // In order, these are an empty list, the first list past the two that were set, a far larger
    // list index, the first rectangle past the two in the list, a negative one, one too large for
    // an int, and one that is not a number. In C++ a float outside the range of int has no defined
    // conversion, so such values have to be tested before the cast.
    setBank({effect({sprite({0, -1, -1, 0, 0, 0, 0}, 1)}), effect({sprite({0, -1, -1, 0, 0, 0, 0}, 2)}),
             effect({sprite({0, -1, -1, 0, 0, 0, 0}, 65535)}), effect({sprite({2, -1, -1, 0, 0, 0, 0})}),
             effect({sprite({-1, -1, -1, 0, 0, 0, 0})}), effect({sprite({3e9f, -1, -1, 0, 0, 0, 0})}),
             effect({sprite({std::nanf(""), -1, -1, 0, 0, 0, 0})})});
    for (int i = 0; i < 7; ++i) play(i, 32, 32);
    m_manager.Paint(m_g, 0, nullptr);
    const std::vector<QelDrawEvent> im = images();
    ASSERT_EQ(im.size(), 1u) << "only the NaN index, read as rectangle 0, draws";
    // A width of 4 identifies rectangle 0, as rectangle 1 would give 10.
    EXPECT_FLOAT_EQ(im[0].w, 4.0f);
}

TEST_F(EffectDraw, ANestedEffectShowsItsChildAtTheMappedFrame) {
    EffectLayerDesc growing = layer(QelEffectBank::kRect);
    growing.tracks[0].keys = {{0, 1, {1, 4, 4, 0}}, {10, 1, {1, 24, 4, 0}}};
    EffectLayerDesc nested = layer(QelEffectBank::kNested);
    nested.dataIndex = 0;
    // The three values are a switch where 0 means shown, the child frame to start from, and the
    // parent frame at which the child starts.
    nested.tracks[0] = key({0, 2, 5});
    // The copy differs only in the switch, so a missing rectangle can have no other cause.
    EffectLayerDesc off = nested;
    off.tracks[0] = key({1, 2, 5});
    setBank({effect({growing}), effect({nested}), effect({off})});
    EffectData* e = play(1, 32, 32);
    ASSERT_NE(e, nullptr);
    e->SetFrame(8);  // child frame 2 + (8 - 5) = 5
    EffectData* switchedOff = play(2, 32, 32);
    switchedOff->SetFrame(8);
    m_manager.Paint(m_g, 0, nullptr);
    const auto rects = m_log.of(QelDrawEvent::kFillRect);
    ASSERT_EQ(rects.size(), 1u);
    // Frame 5 lies halfway between the keys at 0 and 10, so the width is 4 + 20 x 0.5 = 14. The
    // parent frame 8 used directly would give 20.
    EXPECT_FLOAT_EQ(rects[0].event.w, 14.0f);
    EXPECT_EQ(m_manager.GetActiveCount(), 2) << "the child came from no pool";
}

// The child inherits the flipped matrix and does not flip a second time.
TEST_F(EffectDraw, ANestedEffectIsFlippedOnceWithItsParent) {
    EffectLayerDesc nested = layer(QelEffectBank::kNested);
    nested.dataIndex = 0;
    nested.tracks[0] = key({0, 0, 0});
    // The child sits 12 above its parent. One flip moves it to 32 + 12 = 44, and a second would
    // bring it back to 20, where the test expects darkness.
    setBank({effect({filled(6, 6, 0, -12)}), effect({nested})});
    play(1, 32, 32);
    m_g.m_effectFlip = true;
    m_manager.Paint(m_g, 0, nullptr);
    m_g.m_effectFlip = false;
    expectAt(32, 44, true);
    expectAt(32, 20, false);
}

TEST_F(EffectDraw, PaintDrawsOneGroupSkipsHiddenAndFreesOneShotsAfterDrawing) {
    setBank({effect({filled(4, 4)})});
    // The last two arguments are the flags and the draw group. Three instances share group 1, and
    // only the one in group 2 differs by group.
    EffectData* plain = play(0, 10, 10, 0, 1);
    EffectData* oneShot = play(0, 20, 20, EffectData::kOneShot, 1);
    EffectData* hidden = play(0, 30, 30, EffectData::kHidden, 1);
    EffectData* other = play(0, 40, 40, EffectData::kOneShot, 2);
    m_manager.Paint(m_g, 1, nullptr);
    // The two rectangles come from plain and oneShot. The one-shot is drawn first and freed
    // afterwards, so it is counted here although it is inactive by the time Paint returns.
    EXPECT_EQ(m_log.of(QelDrawEvent::kFillRect).size(), 2u);
    EXPECT_TRUE(plain->m_active);
    EXPECT_FALSE(oneShot->m_active);
    EXPECT_TRUE(hidden->m_active);
    EXPECT_TRUE(other->m_active) << "another group is left alone";
    // plain, hidden and other remain. Being hidden stops the drawing but does not give the
    // instance back.
    EXPECT_EQ(m_manager.GetActiveCount(), 3);
    // Run is not limited to a draw group, so it is the one-shot flag and not group 2 that keeps
    // other at frame 0.
    m_manager.Run();
    EXPECT_EQ(other->GetFrame(), 0) << "one-shots are not run";
    EXPECT_EQ(plain->GetFrame(), 1);
}

}  // namespace
