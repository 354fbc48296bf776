#pragma once
// Holds the place of a menu screen that is not built yet: it draws its id in
// the system font, says so once in the log, and keeps the default back key
// (the start menu, or the title from the start menu).
//
// Threads: rendering thread only.
#include "menu/MenuBase.h"

class MenuStandIn : public MenuBase {
  public:
    explicit MenuStandIn(int id) : m_id(id) {}

    void Initialize() override;
    void Finalize() override {}
    void Run() override {}
    void Paint(QelGraphics3D& g) override;

    int GetId() const { return m_id; }

  private:
    int m_id = 0;
};
