/*
 * Tests the play scene's avatar from pure pose arithmetic up to the pixels on the screen. The pose
 * tests call the tint and turn functions directly, while the others boot the play harness and run
 * real frames. AvatarStage writes small content files, points record 1 of the player table at them
 * and starts a stage, in that order, because the avatar is loaded along with the stage. The pixel
 * tests build on it and find the avatar by comparing the frame before and after it is drawn.
 * Effects live in a manager shared through the app, so the fixtures reset it when a test ends.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include <GLES/gl.h>

#include <cstdio>
#include <cstring>

#include "engine/framework/QelEffectManager.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/QelModelDataManager.h"
#include "game/VeskAvatarPose.h"
#include "qelc/QelcDevice.h"
#include "tests/play/SceneryPlayTest.h"
#include "tools/content/formats/effect_writers.h"
#include "tools/content/formats/image_writers.h"
#include "tools/content/formats/model_writers.h"

using namespace play_test;

TEST(AvatarPose, TintFollowsTheStyleKeysRouteColour) {
    std::vector<VeskStyleKeyData> keys(2);
    keys[0].time = 1000;
    keys[0].routeColour = 0x000000FFu;
    // The flag sits on the earlier key and governs the stretch up to the next one.
    keys[0].routeColourBlend = true;
    keys[1].time = 2000;
    keys[1].routeColour = 0xFF0000FFu;
    EXPECT_FLOAT_EQ(VeskAvatarPose::tint(keys, 500.0f).g, 1.0f);  // white before any key
    // Halfway from black at 1000 to red at 2000, so red is 0.5. Past the last key its colour
    // simply holds.
    EXPECT_NEAR(VeskAvatarPose::tint(keys, 1500.0f).r, 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(VeskAvatarPose::tint(keys, 3000.0f).r, 1.0f);
    keys[0].routeColourBlend = false;
    // Without blending the first key's black lasts until 2000, where it was 0.5 red a moment ago.
    EXPECT_FLOAT_EQ(VeskAvatarPose::tint(keys, 1500.0f).r, 0.0f);
}

TEST(AvatarPose, FacingAlongTheRouteAndTheOtherWay) {
    const vector3 q(0.0f, 0.0f, 0.0f), r(0.0f, 0.0f, 5.0f);
    auto forward = [&](int flags) {
        // A w of 0 makes this a direction, which a translation in the matrix cannot shift. The
        // route runs along +z, so facing it needs no turn and v comes back unchanged.
        vector4 v(0.0f, 0.0f, 1.0f, 0.0f);
        v.Mul(VeskAvatarPose::routeTurn(flags, q, r));
        return v;
    };
    const vector4 plain = forward(VeskAvatarPose::kFaceRoute);
    EXPECT_NEAR(plain.z, 1.0f, 1e-4f);
    const vector4 back = forward(VeskAvatarPose::kFaceRoute | VeskAvatarPose::kReverse);
    EXPECT_NEAR(back.z, -1.0f, 1e-4f);
    // Together with z at -1 this means a half turn, not a slant.
    EXPECT_NEAR(back.x, 0.0f, 1e-4f);
    // Without the route flag, or on a route that does not move, no turn.
    EXPECT_NEAR(forward(VeskAvatarPose::kReverse).z, 1.0f, 1e-6f);
    vector4 still(0.0f, 0.0f, 1.0f, 0.0f);
    // Both ends are the same point, so there is no direction to face. Dividing by the zero length
    // would give a NaN, which fails the comparison below.
    still.Mul(VeskAvatarPose::routeTurn(VeskAvatarPose::kFaceRoute, q, q));
    EXPECT_FLOAT_EQ(still.z, 1.0f);
}

namespace {

class AvatarReactions : public SceneryPlayTest {
  protected:
    void TearDown() override { h().app().GetEffectManager().ResetWork(); }
    // The avatar effects that one frame starts.
    std::vector<int> reactions() {
        QelEffectManager& m = h().app().GetEffectManager();
        // Clears the effects of earlier frames, so the list walked below holds just what this one
        // call starts.
        m.ResetWork();
        scene().playAvatarReactions();
        std::vector<int> out;
        const QelEffectBank* bank = m.GetBank(1);
        for (EffectData* e = m.GetActiveHead(); e != nullptr; e = e->m_next) {
            if (e->m_drawGroup != 3) continue;
            // Effects carry no id, so each is recognised by the address of its record in bank 1.
            for (int id = 28; id <= 33; ++id)
                if (bank != nullptr && e->m_record == bank->GetRecord(id)) out.push_back(id);
        }
        // The order within the active list is not part of the check.
        std::sort(out.begin(), out.end());
        return out;
    }
};

}  // namespace

TEST_F(AvatarReactions, AHitPlaysOverTheIdleLoopWhileAMissOrFreeTapReplacesIt) {
    VeskPlayJudge& j = scene().judge();
    // Rank 0 means nothing has been touched yet, which leaves the idle loop, effect 28, by itself.
    j.m_lastTouchedRank = 0;
    EXPECT_EQ(reactions(), std::vector<int>({28}));
    const int now = scene().displayTimeForDraw();
    struct Case {
        int rank;
        // The expected ids are in ascending order, as reactions() returns them. Ranks 3 and 4 keep
        // 28 and add an effect; ranks 1 and 5 show theirs without 28.
        std::vector<int> effects;
    } cases[] = {{3, {28, 31}}, {4, {28, 32}}, {1, {29}}, {5, {33}}};
    for (const Case& c : cases) {
        j.m_lastTouchedRank = c.rank;
        // The touch is set to the present display time, so the reaction has just begun. The time
        // is read once, before the loop, as no frame runs in between.
        j.m_lastTouchedTime = now;
        EXPECT_EQ(reactions(), c.effects) << c.rank;
    }
    // Long after the miss the idle loop is back.
    j.m_lastTouchedRank = 1;
    // The rank still says miss, so it is the age of the touch that brings the idle loop back.
    j.m_lastTouchedTime = now - 100000;
    EXPECT_EQ(reactions(), std::vector<int>({28}));
}

namespace {

using vesk::content::EffectDesc;
using vesk::content::EffectLayerDesc;

std::vector<unsigned char> bytes(const std::vector<uint8_t>& v) {
    return std::vector<unsigned char>(v.begin(), v.end());
}

// A square of one colour.
std::vector<unsigned char> squarePng(int side, uint32_t rgba) {
    vesk::content::PngImage image;
    image.width = image.height = side;
    // The colour is split from the top byte down: 0xFF0000FF is stored as FF 00 00 FF, an opaque
    // red. A side of 16 gives 1024 bytes.
    for (int i = 0; i < side * side; ++i)
        for (int s : {24, 16, 8, 0}) image.rows.push_back(static_cast<uint8_t>(rgba >> s));
    std::vector<uint8_t> out;
    vesk::content::writePng(image, out);
    return bytes(out);
}

// One effect: a sprite of UV rectangle 0 at (0, dy) of the effect's own y-down plane.
std::vector<unsigned char> spriteEffect(float dy) {
    EffectDesc e;
    e.frames = 30;
    EffectLayerDesc l;
    l.type = QelEffectBank::kSprite;
    l.tracks[0].keys = {{0, 0, {0, -1, -1, 0, 0, 0, 0}}};
    // A single key means no movement, so the pixel test can measure a steady offset from the
    // centre.
    l.tracks[1].keys = {{0, 0, {0, dy, 0}}};
    e.layers.push_back(l);
    return bytes(vesk::content::buildEffectBank({e}));
}

// Kind 1 is an effect avatar with its texture, UV bank and effect bank in slots 1 to 3. Kind 2 is
// a model avatar with the model in slot 2 and the motion in slot 3. Slot 0 is for the large
// texture.
struct AvatarFiles {
    int kind = 0;
    const char* file[4] = {"", "", "", ""};
};

// Avatar 1 of the booted table, given files written loose into the resource folder.
class AvatarStage : public PlayTest {
  protected:
    void TearDown() override {
        // The harness may be missing if the set-up failed, and then there is nothing to reset.
        if (m_h) h().app().GetEffectManager().ResetWork();
    }
    void write(const std::string& name, const std::vector<unsigned char>& b) {
        FILE* f = std::fopen((h().resource() + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
    }
    void writeFixtures() {
        write("fix.png", squarePng(16, 0xFF0000FFu));
        write("fix_uv.dat", bytes(vesk::content::buildUvBank({{0, {{0, 0, 16, 16}}}})));
        write("fix_effect.dat", spriteEffect(12.0f));
        write("fix_cube.vkmo", bytes(vesk::content::buildModel({vesk::content::cubeMesh()})));
        write("fix_arm.vkmo", bytes(vesk::content::buildModel({vesk::content::armMesh()})));
        write("fix_wave.vksc", bytes(vesk::content::buildMotion(vesk::content::armWaveMotion())));
        // This file opens and has a length, but its content fits none of the formats, so it tests
        // the parsers and not the missing-file path.
        write("damaged.dat", std::vector<unsigned char>(40, 0x7F));
    }
    // Rewrites the record in place. It can also be called during play: flags and size then act on
    // the next drawing, while the files already loaded stay.
    void setAvatar(const AvatarFiles& a, int flags = 0, int p1 = 1000) {
        PlayerParam& p = h().app().GetMasterData().m_players[1];
        p.m_kind = a.kind;
        p.m_flags = flags;
        p.m_valueP1 = p1;
        for (int i = 0; i < 6; ++i) {
            const char* name = i < 4 ? a.file[i] : "";
            // The record owns its names as new[] arrays, so the old one is freed and the new one
            // must be a heap copy. Storing the literal itself would make the next delete[]
            // invalid.
            delete[] p.m_fileName[i];
            p.m_fileName[i] = new char[std::strlen(name) + 1];
            std::strcpy(p.m_fileName[i], name);
        }
    }
    // The files and the record have to be ready before startPlay, which loads the avatar. The
    // result says whether the stage started, not whether an avatar was found.
    bool play(const AvatarFiles& a, int flags = 0, int p1 = 1000) {
        writeFixtures();
        setAvatar(a, flags, p1);
        h().writeStage(tapChart(2));
        h().select(0, 1);
        return h().startPlay();
    }
    static AvatarFiles effectAvatar() { return {1, {"", "fix.png", "fix_uv.dat", "fix_effect.dat"}}; }
    static AvatarFiles modelAvatar(const char* model = "fix_arm.vkmo", const char* motion = "fix_wave.vksc") {
        return {2, {"", "", model, motion}};
    }
};

}  // namespace

TEST_F(AvatarStage, AnEffectAvatarLoadsWithTheStageAndRunsOnTheJudgeFrame) {
    ASSERT_TRUE(play(effectAvatar()));
    VeskAvatarAssets& a = scene().avatar();
    ASSERT_EQ(a.kind(), VeskAvatarAssets::kEffect);
    EXPECT_FLOAT_EQ(a.texture().GetUVScale(), 1.0f);
    h().frames(20);
    EffectData* e = a.effect();
    ASSERT_NE(e, nullptr);
    // The effect is set to the judge's frame instead of counting its own, so it cannot drift from
    // the music.
    EXPECT_EQ(e->GetFrame(), scene().judgeFrame());
    // Rules out that the two agree merely because both are still 0.
    EXPECT_GT(e->GetFrame(), 0);
}

TEST_F(AvatarStage, ALargeTextureIsPreferredAtUVScaleTwo) {
    AvatarFiles a = effectAvatar();
    // Both texture slots name the same picture, so the UV scale is what shows which slot was used.
    a.file[0] = "fix.png";
    ASSERT_TRUE(play(a));
    ASSERT_EQ(scene().avatar().kind(), VeskAvatarAssets::kEffect);
    EXPECT_FLOAT_EQ(scene().avatar().texture().GetUVScale(), 2.0f);
}

TEST_F(AvatarStage, AModelAvatarIsPosedAtTheJudgeFrameEveryFrame) {
    ASSERT_TRUE(play(modelAvatar()));
    ASSERT_EQ(scene().avatar().kind(), VeskAvatarAssets::kModel);
    QelModelDataManager& cache = h().app().GetModelDataManager();
    // The test takes its own hold on the model and the motion here, and gives both back to the
    // cache at the end.
    QelModelData* model = cache.GetModelData("fix_arm.vkmo");
    QelModelScene* motion = cache.GetSceneData("fix_wave.vksc");
    ASSERT_NE(model, nullptr);
    ASSERT_NE(motion, nullptr);
    // A second control on the same data serves as the reference: set to the judge's time by hand,
    // it must match the avatar's own.
    QelModelControl expected;
    expected.SetModelData(*model);
    expected.SetSceneData(*motion);
    float last = -1.0f;
    for (int i = 0; i < 40; ++i) {
        h().frame();
        // Frames are turned into milliseconds, the unit of the control's time.
        expected.SetTime(static_cast<float>(scene().judgeFrame()) * kVeskFrameMs);
        QelModelControl* c = scene().avatar().model();
        ASSERT_NE(c, nullptr);
        ASSERT_FLOAT_EQ(c->GetTime(), expected.GetTime()) << i;
        // The skinned arm's tip follows the motion.
        const vector3& tip = c->GetMeshWork(0).skinned.back();
        // Comparing a skinned vertex shows that the pose was worked out again for this time, which
        // equal times alone would not.
        const vector3& want = expected.GetMeshWork(0).skinned.back();
        ASSERT_NEAR(tip.y, want.y, 1e-5f) << i;
        last = c->GetTime();
    }
    // Without this the loop would also pass on a clock that never left 0.
    EXPECT_GT(last, 0.0f);
    // The control goes first, as it refers to the data released after it.
    expected.Release();
    cache.ReleaseModelData(*model);
    cache.ReleaseSceneData(*motion);
}

TEST_F(AvatarStage, AMissingOrDamagedFileOrABadRecordLeavesNoAvatarAndThePlayGoesOn) {
    // The files called none are never written, so they are missing, while damaged.dat exists but
    // cannot be parsed. The remaining cases have a path that climbs out of the folder and a kind
    // that is neither 1 nor 2.
    struct Case {
        const char* what;
        AvatarFiles files;
    } cases[] = {
        {"effect without its texture", {1, {"", "none.png", "fix_uv.dat", "fix_effect.dat"}}},
        {"effect without its UV bank", {1, {"", "fix.png", "none.dat", "fix_effect.dat"}}},
        {"effect with a damaged bank", {1, {"", "fix.png", "fix_uv.dat", "damaged.dat"}}},
        {"effect with a damaged UV bank", {1, {"", "fix.png", "damaged.dat", "fix_effect.dat"}}},
        {"model missing", modelAvatar("none.vkmo")},
        {"model damaged", modelAvatar("damaged.dat")},
        {"motion named but missing", modelAvatar("fix_arm.vkmo", "none.vksc")},
        {"a name outside the folders", modelAvatar("../fix_arm.vkmo", "")},
        {"an unknown kind", {3, {"", "fix.png", "fix_uv.dat", "fix_effect.dat"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The stage has to start in spite of the bad avatar; play() rewrites the files and the
        // record for each case.
        ASSERT_TRUE(play(c.files));
        EXPECT_EQ(scene().avatar().kind(), VeskAvatarAssets::kNone);
        h().frames(30);
        EXPECT_EQ(scene().state(), kGameStage);
        // Drawing all the layers without an avatar must work and raise no GL error.
        QelGraphics3D g;
        scene().DrawGameStage(g);
        scene().DrawGameStageBGModel(g);
        scene().DrawGameStageCharacter(g);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        // Ends this stage so that the next case loads afresh.
        scene().Finalize();
    }
    // An avatar id outside the table.
    writeFixtures();
    // The record itself is good here, so only the id 77 can be the reason for having no avatar.
    setAvatar(modelAvatar());
    h().writeStage(tapChart(2));
    h().select(0, 1, false, 77);
    ASSERT_TRUE(h().startPlay());
    EXPECT_EQ(scene().avatar().kind(), VeskAvatarAssets::kNone);
}

TEST_F(AvatarStage, ReleasingTheStageGivesTheModelBackToTheCache) {
    ASSERT_TRUE(play(modelAvatar()));
    QelModelDataManager& cache = h().app().GetModelDataManager();
    // The scene is the only holder of the model, so the count is 1 now and must fall to 0 once the
    // stage is released.
    EXPECT_EQ(cache.GetModelCount("fix_arm.vkmo"), 1);
    scene().Finalize();
    EXPECT_EQ(scene().avatar().kind(), VeskAvatarAssets::kNone);
    EXPECT_EQ(cache.GetModelCount("fix_arm.vkmo"), 0);
}

namespace {

// The bounding box of the pixels that one drawing changed, in the logical view (y down).
struct Changed {
    // The box starts inside out, so the first changed pixel sets all four edges through min and
    // max. x1 and y1 are set together, which is why empty() looks at x1 alone. The midpoints mean
    // nothing for an empty box, so tests check that first.
    int x0 = 1 << 20, x1 = -1, y0 = 1 << 20, y1 = -1;
    bool empty() const { return x1 < 0; }
    float midX() const { return static_cast<float>(x0 + x1) / 2.0f; }
    float midY() const { return static_cast<float>(y0 + y1) / 2.0f; }
};

class AvatarPixel : public AvatarStage {
  protected:
    vesk_test::TestGlContext* glContext() override { return vesk_test::TestGlContext::sharedView(); }
    // The pixels the avatar adds to the frame's background, under the frame's snapshot and billboard.
    Changed avatarPixels() {
        vesk_test::TestGlContext* gl = glContext();
        // Dithering could change the colours of pixels that are to be compared.
        glDisable(GL_DITHER);
        glViewport(0, 0, gl->width(), gl->height());
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        scene().DrawGameStage(m_g);
        scene().DrawGameStageBGModel(m_g);
        // Taken after the background is drawn, so whatever differs later comes from drawAvatar
        // alone.
        const std::vector<uint8_t> before = gl->readPixels();
        scene().drawAvatar(m_g);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        const std::vector<uint8_t> after = gl->readPixels();
        Changed c;
        for (int y = 0; y < gl->height(); ++y)
            for (int x = 0; x < gl->width(); ++x) {
                const size_t i = (static_cast<size_t>(y) * gl->width() + x) * 4;
                bool differs = false;
                // Alpha is ignored, and a channel must move by more than 24: 200 to 220 is passed
                // over, 200 to 230 counts. The bytes are promoted to int, so the difference can be
                // negative without wrapping.
                for (int k = 0; k < 3; ++k) differs |= std::abs(after[i + k] - before[i + k]) > 24;
                if (!differs) continue;
                // GL returns the bottom row first. In a view 480 high, row 0 becomes 479, which
                // makes y run down.
                const int row = gl->height() - 1 - y;
                c.x0 = std::min(c.x0, x);
                c.x1 = std::max(c.x1, x);
                c.y0 = std::min(c.y0, row);
                c.y1 = std::max(c.y1, row);
            }
        return c;
    }
    // Kept as a member so that tests can look at the state a drawing leaves behind.
    QelGraphics3D m_g;
};

}  // namespace

TEST_F(AvatarPixel, TheModelAvatarIsDrawnAtTheRoutePositionWithTheAlphaTestOnlyAroundIt) {
    ASSERT_TRUE(
        play(modelAvatar("fix_cube.vkmo", ""), VeskAvatarPose::kAlphaTest | VeskAvatarPose::kFaceRoute));
    h().frames(60);
    const Changed c = avatarPixels();
    ASSERT_FALSE(c.empty()) << "no avatar drawn";
    // The camera looks at the route position of the moment.
    EXPECT_NEAR(c.midX(), glContext()->width() / 2, 3.0f);
    EXPECT_NEAR(c.midY(), glContext()->height() / 2, 3.0f);
    // Guards against a drawing that fills the view, which would be centred too.
    EXPECT_LT(c.x1 - c.x0, glContext()->width() / 2);
    // The alpha test was switched on for this avatar by its flag and must not leak into later
    // drawing.
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    // A size of 0 draws nothing visible.
    setAvatar(modelAvatar("fix_cube.vkmo", ""), 0, 0);
    EXPECT_TRUE(avatarPixels().empty());
}

TEST_F(AvatarPixel, TheEffectAvatarIsDrawnAtTheRoutePositionTurnedOverByItsFlipFlag) {
    // The sprite lies 12 units below the effect's centre on its own y-down plane.
    ASSERT_TRUE(play(effectAvatar(), VeskAvatarPose::kBillboard, 50));
    h().frames(60);
    const float cx = static_cast<float>(glContext()->width() / 2);
    const float cy = static_cast<float>(glContext()->height() / 2);
    const Changed plain = avatarPixels();
    ASSERT_FALSE(plain.empty()) << "no avatar drawn";
    EXPECT_FALSE(m_g.m_effectFlip);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    // Only the flag changes, with no frame in between, so the two pictures show the same effect at
    // the same moment and differ by the flip alone.
    h().app().GetMasterData().m_players[1].m_flags = VeskAvatarPose::kBillboard | VeskAvatarPose::kFlipEffect;
    const Changed flipped = avatarPixels();
    ASSERT_FALSE(flipped.empty()) << "no flipped avatar drawn";
    // This time the flip was really used, so it must have been cleared again after the drawing.
    EXPECT_FALSE(m_g.m_effectFlip);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    for (const Changed* c : {&plain, &flipped}) EXPECT_NEAR(c->midX(), cx, 2.0f);
    // Unflipped the effect's y runs up the screen; flipped it runs down, as far from the route position.
    EXPECT_LT(plain.midY(), cy - 3.0f);
    EXPECT_GT(flipped.midY(), cy + 3.0f);
    // Mirror images: 20 pixels above and 20 below the centre give -20 on both sides.
    EXPECT_NEAR(plain.midY() - cy, cy - flipped.midY(), 2.0f);
}

TEST_F(AvatarPixel, TheStageEffectLayerLeavesFogAndDepthTestOffAndTheFlipCleared) {
    ASSERT_TRUE(play(effectAvatar()));
    h().frames(10);
    scene().DrawGameStage(m_g);
    scene().DrawGameStageBGModel(m_g);
    scene().DrawGameStageCharacter(m_g);
    // Both states are turned on by hand, so the checks below show that the effect layer itself
    // turns them off.
    qelc::QelcDevice::GL::setServerState(GL_FOG, true);
    qelc::QelcDevice::GL::setServerState(GL_DEPTH_TEST, true);
    scene().DrawGameStageEffect(m_g);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(m_g.m_effectFlip);
}
