#pragma once
// The gtest fixture of the play tests: a booted harness per test.
#include <gtest/gtest.h>

#include "tests/play/PlayHarness.h"
#include "tests/support/TestGlContext.h"

namespace play_test {

// A booted harness per test (skipped without a GL context).
class PlayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        vesk_test::TestGlContext* gl = glContext();
        VESK_REQUIRE_GL(gl);
        m_h = std::make_unique<PlayHarness>(prestage());
        ASSERT_TRUE(m_h->booted());
        // Avatar 1: gauge maximum 100, start 30, clear border 70, gain 100, no skills in use.
        PlayerParam& p = m_h->app().GetMasterData().m_players[1];
        p.m_stat[0] = 100;
        p.m_stat[1] = 30;
        p.m_stat[2] = 70;
        p.m_stat[3] = 100;
        for (PlayerVersionStep& s : p.m_step) s.m_skillKind = 0;
        // No avatar in the way of the other layers' pixels; the avatar's tests give it one.
        p.m_kind = 0;
    }
    virtual std::vector<std::pair<std::string, std::vector<unsigned char>>> prestage() { return {}; }
    // The context the harness boots on (contexts share no textures, so pixel tests of the
    // whole logical view pick TestGlContext::sharedView()).
    virtual vesk_test::TestGlContext* glContext() { return vesk_test::TestGlContext::shared(); }
    PlayHarness& h() { return *m_h; }
    GameScene& scene() { return m_h->scene(); }
    // The chart as stage 0, difficulty 1, selected and started.
    void load(const vesk::content::ChartDesc& c) {
        h().writeStage(c);
        h().select(0, 1);
        ASSERT_TRUE(h().startPlay());
    }
    // Frames of play until the coming judge time reaches ms.
    void frameTo(int ms) {
        while (scene().state() == kGameStage && h().nextJudgeTime() < ms) h().frame();
    }

    std::unique_ptr<PlayHarness> m_h;
};

// Taps every 500 ms from 1 s on.
vesk::content::ChartDesc tapChart(int count, float endTime = 12.0f);

}  // namespace play_test
