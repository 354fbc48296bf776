// The effects the play frame starts by itself: hold streams, flick sparks and
// route particles, read off the effect manager's active list after each frame.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/framework/QelEffectManager.h"
#include "tests/play/PlayTest.h"

using namespace play_test;
using vesk::content::ChartDesc;

namespace {

constexpr int kStreamId = 5;
// The tests expect the value less 14 as the offset: 17 - 14 = 3.
constexpr int kStreamUv = 17;  // UV offset 3

class PlayEffects : public PlayTest {
  protected:
    QelEffectManager& effects() { return h().app().GetEffectManager(); }
    // Effects the last frame started in group: active, not one-shot, not yet run.
    std::vector<EffectData*> startedIn(int group) {
        std::vector<EffectData*> out;
        for (EffectData* e = effects().GetActiveHead(); e != nullptr; e = e->m_next)
            if (!(e->m_flags & EffectData::kOneShot) && e->m_frame == 0 && e->m_drawGroup == group)
                out.push_back(e);
        return out;
    }
    // Whether e plays bank 1's effect id with the given UV offset.
    bool plays(const EffectData* e, int id, int uvOffset) {
        EffectData want;
        if (!effects().SetupEffect(want, 1, id, 0, 0, 0, uvOffset)) return false;
        return e->m_bank == 1 && e->m_record == want.m_record && e->m_uvList == want.m_uvList;
    }
    static VeskMarkData streaming(VeskMarkData m) {
        m.display6 = kStreamUv;
        m.display7 = kStreamId;
        // Four different bytes, red 0x20 to alpha 0x80, so that a mixed-up channel shows in the
        // colour checks.
        m.colour = 0x20406080u;
        return m;
    }
    static bool finite(const vector3& v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    }
    void TearDown() override { effects().ResetWork(); }
};

struct StreamRow {
    // Used unchanged as the test's name, so it may hold only letters, digits and underscores.
    const char* what;
    int kind;
    int every;     // judge frames
    size_t count;  // effects each time
};

const StreamRow kStreamRows[] = {
    {"Hold", kMarkHold, 4, 1},
    {"DualHold", kMarkDualHold, 4, 1},
    {"Scratch", kMarkScratch, 4, 1},
    {"Beat", kMarkBeat, 3, 2},
};

class PlayHoldStreams : public PlayEffects, public ::testing::WithParamInterface<StreamRow> {};

TEST_P(PlayHoldStreams, AHeldLongMarkStreamsOnItsCadenceUntilItIsJudged) {
    const StreamRow& r = GetParam();
    ChartDesc c = stageChart(4.0f);
    c.marks = {streaming(mark(1000, r.kind, 2.0f))};
    load(c);
    h().queue(gesturesFor(scene().chart(), 0, 0));
    const MarkInfo& info = scene().infos()[0];
    int streams = 0;
    int held = 0;
    while (h().nextJudgeTime() < 3000) {
        h().frame();
        const std::vector<EffectData*> s = startedIn(2);
        const int t = scene().judgeTime();
        // The three conditions for a stream: the mark has been pressed, has no judgement yet, and
        // the judge time is still before its late bound. Outside them the frame must start nothing
        // in group 2.
        const bool holding = info.pressTime >= 0 && !info.isEvaluated() && t < info.mark->lateBound;
        SCOPED_TRACE(t);
        if (!holding) {
            EXPECT_TRUE(s.empty());
            continue;
        }
        ++held;
        // The cadence follows the absolute judge frame, not the time since the press. A Hold
        // streams at frames 64 and 68 and not between; a Beat starts two effects at 63 and 66.
        ASSERT_EQ(s.size(), scene().judgeFrame() % r.every == 0 ? r.count : 0u);
        if (s.empty()) continue;
        ++streams;
        for (const EffectData* e : s) {
            EXPECT_TRUE(plays(e, kStreamId, kStreamUv - 14));
            EXPECT_NEAR(e->m_color.r, 0x20 / 255.0f, 1e-5f);
            EXPECT_NEAR(e->m_color.a, 0x80 / 255.0f, 1e-5f);
            ASSERT_TRUE(finite(e->m_direction));
            if (r.kind == kMarkBeat) {
                // Either side of the route, drifting back along it.
                EXPECT_NEAR(e->m_direction.Length(), 1.0f, 1e-4f);
                EXPECT_LT(e->m_direction.z, 0.0f);
                // The Beat's scale varies by a quarter around 0.025, from 0.01875 up to but not
                // including 0.03125.
                EXPECT_GE(e->m_scale.x, 0.75f * 0.025f);
                EXPECT_LT(e->m_scale.x, 1.25f * 0.025f);
            } else {
                EXPECT_FLOAT_EQ(e->m_scale.x, 0.025f);
                // The route runs along +z: the stream points back along it (a Scratch also sideways).
                EXPECT_NEAR(e->m_direction.z, -4.0f, 1e-3f);
                if (r.kind != kMarkScratch) {
                    EXPECT_NEAR(e->m_direction.x, 0.0f, 1e-3f);
                }
            }
        }
        if (r.kind == kMarkBeat) {
            // A negative product means that one effect is left and the other right of x = 0. Both
            // exist here, since the count was asserted above and empty frames were skipped.
            EXPECT_LT(s[0]->m_position.x * s[1]->m_position.x, 0.0f);
        }
    }
    // Keeps the test from passing on a mark that was never really held. With 60 held frames and
    // one stream in four, at least 14 are asked for, one fewer than the plain quotient.
    EXPECT_GT(held, 40);
    EXPECT_GE(streams, held / r.every - 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PlayHoldStreams, ::testing::ValuesIn(kStreamRows),
                         [](const ::testing::TestParamInfo<StreamRow>& i) {
                             return std::string(i.param.what);
                         });

TEST_F(PlayEffects, AnUnheldOrUnmarkedLongMarkStartsNoStream) {
    ChartDesc c = stageChart(4.0f);
    VeskMarkData noIndex = streaming(mark(2200, kMarkHold, 1.0f));
    // -1 means that the mark has no stream effect, while its other display values stay set.
    noIndex.display7 = -1;
    c.marks = {streaming(mark(1000, kMarkHold, 2.0f)), noIndex};
    load(c);
    // Only the second, which has no effect, is held.
    h().queue(gesturesFor(scene().chart(), 1, 0));
    int total = 0;
    while (h().nextJudgeTime() < 3500) {
        h().frame();
        total += static_cast<int>(startedIn(2).size());
    }
    EXPECT_EQ(total, 0);
    // Shows that the second mark was in fact pressed, so the total of zero comes from its missing
    // effect and not from a missed touch.
    EXPECT_GE(scene().infos()[1].pressTime, 0);
}

TEST_F(PlayEffects, AFlickOfRankTwoOrBetterSparksOnEvenFramesForHalfABeat) {
    ChartDesc c = stageChart(4.0f);
    c.marks = {streaming(mark(1000, kMarkFlick)), streaming(mark(2000, kMarkFlick))};
    load(c);
    // Set after loading, on the scene's own marks, so that the direction of the sparks is known:
    // angle 0 is to the right.
    scene().chart().m_main.marks[0].screenAngle = 0.0f;
    scene().chart().m_main.marks[1].screenAngle = 0.0f;
    // The first is flicked on time, the second missed.
    h().queue(gesturesFor(scene().chart(), 0, 0));
    const MarkInfo& hit = scene().infos()[0];
    int sparks = 0;
    while (h().nextJudgeTime() < 3000) {
        h().frame();
        const std::vector<EffectData*> s = startedIn(2);
        const int frame = scene().judgeFrame();
        // 250 ms are half a beat and about 15 frames, counted in display time from the judged
        // time. Seven or eight of those are even, so the minimum of six at the end leaves some
        // slack.
        const bool window = hit.isEvaluated() && scene().displayTime() < hit.judgeTime + 250;
        SCOPED_TRACE(scene().judgeTime());
        ASSERT_EQ(s.size(), window && frame % 2 == 0 ? 1u : 0u);
        for (const EffectData* e : s) {
            ++sparks;
            EXPECT_TRUE(plays(e, kStreamId, kStreamUv - 14));
            EXPECT_GE(e->m_speed, 0.75f);
            EXPECT_LT(e->m_speed, 1.25f);
            // 90 degrees with a spread of 15 either way.
            EXPECT_GE(e->m_extraRotation, 75.0f);
            EXPECT_LE(e->m_extraRotation, 105.0f);
            // Angle 0: the spark slides right on screen over the quarter beat.
            EXPECT_GE(e->m_extraOffset.x, 0.0f);
            EXPECT_LE(e->m_extraOffset.x, 128.0f);
            EXPECT_NEAR(e->m_extraOffset.y, 0.0f, 1e-3f);
        }
    }
    EXPECT_GE(rankOf(hit.rank), 2u);
    // The second flick was missed. The size check in the loop knows only the first one's window,
    // so any spark from the miss would have failed there.
    EXPECT_EQ(rankOf(scene().infos()[1].rank), 1u);
    EXPECT_GE(sparks, 6);
}

TEST_F(PlayEffects, RouteParticlesComeEveryEighthFrameAndEveryFourthDuringFever) {
    ChartDesc c = tapChart(14, 10.0f);
    c.routeSpeed = 2.0f;
    load(c);
    // All the taps are played, because the fever part of the test needs the hits to bring fever
    // on.
    for (int i = 0; i < 14; ++i) h().queue(gesturesFor(scene().chart(), i, 0, i % 2));
    int calm = 0;
    int fever = 0;
    while (h().nextJudgeTime() < 9000) {
        h().frame();
        const std::vector<EffectData*> s = startedIn(1);
        const int frame = scene().judgeFrame();
        const bool inFever = scene().judge().m_feverStart >= 0;
        SCOPED_TRACE(scene().judgeTime());
        // At frame 16 a particle comes either way; at frame 12 it comes only during fever; at
        // frame 13 never.
        ASSERT_EQ(s.size(), frame % 8 == 0 || (inFever && frame % 4 == 0) ? 1u : 0u);
        if (s.empty()) continue;
        const EffectData* e = s[0];
        // Either of two effects is accepted, both without a UV offset.
        EXPECT_TRUE(plays(e, 0, 0) || plays(e, 1, 0));
        // During fever the particles are one and a half times as large and their direction vector
        // is four times as long.
        EXPECT_FLOAT_EQ(e->m_scale.x, inFever ? 0.0375f : 0.025f);
        EXPECT_NEAR(e->m_direction.Length(), inFever ? 2.0f : 0.5f, 1e-3f);
        ++(inFever ? fever : calm);
    }
    // Both phases must have been seen, or the fever branch of the checks above could go unused
    // without notice.
    EXPECT_GT(calm, 10);
    EXPECT_GT(fever, 10);
}

}  // namespace
