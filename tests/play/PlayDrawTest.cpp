/*
 * Checks what the play scene draws, through two records: the effects newly added to the effect
 * manager's active list, and the text and rectangles caught by a draw log. A test loads a small
 * chart, may queue touches, runs frames to a chosen time, then calls a draw method and inspects
 * the outcome. started() compares the active list before and after the call, which leaves out
 * effects that the frames themselves started. Draw logs are locals, so they are detached from the
 * graphics object once the drawing is done.
 */
#include <GLES/gl.h>

#include <cmath>
#include <vector>

#include "app/EventInfo.h"
#include "app/MenuOutsideData.h"
#include "engine/framework/QelEffectManager.h"
#include "engine/framework/QelGraphics3D.h"
#include "game/VeskDrawRules.h"
#include "tests/play/PlayTest.h"
#include "tests/support/DrawLogRecorder.h"

using namespace play_test;
using vesk::content::ChartDesc;

namespace {

// Taps every 500 ms from 1 s, each appearing two beats before its time.
ChartDesc leadChart(int count) {
    ChartDesc c = tapChart(count, 8.0f);
    for (VeskMarkData& m : c.marks) {
        m.appearLead = 2.0f;
        // Bytes run red, green, blue, alpha: red 255, green 128, blue 0, alpha 255. The differing
        // values let a test notice swapped channels.
        m.colour = 0xFF8000FFu;
    }
    return c;
}

class PlayDraw : public PlayTest {
  protected:
    // The effects that one call started, in the order it started them.
    template <class F>
    std::vector<EffectData*> started(F&& draw) {
        // Compares by address, so an effect that the call frees and starts again in the same slot
        // would count as old. The returned pointers belong to the manager and are good only until
        // it reuses or resets them.
        QelEffectManager& m = h().app().GetEffectManager();
        std::vector<EffectData*> before;
        for (EffectData* e = m.GetActiveHead(); e != nullptr; e = e->m_next) before.push_back(e);
        draw();
        std::vector<EffectData*> out;
        for (EffectData* e = m.GetActiveHead(); e != nullptr; e = e->m_next)
            if (std::find(before.begin(), before.end(), e) == before.end()) out.push_back(e);
        return out;
    }
    std::vector<EffectData*> marksDrawn() {
        return started([&] { scene().DrawGameStageCharacter(m_g); });
    }
    static bool near(const vector3& a, const vector3& b) {
        return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f && std::fabs(a.z - b.z) < 1e-3f;
    }
    // Clears the active list, so effects drawn by one test are not left running afterwards.
    void TearDown() override { h().app().GetEffectManager().ResetWork(); }

    QelGraphics3D m_g;
};

}  // namespace

TEST_F(PlayDraw, AnApproachingMarkIsASpriteOnItsRoutePositionWithItsApproachAlpha) {
    load(leadChart(4));
    frameTo(600);
    const VeskMarkData& m = scene().chart().m_main.marks[0];
    // Read before drawing, so that the expected alpha is worked out for the same moment the sprite
    // is drawn at.
    const float t = static_cast<float>(scene().displayTimeForDraw());
    const std::vector<EffectData*> e = marksDrawn();
    ASSERT_FALSE(e.empty());
    const EffectData* sprite = e.front();
    EXPECT_EQ(sprite->m_bank, 1);
    EXPECT_EQ(sprite->m_drawGroup, 1);
    EXPECT_TRUE(sprite->m_flags & EffectData::kOneShot);
    EXPECT_TRUE(near(sprite->m_position, m.routePosition));
    EXPECT_FLOAT_EQ(sprite->m_scale.x, 0.025f);
    const float alpha = VeskDrawRules::calcMarkerAlpha(t, m.appearTime, m.disappearTime, m.beat);
    // The next check compares against this value; at zero, an invisible sprite would pass it as
    // well.
    ASSERT_GT(alpha, 0.0f);
    EXPECT_NEAR(sprite->m_color.a, alpha, 1e-4f);
    EXPECT_FLOAT_EQ(sprite->m_color.r, 1.0f);
    EXPECT_NEAR(sprite->m_color.g, 128.0f / 255.0f, 1e-4f);
    EXPECT_FLOAT_EQ(sprite->m_color.b, 0.0f);
    // Of the four taps (at 1000-2500 ms, appearing a second early) only the first two are drawn at 600 ms.
    ASSERT_EQ(e.size(), 2u);
    EXPECT_TRUE(near(e[1]->m_position, scene().chart().m_main.marks[1].routePosition));
}

TEST_F(PlayDraw, AHitTurnsIntoTheHitEffectAndAMissIntoTheMissEffectAndMessage) {
    load(leadChart(2));
    h().queue(gesturesFor(scene().chart(), 0, 0, 0));
    frameTo(1100);
    ASSERT_GE(rankOf(scene().infos()[0].rank), 2u);
    std::vector<EffectData*> e = marksDrawn();
    // The group tells the effects of bank 1 apart: an approaching mark is in group 1, the hit
    // effect in group 2.
    auto find = [&](int bank, int group) {
        for (EffectData* x : e)
            if (x->m_bank == bank && x->m_drawGroup == group) return x;
        // A lambda with two returns must deduce one type, so the null has to be cast to match x.
        return static_cast<EffectData*>(nullptr);
    };
    EffectData* hit = find(1, 2);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(near(hit->m_position, scene().chart().m_main.marks[0].routePosition));
    EXPECT_TRUE(near(hit->m_direction, scene().infos()[0].hitDirection));

    frameTo(1800);  // the second tap passes untouched
    ASSERT_EQ(rankOf(scene().infos()[1].rank), 1u);
    e = marksDrawn();
    bool miss = false;
    bool message = false;
    for (EffectData* x : e) {
        // The miss effect shares bank and group with approaching marks, so the position is what
        // ties it to the second tap. The message comes from bank 0 and is known by its scale.
        if (x->m_bank == 1 && x->m_drawGroup == 1 &&
            near(x->m_position, scene().chart().m_main.marks[1].routePosition))
            miss = true;
        if (x->m_bank == 0 && x->m_drawGroup == 1) {
            message = true;
            EXPECT_FLOAT_EQ(x->m_scale.x, 0.04f);
        }
    }
    EXPECT_TRUE(miss);
    EXPECT_TRUE(message);
}

TEST_F(PlayDraw, ADenseFrameRunsThePoolDryWithoutHarm) {
    ChartDesc c = stageChart(8.0f);
    // Taps at 2000 to 2599 ms with a lead of four beats, 2000 ms, appear between 0 and 599 ms. At
    // 1500 ms all 600 are in view at once and ask for more effects than the pool can give.
    for (int i = 0; i < 600; ++i) {
        c.marks.push_back(mark(2000 + i, kMarkTap));
        c.marks.back().appearLead = 4.0f;
    }
    load(c);
    frameTo(1500);
    marksDrawn();
    QelEffectManager& m = h().app().GetEffectManager();
    // Every slot is in use and the free list is empty: the marks beyond that go without a sprite
    // instead of breaking the lists.
    EXPECT_EQ(m.GetActiveCount(), m.GetPoolSize());
    EXPECT_EQ(m.GetFreeHead(), nullptr);
}

TEST_F(PlayDraw, TheHudShowsScoreExitAndTheGaugeFill) {
    load(leadChart(2));
    frameTo(500);
    vesk_test::DrawLogRecorder log;
    m_g.SetDrawLog(&log);
    scene().DrawGameStageMenu(m_g);
    m_g.SetDrawLog(nullptr);
    bool score = false;
    bool exitLabel = false;
    // The flags matter as much as the checks inside the loop, which would pass unnoticed if
    // nothing had been logged.
    for (const auto& s : log.of(QelDrawEvent::kUVString)) {
        if (s.text == "000000000") {
            score = true;
            // The nine digits start 108 px left of the 320 px edge, at x = 212.
            EXPECT_EQ(s.event.x, 320 - 108);
            EXPECT_EQ(s.event.y, 8);
        }
        if (s.text == "EXIT") exitLabel = true;
    }
    EXPECT_TRUE(score);
    EXPECT_TRUE(exitLabel);
    const VeskGliskGauge& gauge = scene().judge().m_gauge;
    bool fill = false;
    for (const auto& r : log.of(QelDrawEvent::kFillRect)) {
        // Only the gauge fill is expected to use a gradient; plain rectangles are passed over.
        if (!r.event.gradient) continue;
        fill = true;
        EXPECT_EQ(r.event.x, 58);
        // The fill stops at the border and is 1.5 px wide per point, cut to whole pixels. With 40
        // displayed and a border of 70 it would be 60 px.
        EXPECT_EQ(r.event.w, static_cast<int>(std::min(gauge.m_displayed, gauge.m_border) * 1.5f));
        EXPECT_EQ(r.event.colours[0], 0x1D2088FFu);
        EXPECT_EQ(r.event.colours[1], 0x0000FFFFu);
    }
    EXPECT_TRUE(fill);
}

TEST_F(PlayDraw, TheLatestHitShowsItsRankLabelAndTheOlderOneBesideIt) {
    load(leadChart(4));
    h().queue(gesturesFor(scene().chart(), 0, 0, 0));
    h().queue(gesturesFor(scene().chart(), 1, 0, 2));
    // The second tap is at 1500 ms, so 60 ms later its label is fresh and the first one is still
    // on screen.
    frameTo(1560);
    ASSERT_GE(rankOf(scene().infos()[1].rank), 2u);
    const std::vector<EffectData*> e = started([&] { scene().DrawGameStageMenu(m_g); });
    std::vector<EffectData*> labels;
    for (EffectData* x : e)
        if (x->m_position.y == 92.0f) labels.push_back(x);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_FLOAT_EQ(labels[0]->m_direction.y, 44.0f);  // the older record first, raised, half alpha
    EXPECT_FLOAT_EQ(labels[0]->m_color.a, 0.5f);
    EXPECT_FLOAT_EQ(labels[1]->m_direction.y, 32.0f);
    EXPECT_FLOAT_EQ(labels[1]->m_color.a, 1.0f);
}

TEST_F(PlayDraw, APlayFramePaintsWithoutGlErrors) {
    load(leadChart(4));
    frameTo(900);
    // GL keeps an error flag until it is read and may hold several, so the loop drains them all;
    // what is found after Paint then belongs to Paint.
    while (glGetError() != GL_NO_ERROR) {
    }
    EXPECT_TRUE(scene().Paint(m_g));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(PlayDraw, TheExitDialogOffersRetryOnlyOutsideReplaysAndEventStages) {
    load(leadChart(2));
    auto labels = [&] {
        vesk_test::DrawLogRecorder log;
        m_g.SetDrawLog(&log);
        while (glGetError() != GL_NO_ERROR) {
        }
        EXPECT_TRUE(scene().Paint(m_g));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        m_g.SetDrawLog(nullptr);
        std::string out;
        // Joins all the strings in drawing order, so the comparison also fails on extra text, such
        // as a score drawn over the dialog.
        for (const auto& s : log.of(QelDrawEvent::kUVString)) out += s.text + " ";
        return out;
    };
    scene().StartExitScene();
    EXPECT_EQ(labels(), "EXIT NO YES RETRY ");
    MenuOutsideData* hand = GetMenuOutsideData();
    SmartPtr<EventInfo> event(new EventInfo);
    event->m_eventId = 3;
    event->m_valid = 1;
    // The event is set while the dialog is already open, and play is not restarted: the choice of
    // buttons is made at paint time.
    hand->m_event = event;
    EXPECT_EQ(labels(), "EXIT NO YES ");
    // Takes the event out of the shared hand-over data again, so it cannot change a later test.
    hand->m_event = SmartPtr<EventInfo>();
}

TEST_F(PlayDraw, TheClearAndResultScreensPaintWithoutGlErrors) {
    load(leadChart(2));
    for (int s : {kGameStageClear, kGameStageFailed, kGameResultScene}) {
        if (s == kGameStageClear) scene().StartStageClear();
        if (s == kGameStageFailed) scene().StartStageFailed();
        if (s == kGameResultScene) scene().StartResultScene();
        h().frames(3);
        vesk_test::DrawLogRecorder log;
        m_g.SetDrawLog(&log);
        while (glGetError() != GL_NO_ERROR) {
        }
        // Wrapping Paint in started() yields the effects of this paint alone, without those the
        // three frames before it may have begun.
        const std::vector<EffectData*> e = started([&] { EXPECT_TRUE(scene().Paint(m_g)); });
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << s;
        m_g.SetDrawLog(nullptr);
        if (s == kGameResultScene) {
            bool title = false;
            for (const auto& x : log.of(QelDrawEvent::kUVString)) title = title || x.text == "RESULT";
            EXPECT_TRUE(title);
        } else {
            // The clear (36) or failed (37) effect at the screen centre.
            ASSERT_FALSE(e.empty()) << s;
            EXPECT_FLOAT_EQ(e.front()->m_position.x, 160.0f);
            EXPECT_FLOAT_EQ(e.front()->m_position.y, 240.0f);
        }
    }
}

TEST_F(PlayDraw, LongMarksDrawTheirBodyAndEndSpriteUntilJudged) {
    ChartDesc c = stageChart(8.0f);
    const int kinds[] = {kMarkHold, kMarkScratch, kMarkSlideHold, kMarkDualHold};
    for (int i = 0; i < 4; ++i) {
        // Starts at 1000, 2500, 4000 and 5500 ms, each lasting 1000 ms, so one mark is over 500 ms
        // before the next begins.
        c.marks.push_back(mark(1000 + 1500 * i, kinds[i], 2.0f));
        c.marks.back().appearLead = 2.0f;
        c.marks.back().colour = 0xFFFFFFFFu;
    }
    load(c);
    for (int i = 0; i < 4; ++i) {
        const VeskMarkData& m = scene().chart().m_main.marks[static_cast<size_t>(i)];
        // 200 ms before its start a mark is in view, having appeared 1000 ms ahead, but cannot be
        // finished yet.
        frameTo(m.time - 200);
        // The end sprite belongs where the route will be at the mark's end time, not at the mark's
        // own position.
        const vector3 end = scene().chart().GetWayPosition(m.longEndTime);
        while (glGetError() != GL_NO_ERROR) {
        }
        const std::vector<EffectData*> e = marksDrawn();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << m.kind;
        bool endSprite = false;
        for (const EffectData* x : e) endSprite = endSprite || near(x->m_position, end);
        EXPECT_TRUE(endSprite) << m.kind;
    }
}
