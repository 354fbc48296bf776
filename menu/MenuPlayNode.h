#pragma once
// The cards of the menu lists, 75 units high and one screen wide.
// MenuPlayNode, the song card: artwork that flips about its vertical axis,
// the title (19, 16 or 12 units, the first that fits), artist, badges, price,
// a pulsing preview mark and the new or locked effect of its stage.
// MenuUpgradeNode, the shop card for coins, avatars and items.
//
// Stage indices come from offer ids and save records: only 0 <= index < the
// stage count names a stage; any other card shows no master texts and plays
// no effect.
//
// Threads: rendering thread only.
#include <memory>
#include <string>

#include "app/SmartPtr.h"
#include "app/VLProduct.h"
#include "menu/MenuContext.h"
#include "menu/MenuIconKinds.h"
#include "menu/MenuNodeList.h"
#include "menu/MenuScrollText.h"

struct StageParam;
struct StageSaveParam;

// The master record and the save record of stage index i, or null outside the tables.
const StageParam* MenuStageParam(int index);
StageSaveParam* MenuStageSave(int index);

// Places the eight badge icons from x 76 by their badge codes.
void MenuLayoutBadges(MenuIcon* icons, const int* codes);

class MenuPlayNode : public MenuNodeWidget {
  public:
    static constexpr int kHeight = 75;
    static constexpr int kBadgeCount = 8;
    static constexpr int kFlipStep = 6;
    // Result codes of a tap on the artwork.
    static constexpr int kResultPreviewOn = 7;
    static constexpr int kResultPreviewOff = 8;

    MenuPlayNode() = default;

    void Run() override;
    void Paint(QelGraphics3D& g) override;
    void OnTouch(int, int, int, bool) override {}
    void OnSelect(int id, int x, int y, MenuNodeWidget* previous) override;
    void OnRelease(MenuNodeWidget*) override { previewState = 0; }

    void Setup(const MenuPlayInfo& info, bool detailMode, bool animated);
    void UpdatePlayInfo(const MenuPlayInfo& info);
    void SetScrollText(const char* text);
    void SetBottomText(const char* text);
    void ResetState();
    static int GetFigureCnt(int n);
    // The stage index of the card (from its stage id), or -1 when it names no stage.
    int StageIndex() const;

    MenuIcon artwork;
    MenuIcon backing;
    MenuIcon badgeIcons[kBadgeCount];
    MenuPlayInfo playInfo;
    MenuEffect* newEffect = nullptr;     // not owned
    MenuEffect* lockedEffect = nullptr;  // not owned
    std::unique_ptr<MenuScrollText> scrollText;
    std::string bottomText;
    unsigned char detail = 0;
    unsigned char animate = 0;
    int previewState = 0;  // 0 idle, 1 preview on, 2 preview off, 3 chosen
    int flipAngle = 0;
    unsigned char showTexts = 1;
    int animClock = 0;
    // The friend reward step shown on the card of stage 0 (6 shows "MAX").
    int rewardStep = 0;

  private:
    void paintFlip(QelGraphics3D& g, int index);
    void paintDetailTexts(QelGraphics3D& g, const StageParam& stage, int x0, int y);
    void paintOfferTexts(QelGraphics3D& g, int index, int x0, int y);
    void paintRewardStep(QelGraphics3D& g, int x0, int y);
};

struct MenuUpgradeInfo {
    int kind = 0;  // 0 coins, 1 avatar, 2 item
    int id = -1;
    int16_t spriteList = -1;  // negative: keep
    int16_t spriteIndex = -1;
    uint8_t count = 255;  // 255: no count
    SmartPtr<VLProduct> product;
    uint8_t owned = 0;
    uint8_t enabled = 1;
};

class MenuUpgradeNode : public MenuNodeWidget {
  public:
    static constexpr int kHeight = 75;
    static constexpr int kBadgeCount = 8;

    void Paint(QelGraphics3D& g) override;
    void OnSelect(int, int, int, MenuNodeWidget*) override { result = kResultActivated; }
    void OnRelease(MenuNodeWidget*) override {}

    void Setup(const MenuUpgradeInfo& info);
    void UpdateUpgradeInfo(const MenuUpgradeInfo& info);

    MenuIcon artwork;
    MenuIcon backing;
    MenuIcon badgeIcons[kBadgeCount];
    MenuPointIcon priceIcon1;
    MenuPointIcon priceIcon2;
    MenuEffect* upgradeEffect = nullptr;  // not owned
    int kind = 0;
    int id = -1;
    int spriteList = -1;
    int spriteIndex = -1;
    int count = 255;
    unsigned char owned = 0;
    unsigned char enabled = 1;
    SmartPtr<VLProduct> product;
};
