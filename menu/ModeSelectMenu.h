#pragma once
// The mode select screen (menu 1), between picking a stage and playing it: the
// stage's card, a tab per difficulty the player may play with its results, a
// replay button beside each difficulty with a saved replay, the buy button of
// the extra chart set, and the avatar, item, skin and microphone carousels.
// Pressing a tab (or a replay button) fills the hand-over record and asks for
// the play scene. In event play the event record fixes the stage and may fix
// the difficulty, the item and the skin.
//
// A stage id that names no stage (also an event's play id) sends the player
// back to the start menu before anything is built.
//
// Threads: rendering thread only.
#include <memory>

#include "app/MenuEffect.h"
#include "menu/MenuBase.h"
#include "menu/MenuDialog.h"
#include "menu/MenuIconKinds.h"
#include "menu/MenuPlayNode.h"
#include "menu/MenuScrollText.h"
#include "menu/MenuTitleBar.h"
#include "menu/ModeSelectWidgets.h"

class ModeSelectMenu : public MenuBase {
  public:
    enum Carousel { kAvatar = 0, kItem = 1, kSkin = 2, kMic = 3, kCarouselCount = 4 };
    static constexpr int kMicOff = 1;
    static constexpr int kMicOn = 2;
    static constexpr int kTutorialItem = 4;
    static constexpr int kCommonTexture = 12;

    ModeSelectMenu();
    ~ModeSelectMenu() override;

    void Initialize() override;
    void Finalize() override;
    void Run() override;
    void Paint(QelGraphics3D& g) override;
    void OnMove(int id, int x, int y, int dx, int dy) override;
    void OnTouch(int id, int x, int y, bool down) override;
    void OnTouchID(int id, int x, int y, bool down, int rectId) override;
    void OnEvent(int e) override;
    void EnterForeground() override {}
    bool isEnableBackKey() override;
    bool onBackKeyAction(MenuSystem* system) override;

    MenuTitleBar& GetTitleBar() { return m_titleBar; }
    MenuPlayNode& GetCard() { return m_card; }
    MenuDifficulyTab& GetTab(int i) { return m_tabs[i]; }
    MenuReplayIcon& GetReplayButton(int i) { return m_replay[i]; }
    MenuOptionSelectList& GetCarousel(int k) { return m_carousels[k]; }
    ModeSelectBuyButton& GetBuyButton() { return m_buy; }
    MenuDialogYesNo& GetMicDialog() { return m_micDialog; }
    // Whether tab (or replay button) i was set up and registered this visit.
    bool HasTab(int i) const { return m_tabShown[i] != 0; }
    bool HasReplay(int i) const { return m_replayShown[i] != 0; }
    bool HasBuyButton() const { return m_buyShown != 0; }
    int GetStageIndex() const { return m_stage; }
    int GetShownMessage() const { return m_shownMessage; }
    bool IsMusicPreviewed() const { return m_musicPreviewed != 0; }
    // The choices the carousels hold now.
    int ChosenAvatar() const { return m_avatar; }
    int ChosenItem() const { return m_item; }
    int ChosenSkin() const { return m_skin; }
    bool ChosenMic() const { return m_mic; }

  private:
    bool eventRecord() const { return m_noEvent == 0; }
    bool eventStage() const;
    bool fixedEventPlay() const;
    bool validEventPlay() const;
    bool tutorial(int flag) const;
    void setTutorial(int flag);
    bool anyOpen() const;
    void setupTabs(float s);
    void setupCards();
    void readChoices();
    void runCarousels();
    void updateScrollText();
    void startStage(int difficulty, bool replay);
    void restoreMenuMusic();
    void runTutorialPointer();
    // The stage's first music on channel 0, from the easy chart's music name.
    void previewMusic();

    MenuTitleBar m_titleBar;
    MenuPlayNode m_card;
    MenuScrollText m_scrollText;
    MenuDifficulyTab m_tabs[6];
    MenuReplayIcon m_replay[6];
    MenuOptionSelectList m_carousels[kCarouselCount];
    ModeSelectBuyButton m_buy;
    MenuDialogYesNo m_micDialog;
    MenuEffect m_pointer57;
    MenuEffect m_pointer58;
    MenuEffect m_pointer60;
    MenuEffect m_tutorialPointer;
    int m_shownMessage = 0;
    MenuOptionNode* m_itemCard4 = nullptr;    // not owned: a card of the item carousel
    MenuNodeWidget* m_focusAtOpen = nullptr;  // not owned: a card of the open carousel
    unsigned char m_musicPreviewed = 0;
    unsigned char m_previewDone = 0;
    unsigned char m_eventInvalid = 0;
    unsigned char m_noEvent = 0;

    MenuPlayInfo m_playInfo;
    int m_stage = -1;
    int m_avatar = 0;
    int m_item = 0;
    int m_skin = 0;
    bool m_mic = false;
    bool m_textureLoaded = false;
    unsigned char m_tabShown[6] = {};
    unsigned char m_replayShown[6] = {};
    unsigned char m_buyShown = 0;
};
