/*
 * Runs the hub screen, which shows either the route view with its sort buttons or a column of
 * buttons leading to other menus. ChangeState switches pages: it tidies up the old page, registers
 * the new page's widgets and records the state. Run then advances the widgets, reads the result
 * codes they leave and asks for another menu by writing nextMenuId in the shared context, along
 * with a parameter or play record. Touches on the sort buttons and title icons are handled
 * directly in OnTouchID. The page and the route scroll are stored outside this object, so a later
 * visit can pick them up.
 */
#include "menu/StartMenu.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/VeskAppMain.h"
#include "app/VeskMessageFormat.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/QelView.h"
#include "engine/host/veskViewController.h"
#include "menu/MenuDraw.h"
#include "menu/MenuPlayNode.h"
#include "menu/MenuSystem.h"

namespace {

constexpr int kSePress = 4;
constexpr int kSeBack = 5;
constexpr int kSeTab = 3;
constexpr int kTextureTitle = 16;
constexpr int kTexturePointers = 12;
constexpr float kPi = 3.14159265358979f;
// Keeps the top bit of each colour channel and the full alpha: 0xFF40C0A0 becomes 0x800080A0.
constexpr uint32_t kMask = 0x808080FFu;

// The position in this table is the button number that OnTouchID tests, so reordering the captions
// means reordering those tests too.
const int kSortCaptions[StartMenu::kSortButtons] = {558, 178, 177};
// Run decides by the same index which menu a button opens, so a caption and its branch there
// belong together.
const int kOthersCaptions[StartMenu::kOthersButtons] = {87, 88, 630, 631, 90, 632, 306, 298};

int baseOffsetX() {
    return m_Graphics3D != nullptr ? m_Graphics3D->GetBaseOffSetX() : 0;
}

// The caption of a sort kind, and whether it shows the fallback arrow.
int sortCaption(int kind) {
    switch (kind) {
        case kSortRouteOrder:
        case kSortRouteReversed:
            return 558;
        case kSortTitleAsc:
        case kSortTitleDesc:
            return 178;
        default:
            break;
    }
    // Two neighbouring kinds share a caption: offsets 0 and 1 give 10026, 2 and 3 give 10027. This
    // needs the ascending and descending kinds to alternate in the enum.
    if (kind >= kSortEasyAsc && kind <= kSortAcHardDesc) return 10026 + (kind - kSortEasyAsc) / 2;
    return 558;
}

bool knownSort(int kind) {
    return kind >= kSortRouteOrder && kind <= kSortAcHardDesc;
}

}  // namespace

// The port is handed this object in ComDataSynchronize and ComWakeup, so it is told to let go
// before the menu disappears.
StartMenu::~StartMenu() {
    if (m_port != nullptr) m_port->Detach(this);
}

void StartMenu::Initialize() {
    VeskAppMain* app = VeskAppMain::GetMain();
    if (app == nullptr) return;
    VeskMenuKeep& keep = app->GetMenuKeep();
    // The clear information must be refreshed before the next line reads it.
    app->GetProgress().updateStageClearInformation();
    if (app->GetProgress().getStageClearInformation()[1] > 2) keep.noticeAllowed = true;

    m_titleBar.Setup(false, true, true);
    m_routeView.SetSortKind(m_routeView.GetSortKind());
    m_routeToggle.Setup();
    m_routeToggle.SetPosition(50.0f, 7.0f);
    m_routeToggle.SetParent(&m_titleBar);
    m_othersIcon.Setup();
    m_othersIcon.SetPosition(16.0f, 4.0f);
    m_othersIcon.SetParent(&m_titleBar);

    app->GetTabBarState().shown = true;
    m_tabBar.Setup();
    app->LoadCommonTexture(kTextureTitle);
    m_tabBar.CloseTab(true, 1, false);
    // Taken after CloseTab, so that Run compares later positions with the place the bar starts
    // from.
    m_tabBarY = m_tabBar.pos.y;
    m_scrollText.Setup();
    m_scrollText.SetPosition(0.0f, m_tabBarY + 54.0f);

    // Only the others page is restored. Any other kept state opens the play page.
    ChangeState(keep.hubState == kStateOthers ? kStateOthers : kStatePlay);
    friendReward();

    m_frame = 0;
    app->LoadCommonTexture(kTexturePointers);
    if (!app->GetTutorialFlag(7) && app->GetTutorialFlag(3)) app->SetTutorialFlag(137, true);
    m_productWait = false;
    // Cleared because the page has just been built; left set, it would make the first Run switch
    // to the play page and build it again.
    keep.webViewClosed = false;
}

// Shows the friend notice once per step. The kept stage moves to one past the friend count, so the
// same count is refused next time: with 2 friends it becomes 3, and the next notice waits for the
// third friend. At 5 friends it becomes 6, which the clamped count can never reach, so that
// message is the last one. Nothing happens until stage 0 is unlocked. Initialize has already
// checked the application pointer used here.
void StartMenu::friendReward() {
    VeskAppMain* app = VeskAppMain::GetMain();
    const StageSaveParam* start = MenuStageSave(0);
    if (start == nullptr || (start->m_flags & kFlagUnlocked) == 0) return;
    VeskMenuKeep& keep = app->GetMenuKeep();
    const int n = std::min(std::max(app->GetSaveData().m_friendCount, 0), 5);
    if (keep.friendRewardStage > n) return;
    keep.friendRewardStage = n + 1;
    app->SaveGameData();
    char text[512];
    if (keep.friendRewardStage >= 6)
        vesk_formatMessage(text, sizeof text, app->GetSystemMessage(163), {n, 5});
    else
        vesk_formatMessage(text, sizeof text, app->GetSystemMessage(162), {keep.friendRewardStage, n, 5});
    app->StartMsgWindow(text);
}

void StartMenu::Finalize() {
    VeskAppMain* app = VeskAppMain::GetMain();
    if (app == nullptr) return;
    if (m_state == kStateProducts) app->GetMenuKeep().listScroll = 0.0f;
    if (m_state == kStatePlay) app->GetSaveData().m_routeView = m_routeView.GetScroll();
    app->ReleaseTexture(kTextureTitle);
}

// Tears down and sets up again so that the textures are loaded anew. A menu change asked for
// before the loss is dropped, and the kept hub state and scroll bring the page back.
void StartMenu::LostGLContext() {
    Finalize();
    if (context != nullptr) context->nextMenuId = 0;
    Initialize();
}

// The order matters: the old page is closed while m_state still names it, then the widgets are
// cleared, set up and registered, and the new state is stored last.
void StartMenu::ChangeState(int s) {
    VeskAppMain* app = VeskAppMain::GetMain();
    if (app == nullptr) return;
    if (m_state == kStateProducts) m_purchaseWait = false;
    // The scroll must be saved before SetupPlayMenu reads it back, which also covers a change from
    // the play page to itself.
    if (m_state == kStatePlay) app->GetSaveData().m_routeView = m_routeView.GetScroll();
    ResetWidgetAll();
    if (s == kStateOthers) {
        SetupHelpMenu();
    } else if (s == kStatePlay) {
        SetupPlayMenu();
        app->SetTutorialFlag(64, true);
    }
    m_titleBar.SetText(s == kStatePlay ? 168 : s == kStateOthers ? 171 : 0, -1);
    RegistWidget(&m_titleBar);
    RegistWidget(&m_tabBar);
    RegistWidget(&m_scrollText);
    // Only the play and others pages have an icon in the title bar. The label starts 4 to the
    // right of the icon, at half its height, both cut to whole pixels.
    MenuSelectIcon* icon = s == kStateOthers ? &m_othersIcon : s == kStatePlay ? &m_routeToggle : nullptr;
    if (icon != nullptr) {
        icon->labelId = s == kStateOthers ? 299 : 175;
        icon->labelAnchor = 17;
        icon->labelOffset = vector2(static_cast<float>(static_cast<int>(icon->size.x + 4)),
                                    static_cast<float>(static_cast<int>(icon->size.y / 2)));
        RegistWidget(icon);
    }
    if (s == kStatePlay)
        for (auto& b : m_sortButtons)
            if (b) RegistWidget(b.get());
    if (s == kStateOthers)
        for (auto& b : m_othersButtons)
            if (b) RegistWidget(b.get());
    // The registered widgets have changed, so the touch rectangles must be built again.
    if (context != nullptr) context->reqTouchRect = 1;
    app->GetMenuKeep().hubState = s;
    m_state = s;
    // A state beyond the last tab leaves the bar's selection as it was.
    if (s < MenuMainBar::kTabCount) m_tabBar.SetSelectID(s);
}

void StartMenu::SetupPlayMenu() {
    VeskAppMain* app = VeskAppMain::GetMain();
    m_titleBar.Setup(false, true, true);
    m_scrollText.SetText(0, 667);
    // A sync starts only when the connection is free, so returning to this page during a transfer
    // does not add a second one.
    if (m_port != nullptr && !m_port->IsConnectionBusy()) m_port->ComDataSynchronize(this);
    m_routeView.Setup();
    float scroll = app->GetSaveData().m_routeView;
    // The clamp below would let a NaN through, because its comparisons are all false, so a saved
    // value that is not finite is replaced first.
    if (!std::isfinite(scroll)) scroll = 0.0f;
    // Restored only when the route view is idle, and after its Setup, since the upper limit is
    // asked from the view.
    if (m_routeView.GetState() == MenuRouteView::kStateIdle)
        m_routeView.SetScroll(std::min(std::max(scroll, 0.0f), m_routeView.GetMaxScroll()));
    const int w = GetScreenWidth();
    for (int i = 0; i < kSortButtons; ++i) {
        // Buttons are created once and kept between page changes; the size and position are set on
        // each visit.
        if (!m_sortButtons[i]) {
            m_sortButtons[i] = std::make_unique<MenuButton>();
            m_sortButtons[i]->Setup();
            m_sortButtons[i]->SetText(kSortCaptions[i], 2);
        }
        MenuButton& b = *m_sortButtons[i];
        b.SetSize(80.0f, 13.0f);
        // Three buttons of 80 with gaps of 14 make 268, and half of that is the 134. On a 320 wide
        // screen they start at 26, 120 and 214, leaving 26 at both ends.
        b.SetPosition(static_cast<float>(w / 2 - 134 + 94 * i), 37.0f);
        b.Enable(true);
        b.touchExtra = vector2(0.0f, 15.0f);
        b.touchOffset = vector2(0.0f, 5.0f);
    }
}

void StartMenu::SetupHelpMenu() {
    m_titleBar.Setup(false, true, false);
    m_scrollText.SetText(0, 7);
    const int x = baseOffsetX() + 32;
    const int y0 = static_cast<int>(SwitchAspectValue(0, 39, 0)) + 60;
    for (int i = 0; i < kOthersButtons; ++i) {
        if (!m_othersButtons[i]) {
            m_othersButtons[i] = std::make_unique<MenuButton>();
            m_othersButtons[i]->Setup();
            m_othersButtons[i]->SetText(kOthersCaptions[i], -1);
        }
        m_othersButtons[i]->SetSize(256.0f, 24.0f);
        // Rows are 40 apart and the buttons 24 high, which leaves a gap of 16.
        m_othersButtons[i]->SetPosition(static_cast<float>(x), static_cast<float>(y0 + 40 * i));
    }
}

void StartMenu::SetSortKind(int kind) {
    m_tabBar.CloseTab(true, 90, false);
    m_routeView.SetSortKind(kind);
}

// Hands the widget's place and size to the context, which carries the request for the effect. The
// position is calculated first because a widget's own pos may be relative to a parent.
void StartMenu::pressEffect(const MenuWidget& w) {
    if (context == nullptr) return;
    vector2 p;
    w.CalculatePosition(p, true);
    context->pressPos = p;
    context->pressSize = w.size;
    context->pressFill = 1;
    context->reqPressEffect = 1;
}

void StartMenu::runTutorial() {
    VeskAppMain* app = VeskAppMain::GetMain();
    // Flag 131 is a one-time request to restart the count, so it is cleared as soon as it is seen.
    if (app->GetTutorialFlag(131)) {
        m_tutorialCounter = 0;
        app->SetTutorialFlag(131, false);
    }
    // Counts one per frame and raises flag 132 on the thirtieth. After that the counter stands
    // still, because the flag is tested first.
    if (!app->GetTutorialFlag(132) && ++m_tutorialCounter >= 30) app->SetTutorialFlag(132, true);
    if (app->GetTutorialFlag(126)) app->GetTabBarState().shown = true;
    // Lowered every frame and raised again by runPlay when the route view is idle. After Run it is
    // therefore set only on an idle play page, which is why this method must run before runPlay.
    app->SetTutorialFlag(143, false);
}

void StartMenu::Run() {
    VeskAppMain* app = VeskAppMain::GetMain();
    if (app == nullptr || context == nullptr) return;
    VeskMenuKeep& keep = app->GetMenuKeep();
    if (keep.webViewClosed) {
        ChangeState(kStatePlay);
        keep.webViewClosed = false;
    }
    ++m_frame;
    // The widgets must run before their results are read below.
    RunWidgets();
    m_titleBar.result = MenuWidget::kResultNone;
    if (m_tabBar.result == MenuWidget::kResultActivated) {
        // Tabs 1-4 open pages and the shop, which come with the online services.
        if (m_tabBar.selectedTab == 0 && m_state != kStatePlay) ChangeState(kStatePlay);
        m_tabBar.result = MenuWidget::kResultNone;
    }
    // Only a real change of the bar's place asks for new touch rectangles.
    if (m_tabBar.pos.y != m_tabBarY) {
        m_tabBarY = m_tabBar.pos.y;
        context->reqTouchRect = 1;
        m_scrollText.SetPosition(0.0f, m_tabBarY + 54.0f);
    }
    runTutorial();
    if (m_state == kStatePlay) runPlay();
    if (m_state == kStateOthers) {
        for (int i = 0; i < kOthersButtons; ++i) {
            MenuButton* b = m_othersButtons[i].get();
            if (b == nullptr || b->result != MenuWidget::kResultActivated) continue;
            // Cleared at once so that one press opens a menu only once.
            b->result = MenuWidget::kResultNone;
            pressEffect(*b);
            app->PlaySE(kSePress);
            // The first five buttons open the help menu with their own index as the page
            // parameter. Parameter 5 comes from the icon handled in OnTouchID.
            if (i <= 4) {
                context->menuParam = i;
                context->nextMenuId = MenuSystem::kMenuHelp;
            } else if (i == 5) {
                context->nextMenuId = MenuSystem::kMenuOption;
            } else if (i == 6) {
                context->nextMenuId = MenuSystem::kMenuDataBackup;
            }
        }
    }
}

void StartMenu::runPlay() {
    VeskAppMain* app = VeskAppMain::GetMain();
    if (m_routeView.IsIdle()) {
        app->SetTutorialFlag(143, true);
        showKeptReplyNotice();
    }
    if (app->GetTutorialFlag(120) && !app->GetTutorialFlag(122) && m_tabBar.open)
        app->SetTutorialFlag(122, true);
    m_routeView.Run(static_cast<int>(m_tabBar.pos.y));
    if (m_routeView.IsDragging()) m_tabBar.CloseTab(true, 90, false);
    // A pick counts only when flag 118 is off and the view is not animating. The menu changes only
    // for a stage with a save that is unlocked or obtained, while the sound and press effect
    // follow for a refused stage too.
    if (!app->GetTutorialFlag(118) && !m_routeView.IsAnimating() &&
        m_routeView.result == MenuWidget::kResultActivated) {
        const MenuPlayInfo& info = m_routeView.GetPlayInfo();
        const StageSaveParam* save = MenuStageSave(info.stageId);
        if (save != nullptr && (save->m_flags & (kFlagUnlocked | kFlagObtained)) != 0) {
            context->playInfo = info;
            context->nextMenuId = MenuSystem::kMenuModeSelect;
        }
        app->PlaySE(kSePress);
        const vector2& p = m_routeView.GetPickedPosition();
        // In the 3D route the effect starts from a point. In the lists it is an outline over the
        // full width, 70 high around the row: a pick at y 200 covers 165 to 235.
        if (m_routeView.GetSortKind() == kSortRoute3D) {
            context->pressPos = p;
            context->pressSize = vector2();
            context->pressFill = 1;
        } else {
            context->pressPos = vector2(0.0f, p.y - 35.0f);
            context->pressSize = vector2(static_cast<float>(GetScreenWidth()), 70.0f);
            context->pressFill = 0;
        }
        context->reqPressEffect = 1;
    }
    // A refused pick is dropped as well, otherwise it would take effect later once the flag clears
    // or the animation ends.
    m_routeView.result = MenuWidget::kResultNone;
    // Sort presses were already handled in OnTouchID, so these results are only cleared.
    for (auto& b : m_sortButtons)
        if (b) b->result = MenuWidget::kResultNone;
}

// Called on each idle frame of the play page, and opens a window only when the port hands over a
// reply with text in it.
void StartMenu::showKeptReplyNotice() {
    std::string notice;
    if (m_port == nullptr || !m_port->TakeKeptReply(notice) || notice.empty()) return;
    VeskAppMain* app = VeskAppMain::GetMain();
    char text[512];
    vesk_formatMessage(text, sizeof text, app->GetSystemMessage(428), {notice.c_str()});
    app->StartMsgWindow(text);
}

// With a port attached, the wake-up call to it replaces the base handling.
void StartMenu::EnterForeground() {
    if (m_port != nullptr)
        m_port->ComWakeup(this);
    else
        MenuBase::EnterForeground();
}

// Waiting for products alone does not block touches; it only shows the wait text.
bool StartMenu::touchBlocked() const {
    return m_busy;
}

void StartMenu::OnTouchID(int id, int x, int y, bool down, int rectId) {
    if (touchBlocked() || !m_routeView.IsIdle()) return;
    // The widgets see presses and releases alike, while the code below acts on presses that hit a
    // rectangle.
    OnTouchIDWidgets(id, x, y, down, rectId);
    if (!down || rectId < 0) return;
    VeskAppMain* app = VeskAppMain::GetMain();
    if (app == nullptr) return;
    if (m_state == kStatePlay && rectId == m_routeToggle.touchRectId) {
        SetSortKind(m_routeView.GetSortKind() == kSortRoute3D ? kSortRouteOrder : kSortRoute3D);
        return;
    }
    const int kind = m_routeView.GetSortKind();
    if (m_state == kStatePlay && kind != kSortRoute3D) {
        for (int i = 0; i < kSortButtons; ++i) {
            MenuButton* b = m_sortButtons[i].get();
            if (b == nullptr || rectId != b->touchRectId) continue;
            app->PlaySE(kSePress);
            pressEffect(*b);
            b->flashCount = 0;
            int request = kSortRouteOrder;
            // A second press on the route or title button reverses the order; coming from another
            // kind it starts with the first order.
            if (i == 0) request = kind == kSortRouteOrder ? kSortRouteReversed : kSortRouteOrder;
            if (i == 1) request = kind == kSortTitleAsc ? kSortTitleDesc : kSortTitleAsc;
            // Steps through the difficulty orders one kind at a time. From kSortAcHardAsc it
            // reaches kSortAcHardDesc, and from there, or from an order of another group, it goes
            // to kSortEasyAsc.
            if (i == 2) request = kind >= kSortEasyAsc && kind <= kSortAcHardAsc ? kind + 1 : kSortEasyAsc;
            SetSortKind(request);
            return;
        }
    }
    MenuSelectIcon* extra = m_titleBar.GetExtraIcon();
    if (app->GetTutorialFlag(5) && app->GetTutorialFlag(1) && extra != nullptr &&
        rectId == extra->touchRectId && m_state != kStateOthers) {
        app->PlaySE(kSeTab);
        ChangeState(kStateOthers);
        // Returns here because m_state now names the others page, and the next test would
        // otherwise look at the same touch.
        return;
    }
    if (m_state == kStateOthers && rectId == m_othersIcon.touchRectId && context != nullptr) {
        app->PlaySE(kSePress);
        context->pressPos = vector2(static_cast<float>(x), static_cast<float>(y));
        context->pressSize = vector2();
        context->pressFill = 1;
        context->reqPressEffect = 1;
        context->menuParam = 5;
        context->nextMenuId = MenuSystem::kMenuHelp;
    }
}

// While the route view is busy it gets every touch. With flag 118 off it also gets them when idle,
// unless flag 32 is set. With 118 on the view gets none: a release raises flag 122, and once 119
// is set too, a touch leads to the products state.
void StartMenu::OnTouch(int id, int x, int y, bool down) {
    if (touchBlocked() || m_state != kStatePlay) return;
    VeskAppMain* app = VeskAppMain::GetMain();
    if (app == nullptr) return;
    if (!m_routeView.IsIdle()) {
        m_routeView.OnTouch(id, x, y, down, 0);
        return;
    }
    if (!app->GetTutorialFlag(118)) {
        if (!app->GetTutorialFlag(32)) m_routeView.OnTouch(id, x, y, down, 0);
        return;
    }
    if (!down && !app->GetTutorialFlag(122)) app->SetTutorialFlag(122, true);
    if (app->GetTutorialFlag(119) && app->GetTutorialFlag(122)) ChangeState(kStateProducts);
}

void StartMenu::OnMove(int id, int x, int y, int dx, int dy) {
    if (touchBlocked() || m_state != kStatePlay || !m_routeView.IsIdle()) return;
    VeskAppMain* app = VeskAppMain::GetMain();
    if (app == nullptr || app->GetTutorialFlag(118) || app->GetTutorialFlag(32)) return;
    m_routeView.OnMove(id, x, y, dx, dy);
}

// Events come in pairs that set and clear a wait. Pairs 2/3 and 6/7 block touches, 4/5 and 10/11
// also show the wait text, and 8/9 show the text without blocking. The flags are not counted, so a
// single closing event clears them.
void StartMenu::OnEvent(int e) {
    switch (e) {
        case 2:
        case 6:
            m_busy = true;
            break;
        case 3:
        case 7:
            m_busy = false;
            break;
        case 4:
        case 10:
            m_busy = m_purchaseWait = true;
            break;
        case 5:
        case 11:
            m_busy = m_purchaseWait = false;
            break;
        case 8:
            m_productWait = true;
            break;
        case 9:
            m_productWait = false;
            break;
        default:
            break;
    }
}

// On the others page the key goes back to the play page and counts as handled; elsewhere the base
// class decides.
bool StartMenu::onBackKeyAction(MenuSystem* s) {
    VeskAppMain* app = VeskAppMain::GetMain();
    if (app != nullptr && app->GetMenuKeep().hubState == kStateOthers) {
        app->PlaySE(kSeBack);
        ChangeState(kStatePlay);
        return true;
    }
    return MenuBase::onBackKeyAction(s);
}

void StartMenu::paintSortCaption(QelGraphics3D& g) {
    const uint32_t colour = m_routeView.GetListColour();
    const uint32_t masked = colour & kMask;
    const uint32_t black = colour & 0xFFu;
    const int kind = m_routeView.GetSortKind();
    // For the first 60 frames after Initialize the caption flickers, full colour on even frames
    // and black at the same alpha on odd ones. Afterwards it keeps the dimmed colour.
    g.m_color = m_frame < 60 ? (m_frame % 2 == 0 ? colour : black) : masked;
    const int caption = sortCaption(kind);
    MenuDrawUVMessageID(g, caption, 2, 15, 65, 17);
    // Stays 0 without a font list, which puts the arrow at x 17, where the caption begins.
    int w = 0;
    int h = 0;
    if (UVList* fonts = MenuGetUVList(0)) {
        const char* text = VeskAppMain::GetMain()->GetSystemMessage(caption);
        g.GetUVDataStringSize(*fonts, 2, text != nullptr ? text : "", w, h);
    }
    // The bytes are UTF-8 for a down and an up triangle. Odd kinds and unknown kinds point down,
    // even ones up.
    const char* arrow = !knownSort(kind) || (kind % 2) != 0 ? "\xE2\x96\xBC" : "\xE2\x96\xB2";
    MenuSystemFontScope font(g, 16);
    MenuDrawMessage(g, arrow, 15 + w + 2, 65, 17);
}

void StartMenu::Paint(QelGraphics3D& g) {
    const int w = GetScreenWidth();
    if (m_state == kStatePlay) {
        m_routeView.Paint(g);
        const uint32_t colour = m_routeView.GetListColour();
        for (auto& b : m_sortButtons)
            if (b) b->SetColor(static_cast<int>(colour));
        // The header band is painted after the route view and before the caption and widgets, so
        // it covers rows scrolled under it. It is black with the list's alpha and fades along with
        // the list.
        g.m_color = colour & 0xFFu;
        g.FillRect(0, 0, w, 80);
        g.m_color = colour & kMask;
        g.DrawLine(10, 55, w - 10, 55);
        g.DrawLine(10, 80, w - 10, 80);
        paintSortCaption(g);
    }
    PaintWidgets(g);
    // The text pulses once every 60 frames: the alpha is 192 at frame 0, capped at 255 at frame 15
    // and about 128 at frame 45.
    if (m_purchaseWait || m_productWait) {
        // The peak of the pulse would reach 256, past the alpha byte.
        const int alpha = std::min(static_cast<int>(std::sin(m_frame * kPi / 30.0f) * 64.0f + 192.0f), 255);
        g.m_color = static_cast<uint32_t>(MenuWithAlpha(static_cast<int>(0xFFFFFFFFu), alpha));
        MenuDrawUVMessage(g, "PLEASE WAIT", 4, w / 2, GetScreenHeight() / 2, 18);
    }
}
