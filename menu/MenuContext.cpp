/*
 * Owns the alert texts and keeps the short history of menus that were left.
 */
#include "menu/MenuContext.h"

#include <cstring>

namespace {

char* copyText(const char* text) {
    if (text == nullptr) return nullptr;
    const size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

}  // namespace

MenuContext::~MenuContext() {
    delete[] alertTitle;
    delete[] alertMessage;
    delete[] alertButton1;
    delete[] alertButton2;
}

void MenuContext::ReqAlertView(int id, const char* title, const char* message, const char* button1,
                               const char* button2) {
    char* copies[4] = {copyText(title), copyText(message), copyText(button1), copyText(button2)};
    char** held[4] = {&alertTitle, &alertMessage, &alertButton1, &alertButton2};
    for (int i = 0; i < 4; ++i) {
        delete[] * held[i];
        *held[i] = copies[i];
    }
    reqAlert = 1;
    alertId = id;
}

void MenuContext::SetPrevMenu(int previous, int next) {
    // Going back to the menu last left steps the ring back one slot instead of recording. From
    // index 0, a switch 0 to 5 stores 0 in slot 1; the switch 5 to 0 finds it there and returns to
    // slot 0.
    if (prevMenuRing[prevMenuIndex] == next) {
        prevMenuIndex = (prevMenuIndex + 2) % 3;
    } else {
        prevMenuIndex = (prevMenuIndex + 1) % 3;
        prevMenuRing[prevMenuIndex] = previous;
    }
}
