/*
 * Keeps a menu's widgets as bare pointers in a fixed table and forwards running, painting and
 * touches to them in registration order. Nothing here deletes a widget, so each must outlive its
 * place in the table. The back key only leaves a request in the shared context.
 */
#include "menu/MenuBase.h"

#include "app/VeskAppMain.h"
#include "menu/MenuSystem.h"
#include "menu/MenuWidget.h"

void MenuBase::RegistWidget(MenuWidget* w) {
    if (widgetCount < kWidgetMax) widgets[widgetCount++] = w;
}

void MenuBase::RunWidgets() {
    for (int i = 0; i < widgetCount; ++i) widgets[i]->Run();
}

void MenuBase::PaintWidgets(QelGraphics3D& g) {
    for (int i = 0; i < widgetCount; ++i) widgets[i]->Paint(g);
}

void MenuBase::OnTouchIDWidgets(int id, int x, int y, bool down, int rectId) {
    for (int i = 0; i < widgetCount; ++i) widgets[i]->OnTouchID(id, x, y, down, rectId);
}

void MenuBase::ResetTouchRectAll() {
    // With -1, dialogs and check boxes ignore touches until they are given a rectangle again.
    for (int i = 0; i < widgetCount; ++i) widgets[i]->touchRectId = -1;
}

void MenuBase::RegistTouchRect(QelTouchPanel& panel) {
    for (int i = 0; i < widgetCount; ++i) widgets[i]->RegistTouchRect(panel);
}

void MenuBase::EnterForeground() {
    if (system != nullptr) system->SendWakeup();
}

bool MenuBase::onBackKeyAction(MenuSystem* s) {
    VeskAppMain* app = VeskAppMain::GetMain();
    if (app != nullptr) app->PlaySE(5);
    if (context == nullptr) return true;
    if (context->currentMenuId != 0) {
        // The dialog is shut before the switch is requested.
        if (s != nullptr) s->ForceCloseDialog();
        context->nextMenuId = 0;
    } else if (app != nullptr) {
        app->ChangeScene(VeskAppMain::kSceneTitle);
    }
    return true;
}
