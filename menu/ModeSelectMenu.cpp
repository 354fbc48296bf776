/*
 * Runs the screen where a stage's difficulty, avatar, item, skin and microphone mode are chosen
 * before play. Initialize turns the context's play info into m_stage, the index the other methods
 * work with; a negative m_stage makes running, painting and touch handling do nothing. Each Run
 * copies the focused carousel cards into members, and startStage hands these to the game scene
 * through MenuOutsideData and the play choices. Tutorial flags steer much of the flow: they hide
 * carousels, hold back input and can start a stage without a press. An open carousel blocks the
 * difficulty tabs and the replay buttons.
 */
#include "menu/ModeSelectMenu.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/MenuOutsideData.h"
#include "app/VeskAppMain.h"
#include "app/VeskMasterData.h"
#include "app/VeskProgress.h"
#include "jni/src/Classes/qelc/QelcLibUtil.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/QelSoundManager.h"
#include "engine/framework/QelTouchPanel.h"
#include "engine/host/VeskFile.h"
#include "engine/host/VeskSafeName.h"
#include "engine/host/veskViewController.h"
#include "game/GameScene.h"
#include "game/VeskGameData.h"
#include "menu/MenuDraw.h"
#include "menu/MenuSystem.h"
#include "menu/StartMenu.h"

namespace {

// Message ids that Paint draws above the carousels, by carousel index.
constexpr int kLabels[ModeSelectMenu::kCarouselCount] = {207, 208, 209, 10004};
// Used twice: as the argument of the carousel's Setup and as the tutorial flag that hides it when
// there is no event. The first and last entries are both 37, so that flag hides two carousels at
// once.
constexpr int kSetupIds[ModeSelectMenu::kCarouselCount] = {37, 38, 39, 37};
constexpr int kShadeWidth = 16;
// Scroll-text keys of the open carousels' texts, apart from the message ids.
constexpr int kAvatarText = 100000;
// The bases lie 100000 apart so that one key tells both the kind and the entry: item 7 becomes
// 200007. Indexes have to stay below 100000 for this to hold.
constexpr int kItemText = 200000;
constexpr int kSkinText = 300000;

VeskAppMain* app() {
    return VeskAppMain::GetMain();
}

void placeEffect(MenuEffect& e, int index, bool loop, const vector2& at) {
    e.SetManager(app() != nullptr ? &app()->GetEffectManager() : nullptr);
    e.m_bank = 0;
    e.m_index = index;
    e.m_flags = 0x2000;
    e.PlayEffect(loop, &at);
}

// The cast relies on setupCards filling the lists with MenuOptionNode cards and nothing else. An
// id without a card, such as an avatar that is not unlocked, gives null, which the callers pass on
// to SetFocusNode.
MenuNodeWidget* cardWithId(MenuOptionSelectList& list, int id) {
    for (MenuNodeWidget* n = list.first; n != nullptr; n = n->next) {
        const MenuOptionNode* card = static_cast<const MenuOptionNode*>(n);
        if (card->GetInfo().id == id) return n;
    }
    return nullptr;
}

}  // namespace

ModeSelectMenu::ModeSelectMenu() = default;

ModeSelectMenu::~ModeSelectMenu() {
    // Covers a menu destroyed without Finalize, which clears m_textureLoaded so that the texture
    // is not released twice.
    if (m_textureLoaded && app() != nullptr) app()->ReleaseTexture(kCommonTexture);
}

bool ModeSelectMenu::tutorial(int flag) const {
    return app() != nullptr && app()->GetTutorialFlag(flag);
}

void ModeSelectMenu::setTutorial(int flag) {
    if (app() != nullptr) app()->SetTutorialFlag(flag, true);
}

bool ModeSelectMenu::eventStage() const {
    const EventInfo* e = m_playInfo.event.get();
    return e != nullptr && e->m_eventId >= 0;
}

// A kind of 1 or more ties the event to one difficulty, kind - 1 in setupTabs. Such play gets no
// back icon and no way to the products through the coin counter.
bool ModeSelectMenu::fixedEventPlay() const {
    return eventStage() && m_playInfo.event->m_kind >= 1;
}

// Looser on the id than eventStage, since it refuses just -1, but it also needs m_valid. When it
// holds, setupCards fills the avatar carousel alone and readChoices fixes item and skin at 0.
bool ModeSelectMenu::validEventPlay() const {
    const EventInfo* e = m_playInfo.event.get();
    return e != nullptr && e->m_eventId != -1 && e->m_valid != 0;
}

bool ModeSelectMenu::anyOpen() const {
    for (const MenuOptionSelectList& c : m_carousels)
        if (c.IsOpen()) return true;
    return false;
}

void ModeSelectMenu::Initialize() {
    VeskAppMain* a = app();
    if (context == nullptr || a == nullptr) return;
    const int w = GetScreenWidth();
    const int h = GetScreenHeight();
    // The layout is drawn up for a height of 480. At a height of 960 s is 2, so the step of 48
    // between tabs becomes 96.
    const float s = static_cast<float>(h) / 480.0f;
    const float fh = static_cast<float>(h);

    m_playInfo = context->playInfo;
    m_noEvent = m_playInfo.event.get() == nullptr ? 1 : 0;
    // The test of m_noEvent comes first so that a null event is not dereferenced.
    m_eventInvalid = !m_noEvent && m_playInfo.event->m_valid == 0 ? 1 : 0;
    const int* clears = a->GetProgress().getStageClearInformation();
    // Has to come before setupCards, which reads flag 124 to grant the tutorial item and to switch
    // the microphone mode off.
    if (m_noEvent && !tutorial(6) && clears[1] > 1) setTutorial(124);

    // At a height of 480 this is 32 + 240 - 128 = 144, which is 32 below the top of the first tab
    // at 112.
    vector2 pointer(static_cast<float>(w) / 2, s * 32 + fh / 2 - s * 128);
    m_tutorialPointer.SetManager(&a->GetEffectManager());
    m_tutorialPointer.m_bank = 0;
    m_tutorialPointer.m_index = 56;
    m_tutorialPointer.m_flags = 0x2000;
    m_tutorialPointer.m_position = pointer;

    // An event names its own stage, so its play id replaces the one from the context before the
    // index is looked up. The change stays in this menu's copy of the play info.
    if (eventStage()) m_playInfo.stageId = m_playInfo.event->m_playId;
    m_stage = CalcSaleIdToStageSaveIdx(m_playInfo.stageId);
    const StageParam* stage = MenuStageParam(m_stage);
    if (stage == nullptr) {
        // An id from the save or the server that names no stage: nothing to show here.
        qelc_logPrint("mode select: stage id %d names no stage", m_playInfo.stageId);
        m_stage = -1;
        context->nextMenuId = MenuSystem::kMenuStart;
        return;
    }
    // Asks for the save data on each call, so the counter follows the balance while the menu is
    // up. Without an app the 0 hides it.
    m_titleBar.coinBalance = [] { return app() != nullptr ? app()->GetSaveData().m_coins : 0; };
    if (!fixedEventPlay()) {
        m_titleBar.Setup(true, true, false);
        m_titleBar.SetText(173, 212);
    } else {
        m_titleBar.Setup(false, true, false);
        m_titleBar.SetText(173, -1);
    }
    VeskPlayChoices& choices = a->GetPlayChoices();
    choices.shopContentId = stage->m_valueC0;

    m_card.Setup(m_playInfo, true, false);
    m_card.SetPosition(static_cast<float>(GetBaseOffsetX()), static_cast<float>(GetBaseOffsetY()) / 2 + 35);
    // Cleared before setupCards looks up the focus cards, so each visit starts at item 0 and skin
    // 0, while the avatar keeps the earlier choice.
    choices.item = 0;
    choices.skin = 0;
    m_scrollText.Setup();
    m_scrollText.SetPosition(0, fh - 12);
    RegistWidget(&m_titleBar);
    RegistWidget(&m_card);
    RegistWidget(&m_scrollText);

    setupTabs(s);

    const StageSaveParam* save = MenuStageSave(m_stage);
    // Shown without an event and until the purchase is made. setupTabs leaves out tabs from index
    // 3 up in that same case, so the button and those tabs do not appear together.
    if (m_noEvent && !stage->isPurchasedAC(save)) {
        m_buy.Setup(context);
        m_buy.SetPosition(static_cast<float>(w) / 2, s * 192 + fh / 2 - s * 122);
        m_buy.SetEnable(stage->isEnableAC());
        RegistWidget(&m_buy);
        m_buyShown = 1;
    }

    // The carousels are not registered as widgets: runCarousels, Paint, OnTouch and OnMove call
    // them directly, so tutorial steps can hold them back on their own.
    for (int k = 0; k < kCarouselCount; ++k) {
        MenuOptionSelectList& c = m_carousels[k];
        c.Setup(kSetupIds[k]);
        // Columns share the middle 90 percent of the width. On a width of 800 the first x is 40 -
        // 24 + 90 = 106 and the next ones follow 180 apart: 286, 466, 646.
        c.SetPosition(static_cast<float>(w) * 0.05f - 24 + static_cast<float>(w) * 0.9f * (2 * k + 1) / 8,
                      fh - 64);
        if (m_noEvent && tutorial(kSetupIds[k])) c.SetDrawFlg(false);
    }
    setupCards();

    GetMenuOutsideData()->Reset();
    // The outcome is kept so that Finalize or the destructor releases the texture just when it was
    // loaded.
    m_textureLoaded = a->LoadCommonTexture(kCommonTexture);
    vector2 centre;
    m_carousels[kAvatar].GetCalcPosition(centre);
    // All three pointers sit on the middle of the avatar carousel and start now; Paint picks which
    // one is seen.
    centre = vector2(centre.x + MenuOptionSelectList::kSize / 2, centre.y + MenuOptionSelectList::kSize / 2);
    placeEffect(m_pointer57, 57, true, centre);
    placeEffect(m_pointer58, 58, true, centre);
    placeEffect(m_pointer60, 60, true, centre);

    m_micDialog.SetSize(300, 200);
    m_micDialog.messageId = 636;
    m_micDialog.textId = 637;
    m_micDialog.setButtonText(0, 10038);
    m_micDialog.setButtonText(1, 10037);
    m_micDialog.SetPosition(static_cast<float>(w) / 2, fh / 2);
    readChoices();
}

void ModeSelectMenu::setupTabs(float s) {
    const StageParam* stage = MenuStageParam(m_stage);
    StageSaveParam* save = MenuStageSave(m_stage);
    VeskSaveData& data = app()->GetSaveData();
    const float fh = static_cast<float>(GetScreenHeight());
    const float bx = static_cast<float>(GetBaseOffsetX());
    const int kind = eventStage() ? m_playInfo.event->m_kind : 0;
    for (int i = 0; i < kDifficultyCount; ++i) {
        MenuDifficulyInfo info;
        info.index = i;
        if (eventStage()) {
            // Kind 0 lets every difficulty through, while kind 2 leaves the tab with index 1
            // alone.
            if (kind != 0 && kind - 1 != i) continue;
            // In an event the tabs from index 3 up need no purchase, just a stage that has them
            // enabled; ordinary play below asks for both.
            if (i >= 3 && !stage->isEnableAC()) continue;
            info.event = 1;
        } else {
            if (i >= 3 && !(stage->isEnableAC() && stage->isPurchasedAC(save))) continue;
            info.locked = (save->m_difficulty[i].m_flags & kFlagUnlocked) ? 0 : 1;
        }
        const StageDifficultyParam& d = save->m_difficulty[i];
        info.rating = d.m_rating;
        info.score = d.m_score;
        info.chain = d.m_maxChain;
        info.cleared = (d.m_flags & kFlagCleared) ? 1 : 0;
        info.played = (d.m_flags & kFlagPlayed) ? 1 : 0;
        // Two achievements lie side by side for each difficulty, so index 2 reads slots 4 and 5.
        info.achievement1 = data.m_stageAchievement[m_stage][2 * i];
        info.achievement2 = data.m_stageAchievement[m_stage][2 * i + 1];
        m_tabs[i].Setup(info, const_cast<StageParam&>(*stage));
        m_tabs[i].SetPosition(bx + 16, s * 48 * static_cast<float>(i) + fh / 2 - s * 128);
        RegistWidget(&m_tabs[i]);
        // Run looks at the results of shown tabs only, so a tab skipped above cannot start a
        // stage.
        m_tabShown[i] = 1;
        // A replay button needs both flags, and sits 6 scaled units below the top of its tab: 118
        // against 112 for the first row at a height of 480.
        if ((d.m_flags & kFlagUnlocked) && (d.m_flags & kFlagReplay)) {
            m_replay[i].Setup();
            m_replay[i].SetPosition(bx + 280, s * 48 * static_cast<float>(i) + fh / 2 - s * 122);
            RegistWidget(&m_replay[i]);
            m_replayShown[i] = 1;
        }
    }
}

void ModeSelectMenu::setupCards() {
    VeskAppMain* a = app();
    const VeskMasterData& master = a->GetMasterData();
    VeskSaveData& save = a->GetSaveData();
    VeskPlayChoices& choices = a->GetPlayChoices();

    MenuOptionSelectList& avatars = m_carousels[kAvatar];
    // The master data may list more players than the save has room for; the smaller count keeps
    // the index inside both. Items and skins are bounded the same way.
    const int players = std::min(master.m_playerCount, kPlayerMax);
    for (int i = 0; i < players; ++i) {
        if (!(save.m_playerSave[i].m_flags & kFlagUnlocked) || !master.m_players[i].isAvailable()) continue;
        const int icon = master.m_players[i].m_iconId;
        MenuOptionInfo info;
        info.id = i;
        info.uvList = static_cast<int16_t>(GetPlayerAvatarUV(icon));
        info.uvIndex = static_cast<int16_t>(GetPlayerAvatarIconIndex(icon));
        avatars.AddNodeWidget(new MenuOptionNode(info));
    }
    avatars.SetFocusNode(cardWithId(avatars, choices.avatar));
    // With a valid event the item, skin and microphone carousels stay without cards.
    if (validEventPlay()) return;

    if (m_noEvent && tutorial(124)) {
        // Granted before the item loop, so that a player who owned none still gets the card that
        // Run focuses through m_itemCard4. The count stops at kItemCountMax.
        ItemSaveParam& item = save.m_itemSave[kTutorialItem];
        item.m_count = std::min(item.m_count + 1, kItemCountMax);
    }
    MenuOptionSelectList& items = m_carousels[kItem];
    const int itemCount = std::min(master.m_itemCount, kItemMax);
    for (int i = 0; i < itemCount; ++i) {
        const int count = save.m_itemSave[i].m_count;
        // Entry 0 is listed whatever its count, which leaves a card to focus when nothing else is
        // owned.
        if (i != 0 && count == 0) continue;
        MenuOptionInfo info;
        info.id = i;
        info.uvList = 4;
        info.uvIndex = static_cast<int16_t>(master.m_items[i].m_icon);
        // Clamped before the narrowing to 16 bits.
        info.count = static_cast<int16_t>(std::clamp(count, 0, kItemCountMax));
        MenuOptionNode* card = new MenuOptionNode(info);
        if (i == kTutorialItem) m_itemCard4 = card;
        items.AddNodeWidget(card);
    }
    items.SetFocusNode(cardWithId(items, choices.item));

    MenuOptionSelectList& skins = m_carousels[kSkin];
    const int skinCount = std::min(master.m_skinCount, kSkinMax);
    for (int i = 0; i < skinCount; ++i) {
        // Skin 0 needs no unlock, so the default choice has a card.
        if (i != 0 && !(save.m_skinSave[i].m_flags & kFlagUnlocked)) continue;
        MenuOptionInfo info;
        info.id = i;
        info.uvList = 5;
        info.uvIndex = static_cast<int16_t>(master.m_skins[i].m_icon);
        skins.AddNodeWidget(new MenuOptionNode(info));
    }
    skins.SetFocusNode(cardWithId(skins, choices.skin));

    // Must precede the focus lookup below, which turns micMode into the focused card.
    if (m_noEvent && ((tutorial(64) && !tutorial(1)) || (tutorial(124) && !tutorial(6))))
        choices.micMode = false;
    MenuOptionSelectList& mic = m_carousels[kMic];
    for (int id : {kMicOff, kMicOn}) {
        MenuOptionInfo info;
        info.id = id;
        info.uvList = 0;
        info.uvIndex = static_cast<int16_t>(id == kMicOff ? 213 : 214);
        mic.AddNodeWidget(new MenuOptionNode(info));
    }
    mic.SetFocusNode(cardWithId(mic, choices.micMode ? kMicOn : kMicOff));
}

void ModeSelectMenu::Finalize() {
    if (m_textureLoaded && app() != nullptr) app()->ReleaseTexture(kCommonTexture);
    m_textureLoaded = false;
}

// Copies the focused cards into the members that updateScrollText and startStage use. Call it
// again after changing a focus by code, as Run does for the tutorial item.
void ModeSelectMenu::readChoices() {
    const VeskAppMain* a = app();
    const int avatar = a != nullptr ? const_cast<VeskAppMain*>(a)->GetPlayChoices().avatar : 0;
    m_avatar = m_carousels[kAvatar].GetFocusId(avatar);
    if (validEventPlay()) {
        m_item = 0;
        m_skin = 0;
    } else {
        m_item = m_carousels[kItem].GetFocusId(0);
        m_skin = m_carousels[kSkin].GetFocusId(0);
    }
    m_mic = m_carousels[kMic].GetFocusId(0) > kMicOff;
}

void ModeSelectMenu::runTutorialPointer() {
    // The effect starts when a tutorial step first needs it, and again if it is gone by then.
    if (m_tutorialPointer.GetEffect() == nullptr) m_tutorialPointer.PlayEffect(true, nullptr);
    m_tutorialPointer.Run();
}

void ModeSelectMenu::restoreMenuMusic() {
    // Does nothing unless previewMusic replaced the menu music. The ways back to the start menu
    // call it; startStage does not, since the game scene follows.
    if (m_musicPreviewed && app() != nullptr) app()->PlayMenuBGM("Begin_MENU_RESULT.m4a", 0.75f, 0);
}

void ModeSelectMenu::Run() {
    if (m_stage < 0) return;
    VeskAppMain* a = app();
    RunWidgets();
    m_pointer57.Run();
    m_pointer58.Run();
    m_pointer60.Run();

    if (m_titleBar.result == MenuWidget::kResultActivated) {
        // Cleared even when flag 135 refuses the press, or the press would take effect once the
        // flag drops.
        m_titleBar.result = MenuWidget::kResultNone;
        if (!tutorial(135)) {
            restoreMenuMusic();
            context->nextMenuId = MenuSystem::kMenuStart;
            m_titleBar.ReqChainEffect(context, 5);
        }
    }
    // Taken before the carousels run, so a focus changed by runCarousels reaches the members in
    // the next Run.
    readChoices();

    if (m_noEvent) {
        if (tutorial(64)) {
            if (tutorial(133)) runTutorialPointer();
            if (tutorial(136)) startStage(0, false);
        } else if (tutorial(135)) {
            // This tutorial step dictates the item. The second readChoices carries the forced
            // focus into m_item before flag 136 may start the stage.
            m_carousels[kItem].SetFocusNode(m_itemCard4);
            readChoices();
            if (tutorial(133)) runTutorialPointer();
            if (tutorial(136)) startStage(0, false);
        }
    }

    if (m_buyShown && m_buy.result == MenuWidget::kResultActivated) {
        // The tier confirmation of the store belongs to the online services; the press is taken here.
        m_buy.result = MenuWidget::kResultNone;
    }

    if (anyOpen()) {
        // Presses made under an open carousel are thrown away here, otherwise a stage would start
        // as soon as it closes.
        for (int i = 0; i < kDifficultyCount; ++i)
            m_tabs[i].result = m_replay[i].result = MenuWidget::kResultNone;
    } else if (!tutorial(135)) {
        // At most one start comes out of a frame: the lowest pressed tab wins, and replay buttons
        // are looked at only when no tab was pressed. The results are then cleared for all rows,
        // the losing ones included.
        int tab = -1;
        int replay = -1;
        for (int i = 0; i < kDifficultyCount && tab < 0; ++i)
            if (m_tabShown[i] && m_tabs[i].result == MenuWidget::kResultActivated) tab = i;
        for (int i = 0; i < kDifficultyCount && tab < 0 && replay < 0; ++i)
            if (m_replayShown[i] && m_replay[i].result == MenuWidget::kResultActivated) replay = i;
        for (int i = 0; i < kDifficultyCount; ++i)
            m_tabs[i].result = m_replay[i].result = MenuWidget::kResultNone;
        if (tab >= 0) startStage(tab, false);
        if (replay >= 0) startStage(replay, true);
    }

    if (!tutorial(135)) runCarousels();
    QelTouchPanel* panel = a->GetTouchInfo();
    if (panel != nullptr && panel->IsPress()) setTutorial(69);
    updateScrollText();
}

// Serves one open or close request per call. Requests found after it in the same pass are cleared
// and dropped, so two carousels cannot change state in one frame.
void ModeSelectMenu::runCarousels() {
    VeskAppMain* a = app();
    bool served = false;
    for (int k = 0; k < kCarouselCount; ++k) {
        MenuOptionSelectList& c = m_carousels[k];
        c.Run();
        const int r = c.result;
        if (r != MenuOptionSelectList::kResultOpen && r != MenuOptionSelectList::kResultClose) continue;
        c.result = MenuWidget::kResultNone;
        if (served) continue;
        served = true;
        a->PlaySE(10);
        if (r == MenuOptionSelectList::kResultClose) {
            // Closing on the microphone card asks for the dialog instead of raising a flag. The
            // context receives a pointer to a member, so this menu has to outlive the dialog's
            // use.
            if (k == kMic && c.GetFocusId(kMicOff) > kMicOff) {
                context->reqDialog = 1;
                context->dialogId = 0;
                context->dialog = &m_micDialog;
            } else if (k != kMic && c.GetFocusNode() != m_focusAtOpen) {
                // Raised only when the focus differs from the one stored at opening; carousel
                // index 1 raises flag 70.
                setTutorial(69 + k);
            }
            c.SetOpen(false);
            for (MenuOptionSelectList& other : m_carousels) other.enabled = 1;
        } else {
            m_focusAtOpen = c.GetFocusNode();
            // The script ends first: ending clears the signal flags, the one raised here among them.
            if (m_noEvent && tutorial(1) && !tutorial(2)) {
                // With a single avatar there is nothing to switch to, so the script is left
                // running.
                if (k == kAvatar && c.count > 1) {
                    a->EndTutorial();
                    setTutorial(104);
                }
                if (k == kMic) {
                    a->EndTutorial();
                    setTutorial(155);
                }
            }
            c.SetOpen(true);
            // The open carousel alone stays enabled, which also makes Paint drop the labels of the
            // others. Closing enables them all again.
            for (MenuOptionSelectList& other : m_carousels) other.enabled = &other == &c ? 1 : 0;
        }
    }
}

void ModeSelectMenu::updateScrollText() {
    VeskAppMain* a = app();
    const VeskMasterData& master = a->GetMasterData();
    // With no carousel open the key is one of two general message ids, 3 or 4, chosen by the
    // tutorial flags.
    int key = (!tutorial(40) && tutorial(41) && tutorial(42)) ? 3 : 4;
    char stat[kPlayerTextSize] = {};
    const char* text = nullptr;
    // The index is checked against the master data before it is used, as the members may hold an
    // id that fits no entry.
    if (m_carousels[kAvatar].IsOpen() && m_avatar >= 0 && m_avatar < master.m_playerCount) {
        key = kAvatarText + m_avatar;
        a->GetProgress().GetPlayerBottomInfo(stat, m_avatar, true, sizeof stat);
        text = a->GetSystemMessage(master.m_players[m_avatar].m_nameMessage);
    } else if (m_carousels[kItem].IsOpen() && m_item >= 0 && m_item < master.m_itemCount) {
        key = kItemText + m_item;
        text = master.m_items[m_item].m_name;
    } else if (m_carousels[kSkin].IsOpen() && m_skin >= 0 && m_skin < master.m_skinCount) {
        key = kSkinText + m_skin;
        text = master.m_skins[m_skin].m_name;
    } else if (m_carousels[kMic].IsOpen()) {
        key = m_mic ? 576 : 575;
    }
    // Setting the text just on a change keeps it from starting over every frame.
    if (key == m_shownMessage) return;
    // Changes from or to the general messages are silent. Going from 4 to 100002 makes no sound,
    // while 100002 to 100003 does.
    const bool quiet = m_shownMessage == 3 || m_shownMessage == 4 || key == 3 || key == 4;
    if (!quiet) a->PlaySE(3);
    m_shownMessage = key;
    // The avatar's status line comes first, and its name is the fallback when that line is empty.
    // Keys below kAvatarText are message ids, 575 and 576 for the microphone among them; the rest
    // use the name found above.
    if (stat[0] != 0) {
        m_scrollText.SetText(stat);
    } else if (key < kAvatarText) {
        m_scrollText.SetText(0, key);
    } else {
        m_scrollText.SetText(text);
    }
}

// Fills the hand-off for the game scene, then requests the scene change and the press effect. The
// choices must already be in the members, as they are read here and not from the carousels.
void ModeSelectMenu::startStage(int difficulty, bool replay) {
    VeskAppMain* a = app();
    MenuOutsideData* hand = GetMenuOutsideData();
    MenuIcon& pressed = replay ? static_cast<MenuIcon&>(m_replay[difficulty]) : m_tabs[difficulty];
    pressed.flashMode = 2;
    hand->Reset();
    hand->m_stageId = m_stage;
    hand->m_difficulty = difficulty;
    hand->m_replay = replay;
    hand->m_avatarId = m_avatar;
    hand->m_itemId = m_item;
    hand->m_skinId = m_skin;
    VeskPlayChoices& choices = a->GetPlayChoices();
    // A start made by the tutorial leaves micMode as it is instead of copying the microphone card.
    const bool tutorialStart = !replay && m_noEvent && (tutorial(64) || tutorial(135)) && tutorial(136);
    if (!tutorialStart) choices.micMode = m_mic;
    // A replay leaves the avatar, item and skin choices alone and does not mark the difficulty as
    // played. The stored avatar is what setupCards focuses on the next visit.
    if (!replay) {
        hand->m_event = m_playInfo.event;
        choices.avatar = m_avatar;
        choices.item = m_item;
        choices.skin = m_skin;
        if (StageSaveParam* save = MenuStageSave(m_stage))
            save->m_difficulty[difficulty].m_flags |= kFlagPlayed;
    }
    context->nextScene = VeskAppMain::kSceneGame;
    context->reqSceneChange = 1;
    a->PlaySE(6);
    vector2 p;
    pressed.CalculatePosition(p, true);
    const int x = static_cast<int>(p.x);
    const int y = static_cast<int>(p.y);
    const int w = static_cast<int>(pressed.size.x);
    const int h = static_cast<int>(pressed.size.y);
    if (replay) {
        // A replay's effect grows from a point in the middle of the button: a 40 by 20 button at
        // (280, 118) gives (300, 128).
        context->pressPos = vector2(static_cast<float>(x + w / 2), static_cast<float>(y + h / 2));
        context->pressSize = vector2(0, 0);
        context->pressFill = 1;
    } else {
        // The effect leaves out the top 14 units of the tab, so a height of 48 gives 34.
        context->pressPos = vector2(static_cast<float>(x), static_cast<float>(y + 14));
        context->pressSize = vector2(static_cast<float>(w), static_cast<float>(h - 14));
        context->pressFill = 0;
    }
    context->reqPressEffect = 1;
}

void ModeSelectMenu::OnTouch(int id, int x, int y, bool down) {
    if (m_stage < 0) return;
    if (down && !tutorial(122)) setTutorial(122);
    if (m_noEvent && tutorial(135)) return;
    for (MenuOptionSelectList& c : m_carousels) c.OnTouch(id, x, y, down);
    // The card reacts on release, and only after the carousels have had the touch and none is
    // open.
    if (!down && !anyOpen() && m_card.CheckHit(x, y)) {
        m_card.OnSelect(id, x, y, nullptr);
        if (!m_previewDone) {
            // Set before the attempt, so a preview that fails is not loaded again on the next tap.
            m_previewDone = 1;
            previewMusic();
        }
    }
}

// Loads the stage's chart for difficulty 0 just to learn the name of its music, then plays that in
// place of the menu music.
void ModeSelectMenu::previewMusic() {
    VeskAppMain* a = app();
    const StageParam* stage = MenuStageParam(m_stage);
    if (a == nullptr || stage == nullptr) return;
    std::vector<unsigned char> bytes;
    if (!std::make_unique<GameScene>(*a)->loadStageDat(bytes, m_stage, 0, false)) return;
    // A chart is far too large for the stack.
    auto chart = std::make_unique<VeskGameData>();
    chart->Initialize();
    if (chart->LoadGameData(bytes.data(), static_cast<int>(bytes.size()), false) == 1 &&
        !chart->m_music1.empty()) {
        const std::string name = chart->m_music1 + ".ogg";
        // The name comes out of the chart data. Both checks come before anything is stopped, so a
        // refused name or an absent file leaves the current music playing.
        if (vesk_isSafeRelativeName(name.c_str()) && vesk_try_isExistFileSound(name.c_str())) {
            // Tells restoreMenuMusic that the menu music has to be brought back.
            m_musicPreviewed = 1;
            QelSoundManager& sound = a->GetSoundManager();
            // Both channels are stopped before their sounds are unloaded and slot 0 is filled
            // anew.
            sound.Stop(0, false);
            sound.Stop(1, false);
            sound.UnloadSoundData(0);
            sound.UnloadSoundData(1);
            sound.LoadSoundData(name.c_str(), 0, false);
            if (QelSoundSource* source = sound.Play(0, 0, true, true))
                source->SetVolume(std::clamp(static_cast<float>(stage->m_valueF), 0.0f, 1.0f));
            sound.PlayReady(0);
        }
    }
    // Reached also when the chart did not load or its music was turned down.
    chart->Release();
}

void ModeSelectMenu::OnTouchID(int id, int x, int y, bool down, int rectId) {
    if (m_stage < 0) return;
    if (m_noEvent && tutorial(124)) return;
    // Flag 133 keeps touches from the widgets while the tutorial pointer is up.
    if (!tutorial(133)) OnTouchIDWidgets(id, x, y, down, rectId);
    // The coin counter doubles as a button to the product list of the start menu once flags 5 and
    // 1 are set. The test for a negative id keeps an unregistered icon from matching.
    if (down && tutorial(5) && tutorial(1) && !fixedEventPlay() && rectId >= 0 &&
        rectId == m_titleBar.coinIcon.touchRectId) {
        VeskAppMain* a = app();
        a->PlaySE(4);
        a->GetMenuKeep().hubState = StartMenu::kStateProducts;
        a->GetMenuKeep().listIndex = 3;
        restoreMenuMusic();
        context->nextMenuId = MenuSystem::kMenuStart;
        context->pressPos = vector2(static_cast<float>(x), static_cast<float>(y));
        context->pressSize = vector2(0, 0);
        context->pressFill = 1;
        context->reqPressEffect = 1;
    }
}

void ModeSelectMenu::OnMove(int id, int x, int y, int dx, int dy) {
    if (m_stage < 0 || (m_noEvent && tutorial(135))) return;
    for (MenuOptionSelectList& c : m_carousels) c.OnMove(id, x, y, dx, dy);
}

void ModeSelectMenu::OnEvent(int e) {
    if (e == 3 && m_micDialog.getButtonResult() == 1 && app() != nullptr) {
        // Written straight to the play choices, because the menu is left here and startStage,
        // which would copy m_mic, does not run.
        app()->GetPlayChoices().micMode = true;
        context->nextMenuId = MenuSystem::kMenuMicSetting;
    }
}

bool ModeSelectMenu::isEnableBackKey() {
    return !(m_noEvent && tutorial(124));
}

// Undoes one layer per press: the dialog first, then open carousels, and only then the menu
// itself.
bool ModeSelectMenu::onBackKeyAction(MenuSystem* system) {
    if (m_micDialog.IsOpen()) {
        m_micDialog.Close();
        return true;
    }
    bool closed = false;
    for (MenuOptionSelectList& c : m_carousels) {
        if (!c.IsOpen()) continue;
        // Posts the request instead of closing at once, so runCarousels goes through its usual
        // sound, flags and enabling.
        c.result = MenuOptionSelectList::kResultClose;
        closed = true;
    }
    if (closed) return true;
    restoreMenuMusic();
    return MenuBase::onBackKeyAction(system);
}

void ModeSelectMenu::Paint(QelGraphics3D& g) {
    if (m_stage < 0) return;
    // The registered widgets go first, so the carousels and side shades lie over them.
    PaintWidgets(g);
    g.m_color = MenuIcon::kWhite;
    const int h = GetScreenHeight();
    for (int k = 0; k < kCarouselCount; ++k) {
        MenuOptionSelectList& c = m_carousels[k];
        if (!c.GetDrawFlg()) continue;
        if (c.enabled) {
            vector2 p;
            c.GetCalcPosition(p);
            MenuDrawUVMessageID(g, kLabels[k], 0, static_cast<int>(p.x + c.size.x / 2), h - 72, 18);
        }
        c.Paint(g);
        g.m_color = MenuIcon::kWhite;
    }
    if (m_noEvent && tutorial(116)) {
        const MenuNodeWidget* focus = m_carousels[kAvatar].GetFocusNode();
        // Pointer 60 is for a focused card that has a child widget; otherwise 58 goes with an open
        // carousel and 57 with a closed one.
        if (focus != nullptr && focus->GetFirstChild() != nullptr) {
            m_pointer60.Paint(g);
        } else if (m_carousels[kAvatar].IsOpen()) {
            m_pointer58.Paint(g);
        } else {
            m_pointer57.Paint(g);
        }
    }
    // The same flags under which Run starts and advances this pointer.
    if (m_noEvent && (tutorial(64) || tutorial(135)) && tutorial(133)) m_tutorialPointer.Paint(g);
    vector2 a;
    m_carousels[kAvatar].GetCalcPosition(a);
    const int w = GetScreenWidth();
    const int black = QelGraphics3D::CalcRGBAColor(0, 0, 0, 255);
    const int clear = QelGraphics3D::CalcRGBAColor(0, 0, 0, 0);
    const int top = static_cast<int>(a.y);
    const int height = static_cast<int>(m_carousels[kAvatar].size.y);
    // Black at the outer edge fading to clear inwards, mirrored on the right, so cards fade out at
    // the screen's sides. Drawn last to cover the carousels.
    g.FillRect(0, top, kShadeWidth, height, black, clear, black, clear);
    g.FillRect(w - kShadeWidth, top, kShadeWidth, height, clear, black, clear, black);
    g.m_color = MenuIcon::kWhite;
}
