/*
 * Runs the tab bar at the bottom of the screen, which slides between an open and a closed place
 * and lets the finger pick a tab. Setup must come first, since it places the tabs and configures
 * their effects. setOpen records the wanted state and loads slideLeft, Slide then moves the bar
 * step by step, and Run advances the frame count, the reopen timer and the effects. OnTouchID
 * selects a tab on a press and toggles the bar on a release of the handle. Open state and visited
 * tabs live in VeskAppMain, whose tutorial flags lock parts of the bar.
 */
#include "menu/MenuMainBar.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/VeskAppMain.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/UVList.h"
#include "engine/host/UserPreferences.h"
#include "engine/host/veskViewController.h"
#include "menu/MenuDraw.h"
#include "menu/MenuWidgetRect.h"

namespace {

constexpr unsigned kBlack = 0x000000FFu;
constexpr unsigned kWhite = MenuIcon::kWhite;
constexpr unsigned kGrey = MenuIcon::kGrey;
constexpr int kEffectFlags = 0x2000;
constexpr int kNewEffect = 15;
constexpr int kSelectEffect = 17;
constexpr int kFlagLabelLocked = 44;
constexpr int kFlagBarGrey = 144;
// Tab i is locked by flag 32 + i, so tab 3 uses flag 35.
constexpr int kFlagTabLocked = 32;
constexpr float kPi = 3.14159265358979f;

VeskAppMain* app() {
    return VeskAppMain::GetMain();
}

bool tutorial(int flag) {
    VeskAppMain* a = app();
    return a != nullptr && a->GetTutorialFlag(flag);
}

void playSE(int se) {
    if (VeskAppMain* a = app()) a->PlaySE(se);
}

bool anyPlayed(VeskAppMain& a) {
    const VeskSaveData& s = a.GetSaveData();
    for (const StageSaveParam& stage : s.m_stageSave)
        for (const StageDifficultyParam& d : stage.m_difficulty)
            if (d.m_playCount > 0) return true;
    return false;
}

}  // namespace

bool MenuMainBar::IsVisited(int tab) {
    VeskAppMain* a = app();
    if (a == nullptr || tab < 0 || tab >= kTabCount) return false;
    return (a->GetSaveData().m_tabBarState[0] & (1u << tab)) != 0;
}

vector2 MenuMainBar::tabCentre(int i) const {
    vector2 p;
    tabs[i].GetCalcPosition(p);
    return vector2(p.x + tabs[i].size.x / 2.0f, p.y + tabs[i].size.y / 2.0f);
}

void MenuMainBar::setOpen(bool on) {
    open = on ? 1 : 0;
    // Only the distance is set here; negative moves the bar up because y grows downwards, and
    // Slide covers it in later calls.
    slideLeft = on ? -kSlide : kSlide;
    if (VeskAppMain* a = app()) a->GetTabBarState().open = on;
}

void MenuMainBar::Setup() {
    VeskAppMain* a = app();
    const int screenW = GetScreenWidth();
    barFrame = 0;
    open = a == nullptr || a->GetTabBarState().open ? 1 : 0;
    // The open state goes straight into the position, which is why slideLeft starts at 0 below. On
    // a screen 480 high an open bar starts at y 414.
    SetPosition(0, static_cast<float>(GetScreenHeight() - 66 + (open ? 0 : kSlide)));
    SetSize(static_cast<float>(screenW), 416);
    // At width 390 the gap is 10, and tabs 50 wide then start at 10, 70 and 130.
    const int gap = (screenW - 320) / 7;
    UVList* icons = MenuGetUVList(1);
    for (int i = 0; i < kTabCount; ++i) {
        MenuMainBarIcon& tab = tabs[i];
        tab.Setup();
        tab.SetParent(this);
        const UVData* e = icons != nullptr ? icons->GetUVData(2 * i) : nullptr;
        const int w = e != nullptr ? e->w : 0;
        if (e != nullptr) tab.SetSize(static_cast<float>(e->w), static_cast<float>(e->h));
        tab.SetPosition(static_cast<float>(gap * (i + 1) + w * i), -2);
        tab.SetUV(1, 2 * i);
        tab.flashMode = 1;
        tab.flashCount = 0;
    }
    QelEffectManager* manager = a != nullptr ? &a->GetEffectManager() : nullptr;
    for (int i = 0; i < kTabCount; ++i) {
        const vector2 c = tabCentre(i);
        MenuEffect& select = selectEffects[i];
        select.SetManager(manager);
        select.StopEffect();
        select.m_bank = 0;
        select.m_index = kSelectEffect + i;
        select.m_flags = kEffectFlags;
        select.m_position = c;
        MenuEffect& fresh = newEffects[i];
        fresh.SetManager(manager);
        fresh.StopEffect();
        if (!IsVisited(i)) {
            fresh.m_bank = 0;
            fresh.m_index = kNewEffect;
            fresh.m_flags = kEffectFlags;
            fresh.m_position = c;
            fresh.PlayEffect(true, nullptr);
        }
    }
    handle.SetSize(64, 24);
    handle.SetPosition(0, -24);
    handle.touchExtra = vector2(20, 10);
    handle.touchOffset = vector2(0, -5);
    handle.SetParent(this);
    const int last = a != nullptr ? a->GetTabBarState().lastTab : -1;
    selectedTab = last >= 0 && last < kTabCount ? last : -1;
    slideLeft = 0;
    PlaySelectEffect();
    fastSlide = 0;
    reopenTimer = 0;
}

void MenuMainBar::SetSelectID(int id) {
    selectedTab = id >= 0 && id < kTabCount ? id : -1;
    PlaySelectEffect();
}

void MenuMainBar::PlaySelectEffect() {
    for (MenuEffect& e : selectEffects) e.StopEffect();
    if (selectedTab < 0 || selectedTab >= kTabCount) return;
    MenuEffect& e = selectEffects[selectedTab];
    e.PlayEffect(true, nullptr);
    const int frames = e.GetFrameMax();
    // Starts the loop at the bar's own frame so a newly chosen tab stays in step: at bar frame 130
    // a 60-frame effect starts at 10. The test also keeps a zero length out of the modulo.
    if (frames > 0) e.SetFrame(barFrame % frames);
    newEffects[selectedTab].StopEffect();
    tabs[selectedTab].flashMode = 0;
}

void MenuMainBar::OpenTab(bool sound) {
    if (!open) {
        if (sound) playSE(kTabSound);
        setOpen(true);
    }
    // Set even when the bar is already open, so a slow slide still under way speeds up.
    fastSlide = 1;
    reopenTimer = 0;
}

void MenuMainBar::CloseTab(bool arm, int delay, bool sound) {
    if (open) {
        if (sound) playSE(kTabSound);
        setOpen(false);
    }
    VeskAppMain* a = app();
    // Arms even if the bar was already closed, but only once some stage has been played. The delay
    // counts Run calls, and 0 leaves the bar closed.
    if (arm && a != nullptr && anyPlayed(*a)) reopenTimer = delay;
    fastSlide = 1;
}

void MenuMainBar::toggle() {
    playSE(kTabSound);
    setOpen(!open);
    fastSlide = 0;
    reopenTimer = 0;
}

void MenuMainBar::ChangeIndicateTab() {
    toggle();
}

bool MenuMainBar::Slide() {
    if (slideLeft == 0) return false;
    const int limit = fastSlide ? kFastStep : kSlowStep;
    const int s = std::min(std::abs(slideLeft), limit);
    const int step = slideLeft < 0 ? -s : s;
    // With -20 left and a limit of 8 the calls move -8, -8 and -4, ending exactly on the target.
    // True is also returned for the last step.
    slideLeft -= step;
    pos.y += static_cast<float>(step);
    // Effects keep screen positions of their own rather than following the parent, so they must
    // take the same step or they part from their tabs.
    for (int i = 0; i < kTabCount; ++i) {
        selectEffects[i].m_position.y += static_cast<float>(step);
        newEffects[i].m_position.y += static_cast<float>(step);
    }
    return true;
}

void MenuMainBar::SetIconBadge(int tab, int badgeId, int iconNo) {
    if (tab < 0 || tab >= kTabCount) return;
    // The id comes from the server and becomes UV entry 120 + id: one that cannot be added is no badge.
    tabs[tab].badgeId = badgeId >= 0 && badgeId <= INT_MAX - 120 ? badgeId : -1;
    tabs[tab].iconNo = iconNo;
}

void MenuMainBar::AddInformationBadge(int tab, int bit) {
    if (tab < 0 || tab >= kTabCount || bit < 0 || bit > 31) return;
    tabs[tab].badges = static_cast<int>(static_cast<unsigned>(tabs[tab].badges) | (1u << bit));
}

void MenuMainBar::ClearInformationBadge() {
    for (MenuMainBarIcon& t : tabs) t.badges = 0;
}

void MenuMainBar::RegistTouchRect(QelTouchPanel& panel) {
    for (MenuMainBarIcon& t : tabs) t.RegistTouchRect(panel);
    handle.RegistTouchRect(panel);
}

void MenuMainBar::Run() {
    ++barFrame;
    // The timer only falls while the bar is closed; a value of 3 opens it on the third Run.
    if (!open && reopenTimer > 0 && --reopenTimer == 0) {
        setOpen(true);
        fastSlide = 1;
    }
    for (int i = 0; i < kTabCount; ++i) {
        if (selectEffects[i].GetEffect() != nullptr && !selectEffects[i].IsFrozen()) selectEffects[i].Run();
        if (newEffects[i].GetEffect() != nullptr && !newEffects[i].IsFrozen()) newEffects[i].Run();
    }
    for (MenuMainBarIcon& t : tabs) t.Run();
}

void MenuMainBar::paintBar(QelGraphics3D& g, unsigned edge, int labelAlpha) {
    const MenuRect r = MenuPlaceOf(*this);
    const int x = r.x;
    const int y = r.y;
    const int w = r.w;
    const int h = r.h;
    const int black = QelGraphics3D::CalcRGBAColor(0, 0, 0, 255);
    const int clear = QelGraphics3D::CalcRGBAColor(0, 0, 0, 0);
    g.FillRect(x, y, w, -8, black, black, clear, clear);
    g.m_color = kBlack;
    g.FillRect(x, y, w, h);
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    // Three floats per corner: a tab 60 wide at the top and 68 at the bottom, matching the edge
    // lines drawn below.
    const float fan[12] = {fx, fy - 16, 0, fx + 60, fy - 16, 0, fx, fy, 0, fx + 68, fy, 0};
    static const uint8_t kFanColours[16] = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    g.FillRect(fan, kFanColours);
    g.m_color = edge;
    g.DrawLine(x, y - 16, x + 60, y - 16);
    g.DrawLine(x + 60, y - 16, x + 68, y);
    g.DrawLine(x + 68, y, x + w, y);
    g.m_color = static_cast<uint32_t>(MenuWithAlpha(static_cast<int>(edge), labelAlpha));
    MenuDrawUVMessageID(g, 213, 1, x + 12, y - 8, 17);
    g.m_color = kWhite;
}

void MenuMainBar::Paint(QelGraphics3D& g) {
    VeskAppMain* a = app();
    if (a == nullptr || !a->GetTabBarState().shown) return;
    if (!tutorial(kFlagLabelLocked)) {
        // One pulse lasts 60 frames, with alpha 191 at frame 0, 255 at 15 and 127 at 45, so it
        // stays within a byte.
        const float phase = static_cast<float>(barFrame) * 2.0f * kPi / 60.0f;
        paintBar(g, kWhite, static_cast<int>(std::sin(phase) * 64.0f + 191.0f));
    }
    if (tutorial(kFlagBarGrey)) paintBar(g, kGrey, 255);
    for (int i = 0; i < kTabCount; ++i) {
        // A locked tab is painted grey without its effects, though Run still advances them.
        if (tutorial(kFlagTabLocked + i)) {
            g.m_color = kGrey;
        } else {
            if (selectEffects[i].GetEffect() != nullptr) selectEffects[i].Paint(g);
            if (newEffects[i].GetEffect() != nullptr) newEffects[i].Paint(g);
            g.m_color = kWhite;
        }
        tabs[i].Paint(g);
    }
    g.m_color = kWhite;
}

void MenuMainBar::OnTouchID(int, int, int, bool down, int rectId) {
    if (rectId < 0) return;
    VeskAppMain* a = app();
    // Tab rectangles are registered in either state, so this test is what stops a closed bar from
    // taking presses.
    if (down && open) {
        for (int c = 0; c < kTabCount; ++c) {
            if (rectId != tabs[c].touchRectId || tutorial(kFlagTabLocked + c)) continue;
            const int old = selectedTab;
            if (c != old) {
                if (old >= 0 && old < kTabCount) {
                    tabs[old].flashMode = 1;
                    tabs[old].flashCount = 0;
                }
                newEffects[c].StopEffect();
                // The game is saved only when the visited bit is new, so later presses on the tab
                // skip the save.
                if (a != nullptr && !IsVisited(c)) {
                    a->GetSaveData().m_tabBarState[0] |= static_cast<uint8_t>(1u << c);
                    a->SaveGameData();
                }
                // PlaySelectEffect reads selectedTab, so this has to be set first.
                selectedTab = c;
                PlaySelectEffect();
            }
            result = kResultActivated;
            // Tab 0 sounds on every accepted press, the others only when the selection changes.
            if (c == 0 || c != old) playSE(kTabSound);
            selectedTab = c;
            tabs[c].badgeId = -1;
            char key[32];
            std::snprintf(key, sizeof key, "VLW_ICON_NO_%02d", c);
            UserPreferences* prefs = UserPreferences::getInstance();
            std::string stored;
            // The stored number only rises: with 7 stored, iconNo 5 writes nothing and 9 replaces
            // it. A missing key is written, and text that is no number reads as 0.
            if (!prefs->get(key, stored) || std::atoi(stored.c_str()) < tabs[c].iconNo)
                prefs->setAsInteger(key, tabs[c].iconNo);
            return;
        }
    }
    // A toggle waits for rest because setOpen loads a full slide; starting midway would carry the
    // bar past its end.
    if (!down && rectId == handle.touchRectId && slideLeft == 0 && !tutorial(kFlagBarGrey) &&
        !tutorial(kFlagLabelLocked))
        toggle();
}
