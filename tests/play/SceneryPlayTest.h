#pragma once
// A play fixture with a two-tap stage started and a facade of its own, for
// the scenery layers drawn one by one.
#include "engine/framework/QelGraphics3D.h"
#include "tests/play/PlayTest.h"

namespace play_test {

class SceneryPlayTest : public PlayTest {
  protected:
    void SetUp() override {
        PlayTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        h().writeStage(tapChart(2));
        h().select(0, 1);
        ASSERT_TRUE(h().startPlay());
    }
    QelGraphics3D m_g;
};

}  // namespace play_test
