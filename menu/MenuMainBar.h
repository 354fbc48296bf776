#pragma once
// The start menu's bar of five tabs at the bottom of the screen. It slides
// open and shut by 68 units (8 per frame, 16 when fast), opens again by
// itself after a delay once the player has played, marks tabs with badges
// and new-tab effects, and remembers which tabs the player has visited (in
// the save) and the badge numbers already seen (preferences
// "VLW_ICON_NO_00".."04"). Tabs whose tutorial flag 32 + i is set are locked.
//
// Threads: rendering thread only.
#include "app/MenuEffect.h"
#include "menu/MenuIconKinds.h"

class MenuMainBar : public MenuWidget {
  public:
    static constexpr int kTabCount = 5;
    static constexpr int kSlide = 68;
    static constexpr int kSlowStep = 8;
    static constexpr int kFastStep = 16;
    static constexpr int kTabSound = 3;

    void Run() override;
    void Paint(QelGraphics3D& g) override;
    void OnTouchID(int id, int x, int y, bool down, int rectId) override;
    void RegistTouchRect(QelTouchPanel& panel) override;

    void Setup();
    void SetSelectID(int id);
    void PlaySelectEffect();
    void OpenTab(bool sound);
    void CloseTab(bool arm, int delay, bool sound);
    void ChangeIndicateTab();
    // One step of a slide under way; false when none is.
    bool Slide();
    void SetIconBadge(int tab, int badgeId, int iconNo);
    // Bits outside 0-31 (they come from the server) are ignored.
    void AddInformationBadge(int tab, int bit);
    void ClearInformationBadge();

    // Whether tab i was visited (a bit of the save's tab-bar state).
    static bool IsVisited(int tab);

    MenuMainBarIcon tabs[kTabCount];
    MenuEffect selectEffects[kTabCount];
    MenuEffect newEffects[kTabCount];
    MenuWidget handle;
    int selectedTab = -1;
    int barFrame = 0;
    unsigned char open = 0;
    int slideLeft = 0;
    int reopenTimer = 0;
    unsigned char fastSlide = 0;

  private:
    vector2 tabCentre(int i) const;
    void setOpen(bool on);
    void toggle();
    void paintBar(QelGraphics3D& g, unsigned edge, int labelAlpha);
};
