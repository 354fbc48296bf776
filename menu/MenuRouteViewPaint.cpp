// The painters of the stage route view and its change animation between the
// route and the list.
#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/VeskAppMain.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/QelView.h"
#include "engine/host/veskViewController.h"
#include "menu/MenuDraw.h"
#include "menu/MenuPlayNode.h"
#include "menu/MenuRouteGeometry.h"
#include "menu/MenuRouteView.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// Tutorial flag that makes beginPaint hand back grey 0x808080FF instead of white, which darkens
// the node art.
constexpr int kFlagDimmed = 32;
constexpr int kFlagListSeen = 123;
constexpr int kSpriteNew = 120;
constexpr int kSpriteAcBought = 202;
constexpr int kSpriteAcLocked = 203;
constexpr int kMessageLevels = 177;
// Colours are packed as RGBA with the alpha in the low byte, which is why the painters read alpha
// with `& 0xFF`.
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Phase numbers for the switch in stepChange, in playing order: capture the start, fade the texts
// out, retract, swap and regrow, slide, fade in, finish. The way back slides (3) before it
// retracts (1), so the list returns to the route's x before it is taken apart. Phase 2 directly
// follows phase 1 in both rows, because it starts from the emptied track that phase 1 leaves. Both
// rows need seven entries, as nextPhase stops at index 6.
const int kRouteToList[] = {0, 4, 1, 2, 3, 5, 6};
const int kListToRoute[] = {0, 4, 3, 1, 2, 5, 6};

// Truncates first and clamps afterwards, so the painters can pass raw ramps that run past either
// end: 300.0 gives 255 and -40.0 gives 0.
int alphaClamp(float a) {
    return std::max(0, std::min(255, static_cast<int>(a)));
}

// Maps the counter to an angle with a period of 64 ticks: 16 gives pi/2, the peak of the sine, and
// 64 wraps to 0 without a jump.
float pulsePhase(int pulse) {
    return static_cast<float>(pulse & 63) * kPi / 32.0f;
}

void colourPush(QelGraphics3D& g, int r, int gr, int b, int a) {
    g.Color4d(r, gr, b, a);
}

// A node's local frame: the node point, turned to face the camera.
void nodeFrame(QelGraphics3D& g, const vector3& p, float scale) {
    // The tilt of pi/4 fits a camera whose offset from its target has equal y and z parts, as
    // stepChange sets it. If that ratio changes, this angle has to change with it or the sprites
    // look foreshortened.
    g.Translate(p.x, p.y, p.z);
    g.RotateRad(vector3(0.0f, 1.0f, 0.0f), kPi);
    g.RotateRad(vector3(1.0f, 0.0f, 0.0f), kPi / 4.0f);
    if (scale != 1.0f) g.Scale(scale, scale, scale, 1.0f);
}

// Camera height over a walk along the track: 256 at both ends and 768 halfway. With divisor 8,
// scroll 0 gives (3 - 2) * 256 = 256, scroll 4 gives 3 * 256 = 768 and scroll 8 gives 256 again. A
// divisor that is zero, negative or NaN gives the resting height 256 instead of a division.
float heightOf(float scroll, float divisor) {
    if (!(divisor > 0.0f)) return 256.0f;
    return (3.0f - std::fabs(4.0f * scroll / divisor - 2.0f)) * 256.0f;
}

}  // namespace

// Besides drawing, this drives the change animation: paintChange ends with one stepChange, so the
// animation's speed follows the number of painted frames. The scroll bar comes last and therefore
// lies over the flash as well.
void MenuRouteView::Paint(QelGraphics3D& g) {
    if (m_animating) {
        paintChange(g);
    } else if (GetSortKind() != kSortRoute3D) {
        paintList(g);
        if (VeskAppMain* app = VeskAppMain::GetMain()) app->SetTutorialFlag(kFlagListSeen, true);
    } else {
        paintRoute(g);
    }
    paintScrollBar(g);
}

void MenuRouteView::paintScrollBar(QelGraphics3D& g) const {
    const int n = routeCount();
    // The bar shows only while the view is scrolling. The n <= 1 test also keeps the division by n
    // - 1 below from dividing by zero.
    if (m_velocity == 0.0f || m_animating || n <= 1) return;
    const int w = GetScreenWidth();
    const int h = GetScreenHeight();
    const int a = static_cast<int>(w * 0.02f);
    g.m_color = 0xFFFFFF28u;
    g.FillRect(w - a, 85, a, h - 90);
    // Scroll 0 puts the thumb at the bottom and the last node puts it at the top. With h = 480, n
    // = 5 and scroll 2 the way travelled is 390 * 2 / 4 = 195, so the thumb's top is at 480 - 195
    // - 10 = 275.
    const int thumb = h - static_cast<int>((h - 90) * m_scroll / static_cast<float>(n - 1)) - 10;
    g.FillRect(w - a, thumb, a, 10);
}

void MenuRouteView::paintFlash(QelGraphics3D& g) const {
    if (m_flash == 0) return;
    g.m_color = MenuWithAlpha(static_cast<int>(kWhite), std::min(std::max(m_flash, 0), 255));
    g.FillRect(0, 0, GetScreenWidth(), GetScreenHeight());
}

void MenuRouteView::paintBackground(QelGraphics3D& g, const vector3& target) {
    // The sine swings the red between 0 and 127 and the green between 0 and 57, so the crosses
    // fade to black and back once per 64 ticks.
    const float s = std::sin(pulsePhase(m_pulse));
    const int r = static_cast<int>((0.25f + 0.25f * s) * 255.0f);
    const int gr = static_cast<int>((0.1125f + 0.1125f * s) * 255.0f);
    g.m_color = static_cast<uint32_t>(QelGraphics3D::CalcRGBAColor(r, gr, 0, 255));
    const int rows = static_cast<int>(SwitchAspectValue(8, 10, 12));
    // The crosses drift by an eighth of the target's movement, which makes them look far away. The
    // mask keeps the offset within 0 to 63.5, just under the 64 pixel spacing, so the grid wraps
    // without a visible jump, for negative coordinates too. A target.x of 520 gives 130, masked to
    // 2, and so an offset of 1 pixel.
    const float ox = static_cast<float>(static_cast<int>(target.x * 0.25f) & 127) * 0.5f;
    const float oy = static_cast<float>(static_cast<int>(-target.y * 0.25f) & 127) * 0.5f;
    for (int row = 0; row < rows; ++row)
        for (int c = 0; c < 6; ++c) {
            const int x = static_cast<int>(64.0f * c + ox);
            const int y = static_cast<int>(64.0f * row + oy);
            g.FillRect(x - 3, y, 7, 1);
            g.FillRect(x, y - 3, 1, 7);
        }
}

// Draws the track as separate line segments up to m_maxScroll. With `cut` it stops at the current
// scroll instead, which makes the line shrink and grow along with the nodes in phases 1 and 2 of
// the change.
void MenuRouteView::paintRouteLine(QelGraphics3D& g, int xOffset, bool cut) {
    const float s = std::sin(pulsePhase(m_pulse));
    const int colour = MenuWithAlpha(0x00FFFF00, static_cast<int>((0.5f + 0.125f * s) * 255.0f));
    const int points = GetPointCount();
    // Number of whole segments. An empty point array gives -1: the loop then draws nothing, and
    // the count >= 0 test below keeps the partial segment from indexing it.
    const int count = std::min(static_cast<int>(kRoutePointsPerStage * m_maxScroll), points - 1);
    const float dx = static_cast<float>(xOffset);
    g.SetAttr(2);
    // Two vertices per segment, with room for one more segment in case the track ends between two
    // points.
    g.Begin(GL_LINES, 2 * (count + 1));
    auto push = [&](const vector3& p) {
        g.Vertex3f(p.x + dx, p.y, p.z);
        g.drawArray_pushColor(colour);
    };
    for (int i = 0; i < count; ++i) {
        if (cut && static_cast<float>(i) >= m_scroll * kRoutePointsPerStage) break;
        push(m_points[static_cast<size_t>(i)]);
        push(m_points[static_cast<size_t>(i) + 1]);
    }
    // The part of a segment left after the whole ones. If the track ends at point 18.6, count is
    // 18 and f is 0.6, and the last piece runs from point 18 to the interpolated end.
    const float f = kRoutePointsPerStage * m_maxScroll - static_cast<float>(count);
    if (count >= 0 && count + 1 < points && f > 0.0f && !cut) {
        push(m_points[static_cast<size_t>(count)]);
        push(MenuRouteTrackPoint(m_points.data(), points, static_cast<float>(count) + f));
    }
    g.End();
    g.ResetAttr();
}

void MenuRouteView::paintGlow(QelGraphics3D& g, int colour, int alpha) {
    const float s = std::sin(pulsePhase(m_pulse));
    const unsigned c = static_cast<unsigned>(colour);
    // Multiplies two alphas of 0 to 255, so 65025 (255 * 255) brings the product back to one. With
    // both at 255 the centre pulses between 112 and 144.
    const int centreAlpha = static_cast<int>((c & 0xFF) * alpha * (128.0f + 16.0f * s) / 65025.0f);
    g.SetBlendMode(2);
    g.SetAttr(2);
    // 18 vertices are the centre and 17 on the rim. The mask `i & 15` gives the last rim vertex
    // exactly the first one's angle, so the disc closes without a gap. The rim's alpha of 0 makes
    // the glow fade outwards.
    g.Begin(GL_TRIANGLE_FAN, 18);
    g.Vertex3f(0.0f, 0.0f, 0.0f);
    g.drawArray_pushColor(MenuWithAlpha(colour, alphaClamp(static_cast<float>(centreAlpha))));
    for (int i = 0; i <= 16; ++i) {
        const float a = static_cast<float>(i & 15) * kPi / 8.0f;
        g.Vertex3f(80.0f * std::cos(a), 80.0f * std::sin(a), 0.0f);
        g.drawArray_pushColor(MenuWithAlpha(colour, 0));
    }
    g.End();
    g.ResetAttr();
    g.SetBlendMode(1);
}

// Draws the art of the start node, stage 0. It takes no colour from the caller, so the node's
// alpha and the dimmed base colour do not reach it. Before the stage is opened it is drawn at half
// size in a bluish tint.
void MenuRouteView::paintBeginning(QelGraphics3D& g, int) {
    const bool opened = isOpened(0);
    const int tint[3] = {opened ? 128 : 32, opened ? 96 : 64, opened ? 64 : 96};
    g.SetBlendMode(2);
    g.PushMatrix();
    if (!opened) g.Scale(0.5f, 0.5f, 0.5f, 1.0f);
    g.SetAttr(2);
    // One colour for each of the 33 angles of the strips below. Index 32 is the full turn, back at
    // the angle of index 0.
    uint8_t ring[33][3];
    MenuRouteNoiseRing(m_pulse, tint[0], tint[1], tint[2], ring);
    // The noise ring: radii 0, 96, 192 with alphas 255, 128, 0.
    const float radii[3] = {0.0f, 96.0f, 192.0f};
    const int alphas[3] = {255, 128, 0};
    for (int band = 0; band < 2; ++band) {
        g.Begin(GL_TRIANGLE_STRIP, 66);
        for (int i = 0; i <= 32; ++i) {
            const float a = static_cast<float>(i) * kPi / 16.0f;
            for (int side = 0; side < 2; ++side) {
                const float r = radii[band + side];
                g.Vertex3f(r * std::cos(a), r * std::sin(a), 0.0f);
                colourPush(g, ring[i][0], ring[i][1], ring[i][2], alphas[band + side]);
            }
        }
        g.End();
    }
    // Eight shaded bands, bright inside.
    for (int j = 0; j < 8; ++j) {
        int col[2][3];
        for (int side = 0; side < 2; ++side) {
            // The brightness halves with each ring edge: 2040, 1020, 510, 255 and so on, down to 0
            // at edge 8. With a tint of 128, edges 0 to 2 reach 255 (the first two by the clamp),
            // edge 3 gives 127 and edge 4 gives 63. Neighbouring bands compute the same colour for
            // their common edge, so no seam shows.
            const int w = (j + side) >= 8 ? 0 : (2040 >> (j + side));
            for (int ch = 0; ch < 3; ++ch) col[side][ch] = std::min(255, tint[ch] * w / 256);
        }
        g.Begin(GL_TRIANGLE_STRIP, 34);
        for (int i = 0; i <= 16; ++i) {
            const float a = static_cast<float>(i) * kPi / 8.0f;
            for (int side = 0; side < 2; ++side) {
                const float r = 18.0f * (j + side);
                g.Vertex3f(r * std::cos(a), r * std::sin(a), 0.0f);
                colourPush(g, col[side][0], col[side][1], col[side][2], 255);
            }
        }
        g.End();
    }
    // The pulsing white ring.
    const int p = m_pulse & 63;
    // Over 64 ticks the ring widens by about 24 units while its middle edge fades from alpha 15 to
    // 0, as `p ^ 63` equals 63 - p. It is thus invisible when it jumps back to its small radius.
    // The outer two edges stay at alpha 0 to keep the ring soft.
    const float rr[3] = {24.0f + 0.375f * p, 30.0f + 0.375f * p, 36.0f + 0.375f * p};
    const int ra[3] = {0, static_cast<int>((p ^ 63) * 0.25f), 0};
    for (int band = 0; band < 2; ++band) {
        g.Begin(GL_TRIANGLE_STRIP, 66);
        for (int i = 0; i <= 32; ++i) {
            const float a = static_cast<float>(i) * kPi / 16.0f;
            for (int side = 0; side < 2; ++side) {
                g.Vertex3f(rr[band + side] * std::cos(a), rr[band + side] * std::sin(a), 0.0f);
                colourPush(g, 255, 255, 255, ra[band + side]);
            }
        }
        g.End();
    }
    g.ResetAttr();
    g.PopMatrix();
    g.SetBlendMode(1);
}

// Draws one node's art in the local frame that the caller set up with nodeFrame. The alpha byte of
// `colour` also sets the strength of the glow, so both fade together.
void MenuRouteView::paintNodeArt(QelGraphics3D& g, int, int stage, int colour, bool list, bool glow) {
    const StageParam* s = MenuStageParam(stage);
    const StageSaveParam* save = MenuStageSave(stage);
    if (s == nullptr) return;
    const int alpha = static_cast<int>(static_cast<unsigned>(colour) & 0xFF);
    // On for ten counts and off for ten.
    const bool blinkOn = m_blink % 20 < 10;
    const int acSprite = s->isPurchasedAC(save) ? kSpriteAcBought : kSpriteAcLocked;
    const int acY = static_cast<int>(SwitchAspectValue(27, 11, 27));
    if (stage == 0) {
        paintBeginning(g, stage);
        // An unopened start node gets neither the new mark nor the AC mark.
        if (!isOpened(0)) return;
        const int nx = list ? static_cast<int>(SwitchAspectValue(0, -4, 0)) - 20 : -20;
        const int ny = (list ? static_cast<int>(SwitchAspectValue(0, 6, 0)) : 0) +
                       static_cast<int>(SwitchAspectValue(-28, -36, -28));
        if (blinkOn) MenuDrawUVData(g, 0, kSpriteNew, nx, ny, 18, 0, colour);
        if (s->isEnableAC()) MenuDrawUVData(g, 0, acSprite, 45, acY, 18, 0, colour);
        return;
    }
    if (glow) paintGlow(g, MenuWithAlpha(static_cast<int>(kWhite), 255), alpha);
    int uvList = 0;
    int index = 0;
    // In the list, artwork numbers from 0x10000 up are not looked up at all. When there is no
    // picture to draw, the node still gets its glow and its marks.
    if ((!list || s->m_artwork < 0x10000) && MenuGetArtworkUV(s->m_artwork, uvList, index))
        MenuDrawUVData02(g, uvList, index, 0, static_cast<int>(SwitchAspectValue(0, -10, 0)), 18, 0, colour,
                         SwitchAspectValue(1.0f, 0.8f, 1.0f));
    if (s->isEnableNew(save) && blinkOn)
        MenuDrawUVData(g, 0, kSpriteNew, static_cast<int>(SwitchAspectValue(0, 8, 0)) - 20,
                       static_cast<int>(SwitchAspectValue(0, 4, 0) + SwitchAspectValue(-28, -36, -28)), 18, 0,
                       colour);
    if (s->isEnableAC()) MenuDrawUVData(g, 0, acSprite, 45, acY, 18, 0, colour);
}

void MenuRouteView::paintRatingIcon(QelGraphics3D& g, int colour, int x, int y, int rating) {
    const MenuRatingSprites s = MenuRatingIconSprites(rating);
    // A negative main sprite stands for no rating, which is drawn as a dash.
    if (s.main < 0) {
        g.m_color = static_cast<uint32_t>(colour);
        MenuDrawUVMessage(g, "-", 0, x, y, 18);
        return;
    }
    // The badge goes first so that the main icon lies over it where the two overlap.
    if (s.badge >= 0) MenuDrawUVData(g, 0, s.badge, x + 13, y, 18, 0, colour);
    MenuDrawUVData(g, 0, s.main, x, y, 18, 0, colour);
}

void MenuRouteView::paintDifficultyLine(QelGraphics3D& g, int colour, int x, int y, int stage, int anchor) {
    const StageParam* s = MenuStageParam(stage);
    const StageSaveParam* save = MenuStageSave(stage);
    // Stages that are not opened show no levels or ratings. This also guarantees a save record for
    // the loop over the ratings.
    if (s == nullptr || save == nullptr || !isOpened(stage)) return;
    const int n = s->isEnableAC() ? 6 : 3;
    vector2 box;
    // The box must match the columns drawn below: 86 for the label, then 25 per further column, so
    // 136 wide for three levels and 211 for six. CalcAnchorPos turns the anchor into the left and
    // top that everything else is placed from.
    CalcAnchorPos(x, y, 86 + 25 * (n - 1), 32, anchor, box);
    const int left = static_cast<int>(box.x);
    const int top = static_cast<int>(box.y);
    g.m_color = static_cast<uint32_t>(colour);
    MenuDrawUVMessageID(g, kMessageLevels, 0, left, top, 17);
    for (int i = 0; i < n; ++i) {
        // Capped at 99 so that the text stays within two digits and fits its 25 pixel column.
        const std::string level = std::to_string(std::min(s->getModeDifficulty(i), 99));
        g.m_color = static_cast<uint32_t>(colour);
        MenuDrawUVMessage(g, level.c_str(), 1, left + 86 + 25 * i, top - 1, 18);
    }
    const bool acBought = s->isPurchasedAC(save);
    for (int i = 0; i < n; ++i) {
        int rating = save->m_difficulty[i].m_rating;
        // While the AC is not bought, its columns show a dash whatever the save holds for them.
        if (i >= kDifficultyAcEasy && !acBought) rating = kRatingNone;
        int c = colour;
        // A rating on a difficulty that was not cleared is drawn grey but keeps the caller's
        // alpha, so it still fades with the line: 0xFFFFFFC0 becomes 0x808080C0.
        if (rating != kRatingNone && (save->m_difficulty[i].m_flags & kFlagCleared) == 0)
            c = static_cast<int>(0x80808000u | (static_cast<unsigned>(colour) & 0xFFu));
        paintRatingIcon(g, c, left + 86 + 25 * i, top + 12, rating);
    }
}

void MenuRouteView::paintTitleMiddle(QelGraphics3D& g, const char* text, int length, int x, int y) {
    // Titles of 41 or more get a smaller font. The caller passes length 0 for the start node's
    // message, which selects the large one.
    const int size = length < 41 ? 16 : (GetAspectClass() == 1 ? 11 : 12);
    MenuSystemFontScope font(g, size);
    MenuDrawMessage(g, text, x - static_cast<int>(SwitchAspectValue(0, 12, 0)),
                    y - static_cast<int>(SwitchAspectValue(0, 8, 0)), 17);
}

// Draws the texts in screen space at the projected node positions, so it has to run after Scope3D
// has put the 2D matrices back. `scrollRef` is the node the texts are centred on: the live scroll
// normally, the saved one during a change.
void MenuRouteView::paintRouteTexts(QelGraphics3D& g, float fade, float scrollRef) {
    VeskAppMain* app = VeskAppMain::GetMain();
    matrix44 proj;
    matrix44 view;
    vector3 target;
    vector3 eye;
    camera(proj, view, target, eye);
    const int n = routeCount();
    for (int k = 0; k < n; ++k) {
        const int stage = m_display[k].m_stageId;
        const StageParam* s = MenuStageParam(stage);
        if (s == nullptr || (stage == 0 && !isOpened(0))) continue;
        float fx = 0.0f;
        float fy = 0.0f;
        if (!project(proj, view, k, 72.0f, fx, fy)) continue;
        const int x = static_cast<int>(fx);
        const int y = static_cast<int>(fy);
        const float d = std::fabs(scrollRef - static_cast<float>(k));
        // Titles are at full strength up to one node from scrollRef and gone at 1.5 nodes. Artist
        // and levels fade sooner, full up to 0.5 and gone at 0.75: at distance 0.6 they get 768 -
        // 614.4, so alpha 153.
        const int a1 = alphaClamp((768.0f - d * 512.0f) * fade);
        const int a2 = alphaClamp((768.0f - d * 1024.0f) * fade);
        if (a1 > 0) {
            const char* title =
                stage == 0 && app != nullptr ? app->GetSystemMessage(kMessageStartNode) : s->m_title;
            MenuSystemFontScope font(g, stage == 0 || s->m_titleLength < 41 ? 19 : 16);
            g.m_color = static_cast<uint32_t>(MenuWithAlpha(static_cast<int>(kWhite), a1));
            MenuDrawMessage(g, title, x, y - static_cast<int>(SwitchAspectValue(0, 22, 0)), 18);
        }
        if (stage != 0 && a2 > 0) {
            MenuSystemFontScope font(g, 12);
            g.m_color = static_cast<uint32_t>(MenuWithAlpha(static_cast<int>(kWhite), a2));
            MenuDrawMessage(g, s->m_artist, x, y + static_cast<int>(SwitchAspectValue(16, -6, 16)), 18);
            paintDifficultyLine(g, MenuWithAlpha(static_cast<int>(kWhite), a2), x,
                                y + static_cast<int>(SwitchAspectValue(30, 8, 30)), stage, 10);
        }
    }
}

// Unlike paintRouteTexts this draws in the nodes' own frames, so it must be called while Scope3D
// is active.
void MenuRouteView::paintListTexts(QelGraphics3D& g, float fade, float scrollRef) {
    VeskAppMain* app = VeskAppMain::GetMain();
    for (int k = 0; k < kStageMax; ++k) {
        const int stage = m_display[k].m_stageId;
        if (stage < 0) continue;
        const StageParam* s = MenuStageParam(stage);
        const size_t idx = static_cast<size_t>(k) * kRoutePointsPerStage;
        if (s == nullptr || idx >= m_points.size() || (stage == 0 && !isOpened(0))) continue;
        if (std::abs(static_cast<int>(scrollRef - k)) >= 5) continue;
        // Full strength up to 2, 2.5 or 3 nodes away depending on the aspect, and gone one node
        // later. With 768, a row 2.5 nodes away gets 768 - 640 = 128.
        const int a = alphaClamp(
            (SwitchAspectValue(768, 896, 1024) - std::abs(static_cast<int>((scrollRef - k) * 256))) * fade);
        if (a <= 0) continue;
        vector3 p = m_points[idx];
        // The same shift as the art and the line get, so the texts stay beside their nodes while
        // the list slides.
        p.x += m_listOffset;
        g.PushMatrix();
        nodeFrame(g, p, 0.8f);
        g.m_color = static_cast<uint32_t>(MenuWithAlpha(static_cast<int>(kWhite), a));
        if (stage == 0)
            paintTitleMiddle(g, app != nullptr ? app->GetSystemMessage(kMessageStartNode) : "", 0, 48, -20);
        else
            paintTitleMiddle(g, s->m_title, s->m_titleLength, 48, -20);
        if (stage != 0) {
            {
                // The braces end this small font before paintDifficultyLine runs.
                MenuSystemFontScope font(g, 12);
                g.m_color = static_cast<uint32_t>(MenuWithAlpha(static_cast<int>(kWhite), a));
                MenuDrawMessage(g, s->m_artist, 48 - static_cast<int>(SwitchAspectValue(0, 12, 0)),
                                static_cast<int>(SwitchAspectValue(16, 8, 16)) - 20, 17);
            }
            paintDifficultyLine(g, MenuWithAlpha(static_cast<int>(kWhite), a),
                                48 + static_cast<int>(SwitchAspectValue(20, -12, 20)),
                                static_cast<int>(SwitchAspectValue(40, 24, 40)) - 20, stage, 9);
        }
        g.PopMatrix();
    }
}

namespace {

// Projection and modelview for the 3D part; restores the 2D ones on leaving.
class Scope3D {
  public:
    // Matrix mode 1 is the projection and 0 the modelview. The projection is kept as a copy, while
    // the modelview is pushed and multiplied by the view. Mode 0 stays selected, so nodeFrame's
    // transforms act on the modelview. Code inside the scope must pop whatever it pushes, or the
    // destructor pops the wrong matrix.
    Scope3D(QelGraphics3D& g, const matrix44& proj, const matrix44& view) : m_g(g) {
        g.SetMatrixMode(1);
        m_projection = *g.GetMatrix(1);
        g.LoadMatrix(proj);
        g.SetMatrixMode(0);
        g.PushMatrix();
        g.Mul(view);
    }
    // The pop must come first, while mode 0 is still selected. Mode 0 is selected again at the end
    // for the 2D painting that follows.
    ~Scope3D() {
        m_g.PopMatrix();
        m_g.SetMatrixMode(1);
        m_g.LoadMatrix(m_projection);
        m_g.SetMatrixMode(0);
    }
    Scope3D(const Scope3D&) = delete;
    Scope3D& operator=(const Scope3D&) = delete;

  private:
    QelGraphics3D& m_g;
    matrix44 m_projection;
};

}  // namespace

uint32_t MenuRouteView::beginPaint(QelGraphics3D& g, matrix44& projection, matrix44& view) {
    vector3 target;
    // The camera is needed before the background, whose crosses shift with its target. Both are
    // done while the 2D matrices are still in place, ahead of the caller's Scope3D.
    CalcMatrix(projection, view, target);
    paintBackground(g, target);
    VeskAppMain* app = VeskAppMain::GetMain();
    return app != nullptr && app->GetTutorialFlag(kFlagDimmed) ? 0x808080FFu : kWhite;
}

void MenuRouteView::paintRoute(QelGraphics3D& g) {
    matrix44 proj;
    matrix44 view;
    const uint32_t base = beginPaint(g, proj, view);
    {
        Scope3D scope(g, proj, view);
        paintRouteLine(g, 0, false);
        // Runs from the last node to the first, so lower-numbered nodes are painted later than
        // higher ones.
        for (int k = routeCount() - 1; k >= 0; --k) {
            const size_t idx = static_cast<size_t>(k) * kRoutePointsPerStage;
            const int alpha = static_cast<int>(nodeAlpha(k));
            if (alpha <= 0 || idx >= m_points.size() || MenuStageParam(m_display[k].m_stageId) == nullptr)
                continue;
            g.PushMatrix();
            nodeFrame(g, m_points[idx], 1.0f);
            paintNodeArt(g, k, m_display[k].m_stageId, MenuWithAlpha(static_cast<int>(base), alpha), false,
                         true);
            g.PopMatrix();
        }
    }
    // The texts wait until the scope has closed because they use screen coordinates. The flash
    // follows them so that it covers them too.
    paintRouteTexts(g, 1.0f, m_scroll);
    paintFlash(g);
}

void MenuRouteView::paintList(QelGraphics3D& g) {
    matrix44 proj;
    matrix44 view;
    const uint32_t base = beginPaint(g, proj, view);
    {
        Scope3D scope(g, proj, view);
        paintRouteLine(g, static_cast<int>(m_listOffset), false);
        // Goes through all display slots and skips the empty ones, where paintRoute stops at the
        // route's count.
        for (int k = 0; k < kStageMax; ++k) {
            const int stage = m_display[k].m_stageId;
            const size_t idx = static_cast<size_t>(k) * kRoutePointsPerStage;
            if (stage < 0 || idx >= m_points.size() || MenuStageParam(stage) == nullptr) continue;
            if (std::abs(static_cast<int>(m_scroll - k)) >= 5) continue;
            // The art reaches further than the texts of paintListTexts: with 1024 it is full up to
            // 3 nodes away and gone at 4, while the texts are gone at 3 to 4.
            const int alpha = alphaClamp(SwitchAspectValue(1024, 1024, 1152) -
                                         std::abs(static_cast<int>((m_scroll - k) * 256)));
            if (alpha <= 0) continue;
            vector3 p = m_points[idx];
            p.x += m_listOffset;
            g.PushMatrix();
            nodeFrame(g, p, 1.0f);
            paintNodeArt(g, k, stage, MenuWithAlpha(static_cast<int>(base), alpha), true, false);
            g.PopMatrix();
        }
        paintListTexts(g, 1.0f, m_scroll);
    }
    paintFlash(g);
}

// Only parks the new kind in m_pendingKind. The save and the display keep the old order until
// phase 2 or skipChange applies it, which lets the old layout animate away first. The sequence is
// picked by the kind in force now.
void MenuRouteView::startChange(int pending) {
    m_pendingKind = pending;
    m_animating = true;
    m_sequence = GetSortKind() == kSortRoute3D ? kRouteToList : kListToRoute;
    m_sequenceIndex = 0;
    m_phase = m_sequence[0];
    m_phaseFrame = 0;
    m_skipAnimation = false;
    m_reachedFrames = 0;
}

void MenuRouteView::nextPhase() {
    if (m_sequence == nullptr || m_sequenceIndex >= 6) return;
    ++m_sequenceIndex;
    m_phase = m_sequence[m_sequenceIndex];
    m_phaseFrame = 0;
}

// Jumps to the end state of the change. It leaves phase 6 set, so the switch in the same
// stepChange call goes straight to the finishing case.
void MenuRouteView::skipChange() {
    VeskAppMain* app = VeskAppMain::GetMain();
    if (app != nullptr) app->GetSaveData().m_sortKind = m_pendingKind;
    // Runs before the lines below, since they place the scroll and the camera on the new route
    // through m_maxScroll and m_points.
    ChangeRoute(m_pendingKind, true);
    m_phase = 6;
    m_sequenceIndex = 6;
    if (m_pendingKind != kSortRoute3D) {
        // The list rests 1.4 nodes before its end, so a maximum of 9 gives 7.6. Short lists stop
        // at 0.
        m_scroll = std::max(m_maxScroll - 1.4f, 0.0f);
        m_listOffset = SwitchAspectValue(1.05f, 0.9f, 0.9f) * GetScreenWidth() * 0.3125f;
        m_listColour = kWhite;
    } else {
        m_scroll = std::max(m_maxScroll, 0.0f);
        m_listOffset = 0.0f;
        m_listColour = 0xFFFFFF00u;
    }
    m_fade = 1.0f;
    m_target = MenuRouteTrackPoint(m_points.data(), GetPointCount(), m_scroll * kRoutePointsPerStage);
    m_eye = m_target;
    m_eye += vector3(0.0f, 256.0f, 256.0f);
    m_phaseFrame = 0;
}

// Advances the change by one painted frame. Each phase sets `done` when it has finished, which
// moves on to the next entry of the sequence; otherwise the phase's frame counter goes up.
void MenuRouteView::stepChange() {
    // Phase 0 is left to run first and phase 6 is already finishing, so a skip request acts only
    // between them.
    if (m_skipAnimation && m_phase != 0 && m_phase != 6) skipChange();
    const bool list = GetSortKind() != kSortRoute3D;
    const float speed = list ? 60.0f : 180.0f;
    const int n = routeCount();
    const float last = static_cast<float>(std::max(n - 1, 0));
    const int points = GetPointCount();
    const float fullOffset = SwitchAspectValue(1.05f, 0.9f, 0.9f) * GetScreenWidth() * 0.3125f;
    // Turns a position in nodes into a point on the track. The clamp to both ends lets callers ask
    // for a node before the first or after the last.
    auto track = [&](float nodes) {
        const float f =
            std::min(std::max(nodes * kRoutePointsPerStage, 0.0f), kRoutePointsPerStage * m_maxScroll);
        return MenuRouteTrackPoint(m_points.data(), points, f);
    };
    // Moves the target by at most `step`, in a direction averaged from the previous one and the
    // one to the goal, so the camera turns in a curve instead of a sharp corner. The length tests
    // avoid dividing by zero at the goal, and keep the old direction when the two cancel out.
    auto moveTowards = [&](const vector3& goal, float step) {
        vector3 d = goal;
        d -= m_target;
        const float len = d.Length();
        if (len > 0.0001f) {
            d *= 1.0f / len;
            vector3 blend = m_direction;
            blend += d;
            if (blend.Length() > 0.0001f) m_direction = blend.Normalize();
            vector3 s = m_direction;
            s *= std::min(step, len);
            m_target += s;
        }
    };
    bool done = false;
    switch (m_phase) {
        case 0: {
            m_velocity = 0.0f;
            m_startPoint = m_target;
            // Taken before the scroll is changed below, so the fading texts stay centred where the
            // user was.
            m_savedScroll = m_scroll;
            if (list) {
                m_listOffset = fullOffset;
                m_scroll = std::min(m_maxScroll, last);
            } else {
                m_listOffset = 0.0f;
                if (m_scroll < m_maxScroll)
                    m_scroll = std::min(std::max(std::ceil(m_scroll), 0.0f), m_maxScroll);
                if (m_scroll <= 0.0f) m_scroll = std::min(m_maxScroll, 1.0f);
                const int idx = std::max(0, kRoutePointsPerStage * (static_cast<int>(m_scroll) - 1));
                m_direction = idx < points ? m_points[static_cast<size_t>(idx)] : vector3();
                m_direction -= m_startPoint;
                if (m_direction.Length() > 0.0001f)
                    m_direction.Normalize();
                else
                    m_direction = vector3(0.0f, -1.0f, 0.0f);
            }
            // Phases 1 and 2 index this by node up to n, so it must be sized before they run.
            m_scales.assign(static_cast<size_t>(n), 1.0f);
            m_fade = 1.0f;
            done = true;
            break;
        }
        case 4:
            m_fade -= 0.1f;
            if (m_fade <= 0.0f) {
                m_fade = 0.0f;
                done = true;
            }
            m_listColour =
                static_cast<uint32_t>(MenuWithAlpha(static_cast<int>(kWhite), alphaClamp(m_fade * 255.0f)));
            break;
        case 1: {
            for (int k = 0; k < n; ++k)
                if (static_cast<float>(k) > m_scroll)
                    m_scales[static_cast<size_t>(k)] =
                        std::max(0.0f, m_scales[static_cast<size_t>(k)] - 0.2f);
            if (!list) {
                // Below node 1 the step shrinks with the scroll to ease out. The added 0.1 keeps
                // it from shrinking to nothing, so 0 is really reached.
                m_scroll -= m_scroll < 1.0f ? (m_scroll + 0.1f) / 32.0f : 1.0f / 32.0f;
            } else {
                // Crosses the list in about 60 frames and slows down below node 4. With 30 nodes a
                // step is 0.5, and at scroll 2 it is 0.5 * 0.55 = 0.275. The 0.05 keeps the step
                // above zero at the end.
                float step = static_cast<float>(n) / speed;
                if (m_scroll < 4.0f) step *= 0.25f * m_scroll + 0.05f;
                m_scroll -= step;
            }
            m_scroll = std::min(std::max(m_scroll, 0.0f), m_maxScroll);
            float h = 256.0f;
            if (!list) {
                moveTowards(track(m_scroll - 1.0f), 15.0f);
                m_target.z = track(m_scroll).z;
                // The divisor is rounded up like the scroll in phase 0, so the height starts at
                // 256, rises halfway and is back at 256 at the start node.
                h = heightOf(m_scroll, std::ceil(m_savedScroll));
            } else if (m_scroll < m_savedScroll) {
                m_target = track(m_scroll);
            }
            if (m_scroll <= 0.0f) {
                std::fill(m_scales.begin(), m_scales.end(), 0.0f);
                // Phase 2 moves the list's camera in a straight line from the origin, so this
                // phase has to end there.
                m_target = vector3();
                done = true;
            }
            m_eye = m_target;
            m_eye += vector3(0.0f, h, h);
            break;
        }
        case 2: {
            VeskAppMain* app = VeskAppMain::GetMain();
            if (app != nullptr) app->GetSaveData().m_sortKind = m_pendingKind;
            // The order changes while the nodes are shrunk to nothing and the texts are faded out,
            // so the swap is not seen.
            ChangeRoute(m_pendingKind, true);
            // Taken from the pending kind because `list` was read before the save was changed.
            const bool toList = m_pendingKind != kSortRoute3D;
            const float sp = toList ? 60.0f : 180.0f;
            if (m_phaseFrame == 0) {
                m_endPoint = toList ? track(static_cast<float>(n) - 2.4f) : track(last);
                std::fill(m_scales.begin(), m_scales.end(), 0.0f);
                m_reachedFrames = 0;
            }
            for (int k = 0; k < n; ++k)
                if (static_cast<float>(k) <= m_scroll)
                    m_scales[static_cast<size_t>(k)] =
                        std::min(1.0f, m_scales[static_cast<size_t>(k)] + 0.2f);
            if (m_scroll < last) {
                m_scroll += toList ? static_cast<float>(n) / sp : 1.0f / 32.0f;
                m_scroll = std::min(std::max(m_scroll, 0.0f), m_maxScroll);
            } else {
                // Counts frames after the last node is reached. The phase ends at the eleventh,
                // which leaves the last node time to grow at 0.2 per frame.
                ++m_reachedFrames;
            }
            const float share = std::min(static_cast<float>(m_phaseFrame + 1) / sp, 1.0f);
            float h = 256.0f;
            if (!toList && m_scroll < static_cast<float>(n)) {
                moveTowards(track(std::ceil(m_scroll) + 1.0f), 15.0f);
                m_target.z = track(m_scroll).z;
                h = heightOf(m_scroll, m_maxScroll);
            } else {
                m_target = m_endPoint;
                // For the list the camera goes straight from the origin to m_endPoint in 60
                // frames, so it is halfway at m_phaseFrame 29.
                m_target *= share;
                if (!toList) h = heightOf(m_scroll, m_maxScroll);
            }
            m_eye = m_target;
            m_eye += vector3(0.0f, h, h);
            if (m_reachedFrames > 10) {
                // For the list this matches m_endPoint, the point of node n - 2.4, so camera and
                // scroll agree when normal scrolling takes over. With ten nodes that is 7.6.
                m_scroll = toList ? std::max(static_cast<float>(n) - 2.4f, 0.0f) : last;
                done = true;
            }
            break;
        }
        case 3: {
            // Rounded down to whole pixels, so twenty steps can fall short. At width 320 they make
            // 20 * 5 = 100 while an offset with factor 1.05 is 105; phase 6 sets the exact value.
            const float step = static_cast<float>(static_cast<int>(GetScreenWidth() * 0.3125f / 20.0f));
            m_listOffset += m_pendingKind == kSortRoute3D ? -step : step;
            m_listOffset = std::min(std::max(m_listOffset, 0.0f), fullOffset);
            done = m_phaseFrame + 1 >= 20;
            break;
        }
        case 5:
            m_fade += 0.1f;
            if (list)
                m_listColour = static_cast<uint32_t>(
                    MenuWithAlpha(static_cast<int>(kWhite), alphaClamp(m_fade * 255.0f)));
            // Centres the returning texts on the new position instead of the one saved in phase 0.
            m_savedScroll = m_scroll;
            if (m_fade >= 1.0f) {
                m_fade = 1.0f;
                done = true;
            }
            break;
        default:
            // The slide moves in whole steps; the list ends exactly at its place, the route at none.
            m_listOffset = m_pendingKind == kSortRoute3D ? 0.0f : fullOffset;
            std::fill(m_scales.begin(), m_scales.end(), 1.0f);
            m_animating = false;
            m_skipAnimation = false;
            m_sequenceIndex = 0;
            m_phase = 0;
            m_phaseFrame = 0;
            // Returns at once so that the code after the switch does not move the phase and frame
            // that were just reset.
            return;
    }
    if (done)
        nextPhase();
    else
        ++m_phaseFrame;
}

void MenuRouteView::paintChange(QelGraphics3D& g) {
    const int phase = m_phase;
    matrix44 proj;
    matrix44 view;
    const uint32_t base = beginPaint(g, proj, view);
    const bool list = GetSortKind() != kSortRoute3D;
    {
        Scope3D scope(g, proj, view);
        paintRouteLine(g, static_cast<int>(m_listOffset), phase == 1 || phase == 2);
        const int lastSlot = list ? kStageMax - 1 : routeCount() - 1;
        for (int k = lastSlot; k >= 0; --k) {
            const int stage = m_display[k].m_stageId;
            const size_t idx = static_cast<size_t>(k) * kRoutePointsPerStage;
            if (stage < 0 || idx >= m_points.size() || MenuStageParam(stage) == nullptr) continue;
            // Nodes without an entry in m_scales are drawn at full size.
            const float scale =
                k < static_cast<int>(m_scales.size()) ? m_scales[static_cast<size_t>(k)] : 1.0f;
            if (static_cast<float>(k) > m_scroll && scale <= 0.0f) continue;
            vector3 p = m_points[idx];
            p.x += m_listOffset;
            g.PushMatrix();
            nodeFrame(g, p, scale);
            paintNodeArt(g, k, stage, static_cast<int>(base), list, true);
            g.PopMatrix();
        }
        if (list) paintListTexts(g, m_fade, m_savedScroll);
    }
    if (!list) paintRouteTexts(g, m_fade, m_savedScroll);
    // Comes last so that the whole frame is painted from one state. A step can reorder m_display
    // and replace the scales, which must not happen between the art and its texts.
    stepChange();
}
