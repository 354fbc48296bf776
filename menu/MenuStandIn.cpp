/*
 * Draws a white label such as "menu 7", placed by the middle of the screen, and logs the id when
 * the menu is initialized.
 */
#include "menu/MenuStandIn.h"

#include <string>

#include "engine/framework/QelGraphics3D.h"
#include "engine/host/veskViewController.h"
#include "menu/MenuDraw.h"
#include "qelc/QelcLibUtil.h"

void MenuStandIn::Initialize() {
    qelc_logPrint("menu %d: stand-in", m_id);
}

void MenuStandIn::Paint(QelGraphics3D& g) {
    const std::string label = "menu " + std::to_string(m_id);
    g.m_color = 0xFFFFFFFFu;
    MenuDrawMessage(g, label.c_str(), GetScreenWidth() / 2, GetScreenHeight() / 2, 18);
}
