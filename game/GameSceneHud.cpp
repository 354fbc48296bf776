// The play HUD over the 3D view: EXIT, score, follow counter, glisk gauge,
// fever, chain, rank labels, help texts, tutorial hints, start and end
// effects and the fades. Effects here are one-shots of the common bank in
// draw group 0, painted by the application object after the scene.
#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/MenuOutsideData.h"
#include "app/VeskAppMain.h"
#include "engine/framework/QelEffectManager.h"
#include "engine/framework/QelFont.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/host/veskViewController.h"
#include "game/GameScene.h"
#include "game/VeskDrawRules.h"
#include "qelc/QelcDevice.h"

namespace {

constexpr float kPi = 3.14159265f;

// Indexed by the label number that drawHudHints picks, so the order here must agree with the
// numbers set there. Entry 0 stands for no hint and is not drawn.
const char* const kHintLabels[] = {"",      "TAP",  "FLICK",    "HOLD",      "SCRATCH",   "BEAT",
                                   "SLIDE", "HOLD", "DUAL TAP", "DUAL HOLD", "DUAL FLICK"};

}  // namespace

// A function-local static, so it outlives the scene object and is shared by whatever scene draws
// next. drawHudEndEffects sets it back to 0 while no end effect is due. A negative value would
// count up to 0 before the effect shows.
int& GameScene::endEffectCounter() {
    static int counter = 0;
    return counter;
}

// Sets the orthographic projection in matrix mode 1 and goes back to mode 0, so later translations
// and scalings do not land on the projection. Bottom is the height and top is 0, which puts the
// origin at the upper left with y growing downward.
void GameScene::begin2D(QelGraphics3D& g) {
    g.SetMatrixMode(1);
    g.LoadIdentiry();
    g.Ortho(0.0f, static_cast<float>(logicalWidth()), static_cast<float>(logicalHeight()), 0.0f, 0.0f,
            1000.0f);
    g.SetMatrixMode(0);
    g.LoadIdentiry();
    g.m_color = 0xFFFFFFFFu;
}

void GameScene::DrawMenuTop(QelGraphics3D& g, const char* text) {
    const int w = logicalWidth();
    g.DrawUVDataString(m_app.GetUVList(0), 2, text, w / 2, 18, -1, 18);
    g.DrawLine(4, 32, w - 8, 32);
}

// Meant to be called again at each draw: the one-shot is started anew with the frame the caller
// worked out, so no HUD effect has to be remembered between draws. If no effect can be had, the
// draw is skipped.
void GameScene::playHudEffect(int effect, int frame, float x, float y, const vector3& direction, float alpha,
                              bool flip) {
    EffectData* e = m_app.GetEffectManager().Play(0, effect, EffectData::kOneShot, 0, 0, 0);
    if (e == nullptr) return;
    e->m_position = vector3(x, y, 0.0f);
    e->m_frame = frame;
    e->m_direction = direction;
    e->m_color.a = alpha;
    e->m_mirror = flip;
}

// Draws at 1.5 pixels per gauge unit. With a border of 80 and a maximum of 100, the first box is
// 120 wide and the full outline 150.
void GameScene::drawHudGauge(QelGraphics3D& g) {
    const VeskGliskGauge& gauge = m_judge.m_gauge;
    const float border = gauge.m_border;
    const float v = gauge.m_displayed;
    const int b = static_cast<int>(border * 1.5f);
    const int m = static_cast<int>(gauge.m_maximum * 1.5f);
    UVList& font = m_app.GetUVList(0);
    g.DrawUVDataString(font, 0, "GLISK", 4, 36, -1, 17);
    g.m_color = 0xFFFFFFFFu;
    g.DrawRect(58, 34, b, 6);
    if (v >= border) {
        // Above the border the extra part switches colour every two counts, because bit 1 of the
        // counter is tested. A value of 90 over a border of 80 adds a blinking piece 15 wide.
        g.m_color = (static_cast<int>(getGameCount(2)) & 2) == 0 ? 0xFFFFFFFFu : 0x0000FFFFu;
        g.FillRect(58 + b, 34, static_cast<int>(std::max(v - border, 0.0f) * 1.5f), 6);
        g.m_color = 0xFFFFFFFFu;
    }
    // Capped at the border, since the part above it has its own bar.
    const int fill = static_cast<int>(std::min(v, border) * 1.5f);
    g.FillRect(58, 34, fill, 6, static_cast<int>(0x1D2088FFu), static_cast<int>(0x0000FFFFu),
               static_cast<int>(0x1D2088FFu), static_cast<int>(0x0000FFFFu));
    g.DrawRect(58, 34, m, 6);
    // Centred between border and maximum: with widths of 120 and 150 the x is 58 + 120 + 15 = 193.
    g.DrawUVData(font, 220,
                 static_cast<int>(58.0f + static_cast<float>(b) + static_cast<float>(m - b) * 0.5f), 37, 18,
                 255);
}

void GameScene::drawHudChain(QelGraphics3D& g) {
    const float t = static_cast<float>(m_displayTime);
    const VeskDrawRules::ChainShown c =
        VeskDrawRules::chainShown(m_judge.m_chain, m_judge.m_shownChain,
                                  t - static_cast<float>(m_judge.m_shownChainTime), kVeskFrameMs);
    if (!c.show) return;
    const float x = m_player.mirror ? 100.0f : static_cast<float>(logicalWidth() - 80);
    char text[16];
    std::snprintf(text, sizeof text, "%d", c.value);
    UVList& font = m_app.GetUVList(0);
    g.PushMatrix();
    g.Translate(x, 70.0f, 0.0f);
    // Scaling after the translation makes the text grow around its own point at (x, 70) instead of
    // around the screen corner.
    g.Scale(c.scale, c.scale, 1.0f, 1.0f);
    g.DrawUVDataString(font, 5, text, 0, -12, -1, 12);
    g.DrawUVDataString(font, 2, "CHAIN", 0, -3, -1, 9);
    g.PopMatrix();
}

void GameScene::drawHudRankLabels() {
    const float t = static_cast<float>(m_displayTime);
    const float x = m_player.mirror ? 148.0f : static_cast<float>(logicalWidth());
    QelEffectManager& em = m_app.GetEffectManager();
    // Two records are kept. The slot at m_nextHitRecord is played first, at half alpha and with 12
    // more in the direction's y; the other slot follows at full alpha.
    for (int n = 1; n >= 0; --n) {
        const VeskHitRecord& r =
            m_judge.m_hitRecords[n == 1 ? m_judge.m_nextHitRecord : 1 - m_judge.m_nextHitRecord];
        const int rank = static_cast<int>(rankOf(static_cast<unsigned>(r.rank)));
        if (rank <= 1) continue;
        const int level = std::min(2, std::max(0, r.fever));
        // Each fever level has its own row of effects: rank 4 gives 10, 14 or 88 for levels 0, 1
        // and 2. Item type 8 replaces the rank effect with 90 to 92, chosen by level alone.
        int effect = level == 0 ? rank + 6 : level == 1 ? rank + 10 : rank + 84;
        if (m_player.itemType == 8) effect = 90 + level;
        const float start = static_cast<float>(r.judgeTime);
        const int frames = em.CalcPlayFrame(0, effect);
        // A record shows while its effect's play length lasts, counted from the time of judgement.
        // A negative length means there is nothing to play.
        if (frames < 0 || t < start || t > start + static_cast<float>(frames) * kVeskFrameMs) continue;
        playHudEffect(effect, static_cast<int>((t - start) / kVeskFrameMs), x, 92.0f,
                      vector3(0.0f, static_cast<float>(12 * n + 32), 0.0f), n == 1 ? 0.5f : 1.0f);
    }
}

// Walks the marks in time order and lets a later match replace an earlier one, so one hint remains
// at the end. Nothing is drawn before the loop is over.
void GameScene::drawHudHints(QelGraphics3D& g) {
    if (m_micPlay) return;
    std::vector<MarkInfo>& infos = m_judge.infos();
    // Hints start at the first mark; marks whose window is over fall out as the play moves on.
    if (infos.empty()) return;
    const float t = static_cast<float>(m_displayTime);
    const int frame = static_cast<int>(getGameCount(2));
    const int beatFrames = static_cast<int>(m_beat / kVeskFrameMs);
    QelEffectManager& em = m_app.GetEffectManager();
    const bool mirror = m_player.mirror;
    int effect = -1;
    int label = 0;
    int effectFrame = 0;
    vector3 dir;
    vector3 dir2;
    // Same angle convention as the screen directions of the marks: y is negated, so 90 points up.
    // Mirror play flips x after that.
    auto flickDir = [&](float angleDeg, float length) {
        const float a = angleDeg * kPi / 180.0f;
        vector3 d(length * std::cos(a), -length * std::sin(a), 0.0f);
        if (mirror) d.x = -d.x;
        return d;
    };
    for (const MarkInfo& info : infos) {
        const VeskMarkData& m = *info.mark;
        // Stops at the first mark more than a beat and a frame ahead. This relies on the marks
        // being in time order.
        if (frame < m.middleFrame - beatFrames - 1) break;
        const int kind = m_judge.getMarkerHitType(&m);
        const bool practised = m_app.GetProgress().GetMarkTapGreatCount(kind) > 9;
        // Ad-lib marks get no hint. Others get one if the player's hints are on or the kind has
        // fewer than 10 recorded greats. The merry-go-round kind passes here regardless and is
        // tested further down against the count for taps.
        if (m.arrange == 0 && (m_player.hints || !practised || m.kind == kMarkMerryGoRound)) {
            // Clamped, so the hint stands on its first frame during the beat before the mark. With
            // a middleFrame of 300, frame 280 gives 0 and frame 300 gives 1.
            const int elapsed = std::max(0, frame + 1 - m.middleFrame);
            const bool beforeEnd = t < m.longEndTime;
            switch (kind) {
                case kMarkTap:
                case kMarkDualTap:
                    if (elapsed < em.CalcPlayFrame(0, 50)) {
                        effect = 50;
                        label = kind == kMarkTap ? 1 : 8;
                        effectFrame = elapsed;
                        dir = vector3();
                    }
                    break;
                case kMarkFlick:
                case kMarkDualFlick:
                    if (elapsed < em.CalcPlayFrame(0, 51)) {
                        effect = 51;
                        effectFrame = elapsed;
                        dir = flickDir(m.screenAngle, 100.0f);
                        if (m.paired != nullptr && m.paired->kind == kMarkFlick) {
                            dir2 = flickDir(m.paired->screenAngle, 100.0f);
                            // Puts the direction with the smaller x into dir, because dir is drawn
                            // with the flipped hand and dir2 with the plain one.
                            if (dir2.x < dir.x) std::swap(dir, dir2);
                            label = 10;
                        } else {
                            label = 2;
                        }
                    }
                    break;
                case kMarkHold:
                case kMarkDualHold:
                    if (beforeEnd) {
                        effect = 52;
                        label = kind == kMarkHold ? 3 : 9;
                        effectFrame = elapsed;
                        dir = vector3();
                    }
                    break;
                case kMarkScratch:
                    if (beforeEnd) {
                        effect = 53;
                        label = 4;
                        effectFrame = elapsed;
                        dir = vector3(100.0f, 0.0f, 0.0f);
                    }
                    break;
                case kMarkBeat:
                    if (beforeEnd) {
                        effect = 54;
                        label = 5;
                        effectFrame = elapsed;
                        dir = vector3();
                    }
                    break;
                case kMarkMerryGoRound:
                    if (!m_player.hints && m_app.GetProgress().GetMarkTapGreatCount(kMarkTap) > 9) break;
                    for (int j = 0; j < m.subTickCount; ++j) {
                        const int f =
                            static_cast<int>(static_cast<float>(m.middleFrame) +
                                             static_cast<float>(static_cast<int>(
                                                 static_cast<float>(j) * m.subTickInterval * m_beat)) /
                                                 kVeskFrameMs) -
                            1;
                        // Ticks that have not begun or whose effect has run out are passed over.
                        // Of those still running the last one wins, so a new tick restarts the tap
                        // hint.
                        if (f > frame || frame - f >= em.CalcPlayFrame(0, 50)) continue;
                        effect = 50;
                        label = 1;
                        effectFrame = frame - f;
                        dir = vector3();
                    }
                    break;
                case kMarkSlideHold:
                    // The swipe is shown for the length of its effect; after that the hold picture
                    // takes over until the long end time.
                    if (elapsed < em.CalcPlayFrame(0, 51)) {
                        effect = 51;
                        label = 6;
                        effectFrame = elapsed;
                        dir = flickDir(m.screenAngle, 50.0f);
                    } else if (beforeEnd) {
                        effect = 52;
                        label = 7;
                        effectFrame = elapsed;
                        dir = flickDir(m.screenAngle, 50.0f);
                    }
                    break;
                default:
                    break;
            }
        }
        // The first mark that the play has not gone past is still considered, then the walk ends.
        if (m.timeFrame >= frame) break;
    }
    if (effect < 0) return;
    const float px = mirror ? static_cast<float>(logicalWidth() - 64) : 64.0f;
    const float py = static_cast<float>(logicalHeight() - 112);
    const int f = std::max(effectFrame, 0);
    switch (label) {
        case 8:
        case 9:
            playHudEffect(effect, f, px - 30.0f, py, dir, 1.0f, true);
            playHudEffect(effect, f, px + 30.0f, py, dir, 1.0f);
            break;
        // The hold after a slide is placed where the swipe ended, so the direction goes into the
        // position and none is handed to the effect.
        case 7:
            playHudEffect(effect, f, px + dir.x, py + dir.y, vector3(), 1.0f);
            break;
        case 10:
            playHudEffect(effect, f, px, py, dir, 1.0f, true);
            playHudEffect(effect, f, px, py, dir2, 1.0f);
            break;
        default:
            playHudEffect(effect, f, px, py, dir, 1.0f);
            break;
    }
    g.DrawUVDataString(m_app.GetUVList(0), 3, kHintLabels[label], static_cast<int>(px + 8.0f),
                       static_cast<int>(py + 72.0f), -1, 18);
}

void GameScene::drawHudEndEffects() {
    int& counter = endEffectCounter();
    const std::vector<MarkInfo>& infos = m_judge.infos();
    const float now = getGameCount(2) * kVeskFrameMs;
    // Finds the first mark later than now. Reaching the end means the time of the last mark has
    // come. The search needs the marks sorted by time.
    auto it = std::upper_bound(infos.begin(), infos.end(), now, [](float v, const MarkInfo& i) {
        return v < static_cast<float>(i.mark->time);
    });
    const bool lastJudged = !infos.empty() && it == infos.end() && infos.back().isEvaluated();
    int effect = -1;
    if (lastJudged) {
        // A play without any miss gets its own effect, and it is asked first. The second flag
        // covers the case where the main marks alone were kept without a miss.
        if (m_judge.m_noMiss)
            effect = 75;
        else if (m_judge.m_mainNoMiss)
            effect = 61;
    }
    if (effect < 0) {
        // Rewinds for the next play, since the counter outlives this one.
        counter = 0;
        return;
    }
    if (counter >= 0 && counter <= m_app.GetEffectManager().CalcPlayFrame(0, effect))
        playHudEffect(effect, counter, static_cast<float>(GameScene::logicalWidth() / 2),
                      static_cast<float>(GameScene::logicalHeight() / 2), vector3(), 1.0f);
    // Counts draws, not play time, and goes on past the effect's length, which keeps the effect
    // from starting over.
    ++counter;
}

// Depth testing is off while the flat HUD is drawn, so it is not hidden by the 3D view's depth
// values, and is switched on again at the end.
void GameScene::DrawGameStageMenu(QelGraphics3D& g) {
    const int w = logicalWidth();
    const int h = logicalHeight();
    const float t = static_cast<float>(m_displayTime);
    qelc::QelcDevice::GL::setServerState(GL_DEPTH_TEST, false);
    begin2D(g);
    UVList& font = m_app.GetUVList(0);

    g.DrawRect(8, 8, 16, 16);
    g.DrawUVDataString(font, 0, "EXIT", 32, 16, -1, 17);
    char text[32];
    g.DrawUVDataString(font, 0, "SCORE", w - 154, 12, -1, 9);
    std::snprintf(text, sizeof text, "%09d", m_judge.m_score);
    g.DrawUVDataString(font, 2, text, w - 108, 8, -1, 9);
    if (m_player.itemType == 1) {
        g.DrawUVDataString(font, 0, "FOLLOW", w - 72, h - 12, -1, 9);
        std::snprintf(text, sizeof text, "%02d", m_judge.m_followCount);
        g.DrawUVDataString(font, 2, text, w - 26, h - 16, -1, 9);
    }
    const MenuOutsideData* hand = GetMenuOutsideData();
    // The gauge is left out when a valid event has an id of 0 or less.
    if (!(hand->m_event && hand->m_event->m_valid != 0 && hand->m_event->m_eventId <= 0)) drawHudGauge(g);

    QelEffectManager& em = m_app.GetEffectManager();
    const int feverStart = m_judge.m_feverStart;
    if (feverStart >= 0 && static_cast<float>(feverStart) <= t &&
        t <= static_cast<float>(feverStart) + static_cast<float>(em.CalcPlayFrame(0, 6)) * kVeskFrameMs) {
        // Level 2 swaps the picture, but how long it shows is still measured by the length of
        // effect 6.
        playHudEffect(m_judge.getFeverLevel(m_judge.m_chain) == 2 ? 89 : 6,
                      static_cast<int>((t - static_cast<float>(feverStart)) / kVeskFrameMs),
                      static_cast<float>(w / 2), static_cast<float>(h / 2), vector3(), 1.0f);
    }
    drawHudChain(g);
    drawHudRankLabels();
    drawHintMessage(g, m_displayTime);
    drawHudHints(g);
    // The start effect begins 60 frames into the play, so start is negative until then.
    const int start = static_cast<int>(t / kVeskFrameMs - 60.0f);
    if (start >= 0 && start <= em.CalcPlayFrame(0, 55))
        playHudEffect(55, start, static_cast<float>(w / 2), static_cast<float>(h / 2), vector3(), 1.0f);
    drawHudEndEffects();
    const float fade =
        VeskDrawRules::playFadeAlpha(getGameCount(2) * kVeskFrameMs / 1000.0f, m_chart.m_endTime);
    if (fade >= 0.0f) {
        // Colours keep alpha in the lowest byte, so the bare number is black with that alpha: a
        // fade of 0.5 gives 127. A negative fade means no fade at all, which is why it is tested
        // first.
        g.m_color = static_cast<uint32_t>(static_cast<int>(fade * 255.0f));
        g.FillRect(0, 0, w, h);
        g.m_color = 0xFFFFFFFFu;
    }
    qelc::QelcDevice::GL::setServerState(GL_DEPTH_TEST, true);
}

void GameScene::drawHintMessage(QelGraphics3D& g, int t) {
    const VeskDrawRules::HintMessage m =
        VeskDrawRules::hintMessage(t, m_totalPlayCount, m_micPlay, m_replay, m_lastScreenTouchTime);
    if (m.id < 0 || !(m.alpha > 0.0f)) return;
    const char* text = m_app.GetSystemMessage(m.id);
    QelFont* font = g.GetFont();
    if (text == nullptr || font == nullptr) return;
    // The font object belongs to the graphics, so its size is put back after the message.
    const int size = font->GetSize();
    font->SetSize(16);
    g.m_color = 0xFFFFFF00u | static_cast<uint32_t>(static_cast<int>(m.alpha * 255.0f));
    const int w = logicalWidth();
    g.DrawStringR(text, w / 2, logicalHeight() - 16, 34, w - 32);
    font->SetSize(size);
    g.m_color = 0xFFFFFFFFu;
}
