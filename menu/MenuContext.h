#pragma once
// The request block between the menu system and the current menu: the menu
// writes a field or raises a one-byte request, the system serves it in the
// same or the next frame. MenuPlayInfo and BuyMenuSetting carry the chosen
// stage and what the buy menu sells from one menu to the next.
//
// Threads: rendering thread only.
#include "app/EventInfo.h"
#include "app/SmartPtr.h"
#include "app/StageProduct.h"
#include "app/VLProduct.h"
#include "engine/framework/QelMath.h"

class MenuDialog;

struct MenuPlayInfo {
    MenuPlayInfo() = default;
    MenuPlayInfo(const MenuPlayInfo& other) = default;
    // SmartPtr's assignment keeps the counts when both hold the same object
    // and empties the target for an empty source.
    MenuPlayInfo& operator=(const MenuPlayInfo& other) = default;

    int stageId = -1;
    SmartPtr<VLProduct> product;
    SmartPtr<StageProduct> stageProduct;
    SmartPtr<EventInfo> event;
};

struct BuyMenuSetting {
    int kind = -1;  // 0 stage, 1 avatar, 2 item; -1 never set
    SmartPtr<VLProduct> product;
    SmartPtr<StageProduct> stageProduct;
};

class MenuContext {
  public:
    static constexpr int kNone = 255;

    MenuContext() = default;
    ~MenuContext();
    MenuContext(const MenuContext&) = delete;
    MenuContext& operator=(const MenuContext&) = delete;

    // Raises reqAlert for alert id with owned copies of the four texts (a
    // null text stays null); the copies held before are freed afterwards, so
    // a caller may pass the context's own texts.
    void ReqAlertView(int id, const char* title, const char* message, const char* button1,
                      const char* button2);
    // The menu left most recently (255 when none).
    int GetPrevMenu() const { return prevMenuRing[prevMenuIndex]; }
    // The ring rule of a switch from previous to next.
    void SetPrevMenu(int previous, int next);

    int nextMenuId = kNone;
    int currentMenuId = kNone;
    int prevMenuRing[3] = {kNone, kNone, kNone};
    int prevMenuIndex = 0;
    int nextScene = kNone;
    int menuParam = kNone;
    MenuPlayInfo playInfo;
    BuyMenuSetting buySetting;
    int eventId = -1;
    unsigned char reqSceneChange = 0;
    unsigned char reqTouchRect = 0;
    unsigned char reqDialog = 0;
    unsigned char reqPurchase = 0;
    unsigned char reqAlert = 0;
    unsigned char reqProductInfo = 0;
    unsigned char reqRestore = 0;
    unsigned char reqPressEffect = 0;
    unsigned char pressFill = 0;
    vector2 pressPos;
    vector2 pressSize;
    int alertId = 0;
    char* alertTitle = nullptr;  // the four alert texts are owned, from new[]
    char* alertMessage = nullptr;
    char* alertButton1 = nullptr;
    char* alertButton2 = nullptr;
    int alertActiveId = -1;
    int alertResult = 0;
    int dialogId = -1;
    MenuDialog* dialog = nullptr;  // owned by the menu that set it
};
