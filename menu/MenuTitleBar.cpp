/*
 * Lays out the bar's icons as child widgets, turns touches into result codes and draws the bar.
 * Setup has to run before SetText, which writes its label onto the back icon that Setup creates.
 * RegistTouchRect gives the icons the ids that OnTouchID later compares; a back press lands in the
 * bar's own result, an extra press in the extra icon's.
 */
#include "menu/MenuTitleBar.h"

#include <cstdio>
#include <cstdlib>

#include "app/VeskAppMain.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/host/veskViewController.h"
#include "menu/MenuContext.h"
#include "menu/MenuDraw.h"
#include "menu/MenuWidgetRect.h"

int MenuTitleBar::GetFigureCnt(int n) {
    // Widened before llabs so that the lowest int has a magnitude too. 1250 is then cut to 125, 12
    // and 1, giving 4 digits.
    long long v = std::llabs(static_cast<long long>(n));
    int digits = 1;
    while (v >= 10) {
        v /= 10;
        ++digits;
    }
    return digits;
}

void MenuTitleBar::Setup(bool back, bool coins, bool extra) {
    result = kResultNone;
    SetSize(static_cast<float>(GetScreenWidth()), kHeight);
    SetPosition(0, 0);
    if (back) {
        if (!backIcon) backIcon = std::make_unique<MenuSelectIcon>();
        backIcon->Setup();
        backIcon->SetPosition(4, 4);
        backIcon->SetParent(this);
    }
    showCoins = coins ? 1 : 0;
    coinIcon.Setup();
    coinIcon.SetUV(0, 114);
    coinIcon.SetAnchor(18);
    coinIcon.SetSize(16, 8);
    coinY = 0;
    // Far off the screen until Paint finds a balance to show and moves it beside the digits.
    coinIcon.SetPosition(0, -10000);
    coinIcon.SetParent(this);
    if (extra) {
        if (!extraIcon) extraIcon = std::make_unique<MenuSelectIcon>();
        extraIcon->Setup();
        extraIcon->SetUV(0, 117);
        extraIcon->SetAnchor(18);
        extraIcon->SetPosition(20, 16);
        extraIcon->SetParent(this);
    } else {
        extraIcon.reset();
    }
    titleId = -1;
}

void MenuTitleBar::SetText(int title, int backLabel) {
    titleId = title;
    if (!backIcon) return;
    backIcon->labelId = backLabel;
    backIcon->labelAnchor = 17;
    backIcon->labelOffset = vector2(static_cast<float>(static_cast<int>(backIcon->size.x + 4)),
                                    static_cast<float>(static_cast<int>(backIcon->size.y / 2)));
}

void MenuTitleBar::OnTouchID(int, int, int, bool down, int rectId) {
    // A negative id has to go first: an icon that found the panel full keeps touchRectId -1 and
    // would match it.
    if (!down || rectId < 0) return;
    if (backIcon && rectId == backIcon->touchRectId) result = kResultActivated;
    if (extraIcon && rectId == extraIcon->touchRectId) extraIcon->result = kResultActivated;
}

void MenuTitleBar::RegistTouchRect(QelTouchPanel& panel) {
    if (backIcon) backIcon->RegistTouchRect(panel);
    coinIcon.RegistTouchRect(panel);
    if (extraIcon) extraIcon->RegistTouchRect(panel);
}

void MenuTitleBar::ReqChainEffect(MenuContext* ctx, int se) {
    if (ctx == nullptr || !backIcon) return;
    if (VeskAppMain* app = VeskAppMain::GetMain()) app->PlaySE(se);
    vector2 p;
    backIcon->CalculatePosition(p, true);
    // Two units in on each side, so a 32 by 32 icon gets a 28 by 28 effect.
    ctx->pressPos = vector2(p.x + 2, p.y + 2);
    ctx->pressSize = vector2(backIcon->size.x - 4, backIcon->size.y - 4);
    ctx->reqPressEffect = 1;
    ctx->pressFill = 1;
}

void MenuTitleBar::Paint(QelGraphics3D& g) {
    const MenuRect r = MenuPlaceOf(*this);
    const int x = r.x;
    const int y = r.y;
    const int w = r.w;
    const int h = r.h;
    g.m_color = 0x000000FFu;
    g.FillRect(x, y, w, h);
    g.m_color = MenuIcon::kWhite;
    if (titleId >= 0) MenuDrawUVMessageID(g, titleId, 2, x + w / 2, y + h / 2 + 4, 18);
    const int balance = coinBalance ? coinBalance() : -1;
    if (showCoins && balance >= 1) {
        // Nine units per digit and a margin of 10: a balance of 1250 on a bar 480 wide puts the
        // icon at 480 - 36 - 10 = 434.
        coinIcon.SetPosition(static_cast<float>(w - 9 * GetFigureCnt(balance) - 10),
                             static_cast<float>(coinY - 10 - y));
        coinIcon.UpdateCalcPosition();
        coinIcon.Paint(g);
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", balance);
        g.m_color = MenuIcon::kWhite;
        MenuDrawUVMessage(g, digits, 1, x + w - 2, coinY - 30 + h / 2 + 4, 20);
    }
    g.m_color = MenuIcon::kWhite;
    g.DrawLine(x + 8, y + h, x + w - 8, y + h);
    if (backIcon) backIcon->Paint(g);
    if (extraIcon) extraIcon->Paint(g);
}
