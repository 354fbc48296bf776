#pragma once
// The black bar at the top of every menu: the title in UV font 2, a back icon
// and an extra icon made on first need, and the coin counter, shown while the
// balance is at least 1.
//
// Threads: rendering thread only.
#include <functional>
#include <memory>

#include "menu/MenuIconKinds.h"

class MenuTitleBar : public MenuWidget {
  public:
    static constexpr int kHeight = 32;

    MenuTitleBar() = default;

    void Paint(QelGraphics3D& g) override;
    void OnTouchID(int id, int x, int y, bool down, int rectId) override;
    void RegistTouchRect(QelTouchPanel& panel) override;

    virtual void Setup(bool back, bool coins, bool extra);
    void SetText(int title, int backLabel);
    void ReqChainEffect(MenuContext* ctx, int se);
    // Decimal digits of |n| (1 for 0).
    static int GetFigureCnt(int n);

    MenuSelectIcon* GetBackIcon() const { return backIcon.get(); }
    MenuSelectIcon* GetExtraIcon() const { return extraIcon.get(); }

    int titleId = -1;
    std::unique_ptr<MenuSelectIcon> backIcon;
    MenuSelectIcon coinIcon;
    std::unique_ptr<MenuSelectIcon> extraIcon;
    unsigned char showCoins = 0;
    int coinY = 0;
    // The coin balance the server last reported; without a source the counter is hidden.
    std::function<int()> coinBalance;
};
