/*
 * Drives pause requests through a game stub and checks the packed word that holds the result. Bit
 * 31 says whether the game is paused, the count starting at bit 16 belongs to the system and the
 * low count to the user. The game stays paused while either count is above zero, and the pause
 * action runs only when that state changes. The stub records those actions as a string, so
 * missing, repeated or misordered calls show up in one comparison.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/host/IGameBase.h"

namespace {

// Only the pause word is under test; the game operations do nothing.
class PauseRecorder : public IGameBase {
  public:
    bool onCreateResource() override { return true; }
    void onDestroyResource() override {}
    void onSurfaceCreated() override {}
    void onInitialize() override {}
    int onFrameMove(long) override { return 0; }
    bool onFrameDraw() override { return true; }
    bool onTouchEvent(float, float, int, int) override { return true; }
    void onLostDevice() override {}
    void onRestoreDevice() override {}
    void onReceiveActionHeadsetPlug(bool) override {}
    void onPauseAction__(bool paused) override { actions += paused ? '+' : '-'; }
    std::string actions;
};

// 'S'/'s' system pause on/off, 'U'/'u' user pause on/off.
void play(PauseRecorder& g, const std::string& script) {
    for (char c : script) {
        switch (c) {
            case 'S':
                g.onSystemPause(true);
                break;
            case 's':
                g.onSystemPause(false);
                break;
            case 'U':
                g.onPause(true);
                break;
            case 'u':
                g.onPause(false);
                break;
            default:
                // FAIL returns from this function, so the rest of the script is not played.
                FAIL() << "bad script letter " << c;
        }
    }
}

TEST(PauseWord, ScriptsOfPauseRequests) {
    struct Case {
        const char* script;
        uint32_t word;
        const char* actions;  // onPauseAction__ calls in order
    };
    // In "USs" the system pause arrives while the user's is active, so no second action runs. Its
    // resume clears only the system count, which leaves 0x80000001 and a single "+".
    const Case cases[] = {
        {"", 0u, ""},
        {"S", 0x80010000u, "+"},
        {"SSs", 0u, "+-"},  // a system resume clears the whole system count
        {"UUu", 0x80000001u, "+"},
        {"UUuu", 0u, "+-"},
        {"u", 0u, ""},  // the user count does not go below zero
        {"USs", 0x80000001u, "+"},
        {"SUs", 0x80000001u, "+"},
        {"SUsu", 0u, "+-"},
        {"sss", 0u, ""},
    };
    for (const Case& c : cases) {
        PauseRecorder g;
        play(g, c.script);
        EXPECT_EQ(g.getPauseWord(), c.word) << c.script;
        EXPECT_EQ(g.actions, c.actions) << c.script;
    }
}

TEST(PauseWord, CountsSaturateAt255) {
    PauseRecorder g;
    play(g, std::string(300, 'S') + std::string(300, 'U'));
    EXPECT_EQ(g.getSystemPauseCount(), 255);
    EXPECT_EQ(g.getUserPauseCount(), 255);
    EXPECT_EQ(g.actions, "+");
    g.setPause__(-1000, -1000);
    EXPECT_EQ(g.getPauseWord(), 0u);
    EXPECT_EQ(g.actions, "+-");
    // The first argument goes to the user count and the second to the system count, each held
    // within 0 to 255: 2 lands in the low bits and the huge value becomes 0xFF at bit 16.
    g.setPause__(2, 0x7fffffff);
    EXPECT_EQ(g.getPauseWord(), 0x80FF0002u);
}

TEST(PauseWord, DirectPauseActionOnlyMovesTheFlag) {
    PauseRecorder g;
    // The flag is set while both counts stay 0, a state that pause requests alone do not produce.
    g.onPauseAction(true);
    EXPECT_EQ(g.getPauseWord(), 0x80000000u);
    g.onPauseAction(false);
    EXPECT_EQ(g.getPauseWord(), 0u);
    EXPECT_EQ(g.actions, "+-");
}

}  // namespace
