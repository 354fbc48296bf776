/*
 * Declares the controls that settings screens are built from, each a MenuWidget that takes
 * per-frame, paint and touch calls. Containers hand those calls on with RunChild, PaintChild,
 * OnMoveChild and OnTouchChild, while the gauge keeps a plain value with its limits. The slide bar
 * adds touch input and a value text to the gauge, and the slide bar control holds one bar and two
 * icons as members. The radio button group owns its check boxes on the heap.
 */
#pragma once
// The controls of the settings screens: a label with an optional box, a gauge
// showing a value between limits, a slide bar the finger sets, a slide bar
// between minus and plus icons, and the check box and radio buttons.
//
// Threads: rendering thread only.
#include <memory>
#include <string>
#include <vector>

#include "menu/MenuIconKinds.h"

class LabelWidget : public MenuWidget {
  public:
    void Run() override { RunChild(); }
    void Paint(QelGraphics3D& g) override;
    void OnMove(int id, int x, int y, int dx, int dy) override { OnMoveChild(id, x, y, dx, dy); }
    void OnTouch(int id, int x, int y, bool down) override { OnTouchChild(id, x, y, down); }

    void rewind();
    void setTextID(int id);
    void setString(const char* s);

    vector2 textOffset;
    int textAnchor = 18;
    int textId = 0;
    std::string labelText;
    int textFont = -1;
    int textSize = 16;
    int boxMode = 0;  // 0 none, 1 outline, other values filled
    unsigned boxColor = 0;
};

class GaugeWidget : public MenuWidget {
  public:
    void Paint(QelGraphics3D& g) override;

    void rewind();
    void setValue(int v);
    void setLimit(int a, int b);
    void setColor(unsigned outline, unsigned fill);

    int value = 0;
    int minimum = 0;
    int maximum = 100;
    float marker = 0.0f;
    unsigned outlineColor = 0xFFFFFFFFu;
    // Colours are packed RGBA with alpha in the lowest byte, so this default is an opaque mid
    // grey.
    unsigned fillColor = 0x808080FFu;
    int barHeight = 8;

  protected:
    // The anchored top-left corner.
    void corner(int& x, int& y) const;
};

class SlideBarWidget : public GaugeWidget {
  public:
    static constexpr int kValueTextSize = 32;
    using ValueDisplayRule = void (*)(char* text, int capacity, SlideBarWidget& bar);

    void Run() override {}
    void Paint(QelGraphics3D& g) override;
    void OnMove(int id, int x, int y, int dx, int dy) override;
    void OnTouch(int id, int x, int y, bool down) override;

    // This hides GaugeWidget::rewind rather than overriding it, as neither is virtual, so a call
    // through a GaugeWidget pointer or reference runs the base version.
    void rewind();
    // Zero and negative values are ignored and the former denominator stays, so through this
    // setter it never drops below its initial 1.
    void setDenominator(int d) {
        if (d > 0) denominator = d;
    }
    // The value text as painted.
    void valueText(char* text, int capacity);

    unsigned char enabled = 1;
    int labelId = -1;
    int denominator = 1;
    ValueDisplayRule valueDisplayRule = nullptr;
};

class SlideBarControlWidget : public MenuWidget {
  public:
    void Run() override { RunChild(); }
    void Paint(QelGraphics3D& g) override { PaintChild(g); }
    void OnMove(int id, int x, int y, int dx, int dy) override;
    void OnTouch(int id, int x, int y, bool down) override;
    void UpdateCalcPosition() override;

    void SetupDefault();

    SlideBarWidget bar;
    MenuSelectIcon minusIcon;
    MenuSelectIcon plusIcon;
    MenuWidget* touchedChild = nullptr;
};

class CheckBoxWidget : public MenuSelectIcon {
  public:
    void Setup() override;
    void OnTouchID(int id, int x, int y, bool down, int rectId) override;

    void registStatusUV(int list, int entry0, int entry1);
    int getStatus() const { return status; }
    void setStatus(int s);

    int status = 0;
    int statusList = 0;
    int statusUV[2] = {34, 35};
    unsigned char toggle = 1;
};

class RadioButtonWidget : public MenuWidget {
  public:
    void Run() override;
    void Paint(QelGraphics3D& g) override { PaintChild(g); }
    void OnTouchID(int id, int x, int y, bool down, int rectId) override;
    void RegistTouchRect(QelTouchPanel& panel) override;

    void Setup(int count);
    CheckBoxWidget* getCheckBox(int i) const;
    void setSelectButton(int i);
    int getSelectButton() const;

  private:
    // The boxes live on the heap, so a raw pointer to one stays valid when the vector grows and
    // ends only when that box is destroyed.
    std::vector<std::unique_ptr<CheckBoxWidget>> m_boxes;
};
