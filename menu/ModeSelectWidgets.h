#pragma once
// The widgets of the mode select screen. MenuDifficulyTab is the folder-tab
// card of one difficulty (name, level, best score and chain, rating and
// achievement marks, greyed when locked) that fires when pressed;
// MenuDifficulyInfo is what it is set up from. MenuOptionSelectList is a
// one-card-wide carousel of MenuOptionNode cards that opens into a strip three
// cards high across the screen when tapped (result 9), lets the player fling
// to another card and asks to close on a tap (result 10), keeping the card
// nearest its own x as the focused one. ModeSelectBuyButton offers the
// extra chart set.
//
// Threads: rendering thread only.
#include <cstdint>

#include "app/MenuEffect.h"
#include "menu/MenuIcon.h"
#include "menu/MenuNodeList.h"

class MenuContext;
struct StageParam;

struct MenuDifficulyInfo {
    int index = 0;
    int rating = 6;
    int score = 0;
    int chain = 0;
    unsigned char cleared = 0;
    unsigned char played = 0;
    unsigned char achievement1 = 0;
    unsigned char achievement2 = 0;
    unsigned char event = 0;
    unsigned char locked = 0;
};

class MenuDifficulyTab : public MenuIcon {
  public:
    static constexpr int kWidth = 256;
    static constexpr int kHeight = 44;
    static constexpr int kNeverPlayedEffect = 24;

    MenuDifficulyTab();
    ~MenuDifficulyTab() override;

    void Run() override;
    void Paint(QelGraphics3D& g) override;
    void OnTouchID(int id, int x, int y, bool down, int rectId) override;
    void DrawFlash2(QelGraphics3D& g, int x, int y, int w, int h) override;

    using MenuIcon::Setup;
    void Setup(const MenuDifficulyInfo& info, StageParam& stage);
    // Whether a press starts the difficulty (not locked, and a normal tab only
    // once its tutorial lock is off).
    bool IsPlayable() const;
    const MenuDifficulyInfo& GetInfo() const { return m_info; }
    MenuEffect& GetEffect() { return m_effect; }

    // Sprites of UV list 0 for a rating code (-1: none); rating 6 or unplayed shows none.
    static void RatingSprites(int rating, bool played, int& main, int& extra);

  private:
    void _Paint(QelGraphics3D& g, vector2& pos);
    void _Paint_Locked(QelGraphics3D& g, vector2& pos);
    bool tutorialLocked() const;

    MenuIcon m_image;
    MenuEffect m_effect;
    MenuDifficulyInfo m_info;
    StageParam* m_stage = nullptr;  // not owned
};

struct MenuOptionInfo {
    int id = 0;
    int16_t uvList = -1;
    int16_t uvIndex = -1;
    int16_t count = 0;
};

class MenuOptionNode : public MenuNodeWidget {
  public:
    static constexpr int kSize = 48;

    explicit MenuOptionNode(const MenuOptionInfo& info);
    ~MenuOptionNode() override;

    void Paint(QelGraphics3D& g) override;
    void Setup(const MenuOptionInfo& info);
    const MenuOptionInfo& GetInfo() const { return m_info; }

  private:
    MenuIcon m_icon;
    MenuOptionInfo m_info;
};

class MenuOptionSelectList : public MenuNodeList {
  public:
    static constexpr int kResultOpen = 9;
    static constexpr int kResultClose = 10;
    static constexpr int kSize = 48;
    static constexpr int kWobble = 10;
    static constexpr int kTapMargin = 12;

    MenuOptionSelectList();
    ~MenuOptionSelectList() override;

    void Run() override;
    void Paint(QelGraphics3D& g) override;
    void OnMove(int id, int x, int y, int dx, int dy) override;
    void OnTouch(int id, int x, int y, bool down) override;
    bool CheckActive(MenuNodeWidget* node) const override;
    void CalcLimit() override;
    void CalcMove() override;

    void Setup(int id);
    void SetOpen(bool b);
    // A card of this list becomes the focused and selected one, placed on the
    // list's position; null or a card of another list changes nothing.
    void SetFocusNode(MenuNodeWidget* node);
    bool GetDrawFlg() const { return drawFlg != 0; }
    void SetDrawFlg(bool b) { drawFlg = b ? 1 : 0; }
    bool IsOpen() const { return open != 0; }
    MenuNodeWidget* GetFocusNode() const { return focus; }
    int GetSetupId() const { return setupId; }
    // The focused card's id, or fallback when the list has no focused card.
    int GetFocusId(int fallback) const;

    unsigned char open = 0;
    MenuNodeWidget* focus = nullptr;  // not owned: a card of the chain
    MenuEffect leftEffect;
    MenuEffect rightEffect;
    int touchX = 0;
    int setupId = 0;
    unsigned char drawFlg = 1;

  protected:
    void nodeGone(MenuNodeWidget* node) override;

  private:
    bool contains(const MenuNodeWidget* node) const;
    void pinOnList(MenuNodeWidget* node, bool target);
};

class ModeSelectBuyButton : public MenuIcon {
  public:
    ModeSelectBuyButton();

    void Run() override { MenuIcon::Run(); }
    void Paint(QelGraphics3D& g) override;
    void OnTouchID(int id, int x, int y, bool down, int rectId) override;
    void DrawFlash2(QelGraphics3D& g, int x, int y, int w, int h) override;

    using MenuIcon::Setup;
    void Setup(MenuContext* ctx);
    void SetEnable(bool b) { enable = b ? 1 : 0; }
    bool IsEnabled() const { return enable != 0; }
    void PaintEnable(QelGraphics3D& g);
    void PaintDisable(QelGraphics3D& g);

    MenuContext* context = nullptr;  // not owned
    unsigned char enable = 0;
};
