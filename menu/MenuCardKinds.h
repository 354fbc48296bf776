#pragma once
// The list rows that no menu of the game builds yet: a section heading, the
// row offering to restore earlier purchases, a ranking row and the "MORE" row
// closing a ranking list. Kept small: a background, their texts, and a tap
// that reports result 3.
//
// Threads: rendering thread only.
#include <string>

#include "menu/MenuNodeList.h"

class MenuHeadNode : public MenuNodeWidget {
  public:
    static constexpr int kHeight = 24;

    // A system message when id > 0, else text.
    void Setup(int id, const char* text);
    void Paint(QelGraphics3D& g) override;

    int messageId = 0;
    std::string text;
};

class MenuRestoreNode : public MenuNodeWidget {
  public:
    static constexpr int kHeight = 75;

    void Setup(const char* explanation);
    void Paint(QelGraphics3D& g) override;
    void OnSelect(int, int, int, MenuNodeWidget*) override { result = kResultActivated; }

    std::string explanation;
};

struct MenuEventRankInfo {
    int rank = 0;
    int avatar = -1;
    int score = 0;
    int minutesSincePlay = 0;
    int rivalKind = 0;  // 0 none
    unsigned char own = 0;
    std::string name;
};

class MenuEventRankNode : public MenuNodeWidget {
  public:
    static constexpr int kHeight = 48;

    void Setup(const MenuEventRankInfo& info);
    void Paint(QelGraphics3D& g) override;
    void OnSelect(int, int, int, MenuNodeWidget*) override { result = kResultActivated; }
    // "%d 時間前" from an hour on, else "%d 分前".
    static std::string AgeText(int minutes);

    MenuEventRankInfo info;
};

class MenuEventRankMoreNode : public MenuNodeWidget {
  public:
    static constexpr int kHeight = 32;

    void Setup();
    void Paint(QelGraphics3D& g) override;
    void OnSelect(int, int, int, MenuNodeWidget*) override { result = kResultActivated; }
};
