/*
 * Implements the labels, gauges, sliders, check boxes and radio groups of the menus. A slider is a
 * gauge that also turns a finger position into a value, and the slider control adds minus and plus
 * icons and passes each touch to the child it hit. Check boxes toggle themselves unless they
 * belong to a radio group, which turns that off, collects their results in Run and keeps at most
 * one box selected. Gauge values are plain integers between two limits; a slider's denominator
 * affects only the displayed text.
 */
#include "menu/MenuFormWidgets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/framework/QelGraphics3D.h"
#include "menu/MenuDraw.h"

namespace {

constexpr unsigned kWhite = 0xFFFFFFFFu;
constexpr unsigned kBarFill = 0x009E96FFu;

}  // namespace

void LabelWidget::rewind() {
    textOffset = vector2(0, 0);
    textAnchor = 18;
    textId = 0;
    textFont = -1;
    textSize = 16;
    boxMode = 0;
    boxColor = 0;
}

void LabelWidget::setTextID(int id) {
    textId = id;
    // A label shows either an id or a string, so setting one drops the other. setString must zero
    // the id because Paint prefers it.
    labelText.clear();
}

void LabelWidget::setString(const char* s) {
    textId = 0;
    labelText = s != nullptr ? s : "";
}

void LabelWidget::Paint(QelGraphics3D& g) {
    if (boxMode != 0) {
        g.m_color = boxColor;
        const int x = static_cast<int>(calcPos.x + anchorOffset.x);
        const int y = static_cast<int>(calcPos.y + anchorOffset.y);
        // Mode 1 outlines the box and other nonzero modes fill it. The box starts at the anchored
        // corner, while the text below is placed from calcPos itself, the anchor point.
        if (boxMode == 1) {
            g.DrawRect(x, y, static_cast<int>(size.x), static_cast<int>(size.y));
        } else {
            g.FillRect(x, y, static_cast<int>(size.x), static_cast<int>(size.y));
        }
    }
    const bool byId = textId > 0;
    if (byId || !labelText.empty()) {
        g.m_color = kWhite;
        const int x = static_cast<int>(calcPos.x + textOffset.x);
        const int y = static_cast<int>(calcPos.y + textOffset.y);
        // Font -1 selects the system font at textSize; other values index the UV fonts, where
        // textSize has no effect.
        if (textFont == -1) {
            MenuSystemFontScope font(g, textSize);
            if (byId) {
                MenuDrawMessageID(g, textId, x, y, textAnchor);
            } else {
                MenuDrawMessage(g, labelText.c_str(), x, y, textAnchor);
            }
        } else if (byId) {
            MenuDrawUVMessageID(g, textId, textFont, x, y, textAnchor);
        } else {
            MenuDrawUVMessage(g, labelText.c_str(), textFont, x, y, textAnchor);
        }
    }
    PaintChild(g);
}

void GaugeWidget::rewind() {
    value = 0;
    minimum = 0;
    maximum = 100;
    marker = 0;
    outlineColor = kWhite;
    fillColor = 0x808080FFu;
    barHeight = 8;
}

void GaugeWidget::setValue(int v) {
    // std::clamp needs minimum <= maximum, which setLimit ensures by sorting its arguments. Code
    // that writes the fields directly must keep that order.
    value = std::clamp(v, minimum, maximum);
}

void GaugeWidget::setLimit(int a, int b) {
    minimum = std::min(a, b);
    maximum = std::max(a, b);
    // The value is pulled into the new range: 80 becomes 50 when the limits change to 0 and 50.
    value = std::clamp(value, minimum, maximum);
}

void GaugeWidget::setColor(unsigned outline, unsigned fill) {
    outlineColor = outline;
    fillColor = fill;
}

void GaugeWidget::corner(int& x, int& y) const {
    vector2 p;
    // Painting and finger input both take the bar's left edge from here, so the drawn fill and the
    // touched value line up.
    CalculatePosition(p, true);
    x = static_cast<int>(p.x);
    y = static_cast<int>(p.y);
}

void GaugeWidget::Paint(QelGraphics3D& g) {
    int x, top;
    corner(x, top);
    // Centres the bar in the widget's height: a height of 20 with a bar of 8 leaves 6 above it.
    const int y = static_cast<int>(static_cast<float>(top) + (size.y - static_cast<float>(barHeight)) / 2.0f);
    const int w = static_cast<int>(size.x);
    // Equal limits would divide by zero, so they show an empty bar. Otherwise a width of 80 with
    // limits 10 to 50 and value 20 fills 20 pixels.
    const int filled = minimum == maximum ? 0
                                          : static_cast<int>(size.x * static_cast<float>(value - minimum) /
                                                             static_cast<float>(maximum - minimum));
    g.m_color = fillColor;
    g.FillRect(x, y, filled, barHeight);
    g.m_color = outlineColor;
    g.DrawRect(x, y, w, barHeight);
    // The marker is a percentage of the width, independent of the limits: 50 on a width of 80
    // outlines the first 40 pixels.
    if (marker != 0.0f) g.DrawRect(x, y, static_cast<int>(marker * size.x / 100.0f), barHeight);
}

void SlideBarWidget::rewind() {
    GaugeWidget::rewind();
}

void SlideBarWidget::valueText(char* text, int capacity) {
    // A custom rule takes precedence and must respect the capacity it is given. Without one, value
    // 150 with denominator 100 reads "1.50", and denominator 1 prints the plain integer.
    if (valueDisplayRule != nullptr) {
        valueDisplayRule(text, capacity, *this);
    } else if (denominator == 1) {
        std::snprintf(text, static_cast<size_t>(capacity), "%d", value);
    } else {
        std::snprintf(text, static_cast<size_t>(capacity), "%.2lf",
                      static_cast<double>(value) / static_cast<double>(denominator));
    }
}

void SlideBarWidget::Paint(QelGraphics3D& g) {
    GaugeWidget::Paint(g);
    int x, y;
    corner(x, y);
    MenuSystemFontScope font(g, 12);
    g.m_color = kWhite;
    if (labelId >= 0) MenuDrawMessageID(g, labelId, x, y - 2, 17);
    // Zeroed so that a display rule that writes nothing leaves an empty text.
    char text[kValueTextSize] = {};
    valueText(text, kValueTextSize);
    MenuDrawMessage(g, text, x + static_cast<int>(size.x), y - 2, 20);
}

void SlideBarWidget::OnMove(int, int x, int, int, int) {
    // A bar squeezed to nothing by its icons takes no value from the finger.
    if (!enabled || size.x <= 0) return;
    int left, top;
    corner(left, top);
    // A finger beyond either end gives the limit on that side. The clamp relies on the positive
    // width checked above.
    const int c = static_cast<int>(std::clamp(static_cast<float>(x - left), 0.0f, size.x));
    if (minimum == maximum) return;
    // Subtracting as doubles avoids integer overflow for limits far apart. On a bar 80 wide with
    // limits 0 to 100, a finger 30 from the left gives 37.5, which rounds to 38.
    const double span = static_cast<double>(maximum) - static_cast<double>(minimum);
    value = static_cast<int>(minimum + std::round(c * span / static_cast<double>(size.x)));
}

void SlideBarWidget::OnTouch(int id, int x, int y, bool down) {
    // A press moves the value to the finger at once; a release leaves it as it is.
    if (down) OnMove(id, x, y, 0, 0);
}

void SlideBarControlWidget::SetupDefault() {
    SetAnchor(18);
    SetSize(100, 20);
    minusIcon.Setup();
    minusIcon.SetParent(this);
    minusIcon.SetAnchor(18);
    minusIcon.SetUV(0, 219);
    plusIcon.Setup();
    plusIcon.SetParent(this);
    plusIcon.SetAnchor(18);
    plusIcon.SetUV(0, 218);
    bar.value = 0;
    bar.minimum = 0;
    bar.maximum = 100;
    bar.marker = 0;
    bar.barHeight = 8;
    bar.SetParent(this);
    bar.SetAnchor(18);
    bar.setColor(kWhite, kBarFill);
    // Must come after the icons have their pictures, because the layout reads their widths.
    UpdateCalcPosition();
}

void SlideBarControlWidget::UpdateCalcPosition() {
    // The control's own position is updated first and the children's last, since they are placed
    // relative to it.
    MenuWidget::UpdateCalcPosition();
    const float w = size.x;
    const float h = size.y;
    const float mw = minusIcon.size.x;
    const float pw = plusIcon.size.x;
    minusIcon.SetPosition(mw / 2.0f, h / 2.0f);
    plusIcon.SetPosition(w - pw / 2.0f, h / 2.0f);
    bar.SetPosition(w / 2.0f, h / 2.0f);
    // Each icon takes one and a half times its width, leaving half an icon as a gap. With a width
    // of 100 and icons of 20, the bar is 40 wide and spans 30 to 70.
    bar.SetSize(
        w - static_cast<float>(static_cast<int>(static_cast<float>(static_cast<int>(mw * 1.5f)) + pw * 1.5f)),
        h);
    minusIcon.UpdateCalcPosition();
    plusIcon.UpdateCalcPosition();
    bar.UpdateCalcPosition();
}

void SlideBarControlWidget::OnMove(int id, int x, int y, int dx, int dy) {
    // Moves go to the child that was pressed, even after the finger has slid off it, until the
    // next touch event.
    if (touchedChild != nullptr) touchedChild->OnMove(id, x, y, dx, dy);
}

void SlideBarControlWidget::OnTouch(int id, int x, int y, bool down) {
    touchedChild = nullptr;
    if (!down) return;
    touchedChild = CheckHitChild(x, y);
    if (touchedChild == nullptr) return;
    touchedChild->OnTouch(id, x, y, true);
    // The icons step the stored integer by one and stop at the limits; with denominator 100, one
    // step changes the shown number by 0.01.
    if (touchedChild == &minusIcon) bar.value = std::max(bar.minimum, bar.value - 1);
    if (touchedChild == &plusIcon) bar.value = std::min(bar.maximum, std::max(bar.minimum, bar.value + 1));
}

void CheckBoxWidget::Setup() {
    MenuSelectIcon::Setup();
    statusList = 0;
    statusUV[0] = 34;
    statusUV[1] = 35;
    toggle = 1;
    // The status survives Setup, and any value but 1 shows the first picture.
    SetUV(statusList, statusUV[status == 1 ? 1 : 0]);
    labelAnchor = 17;
    // Computed after SetUV so that it uses the picture's size: the label starts 2 pixels right of
    // the box, at half its height.
    labelOffset = vector2(static_cast<float>(static_cast<int>(size.x + 2)),
                          static_cast<float>(static_cast<int>(size.y / 2)));
}

void CheckBoxWidget::registStatusUV(int list, int entry0, int entry1) {
    statusList = list;
    statusUV[0] = entry0;
    statusUV[1] = entry1;
    SetUV(statusList, statusUV[status == 1 ? 1 : 0]);
}

void CheckBoxWidget::setStatus(int s) {
    status = s;
    // Other values are stored but leave the picture unchanged.
    if (s == 0 || s == 1) SetUV(statusList, statusUV[s]);
}

void CheckBoxWidget::OnTouchID(int, int, int, bool down, int rectId) {
    if (!down || rectId != touchRectId || touchRectId < 0) return;
    result = kResultActivated;
    // The result is raised even when toggle is off, which is how a radio group learns of the tap.
    if (toggle) setStatus(status == 1 ? 0 : 1);
}

void RadioButtonWidget::Setup(int count) {
    // Frees the earlier boxes, so pointers obtained from getCheckBox are no longer valid after
    // another Setup.
    m_boxes.clear();
    for (int i = 0; i < count; ++i) {
        auto box = std::make_unique<CheckBoxWidget>();
        box->Setup();
        // Must follow the box's Setup, which turns toggling on. A box that toggled itself would
        // already be selected when Run looks at it, and the choice would be missed.
        box->toggle = 0;
        box->SetParent(this);
        m_boxes.push_back(std::move(box));
    }
}

CheckBoxWidget* RadioButtonWidget::getCheckBox(int i) const {
    return i >= 0 && i < static_cast<int>(m_boxes.size()) ? m_boxes[static_cast<size_t>(i)].get() : nullptr;
}

void RadioButtonWidget::setSelectButton(int i) {
    // An index that matches no box, such as -1, clears the whole group.
    for (int k = 0; k < static_cast<int>(m_boxes.size()); ++k)
        m_boxes[static_cast<size_t>(k)]->setStatus(k == i);
}

int RadioButtonWidget::getSelectButton() const {
    for (int k = 0; k < static_cast<int>(m_boxes.size()); ++k)
        if (m_boxes[static_cast<size_t>(k)]->getStatus() == 1) return k;
    return -1;
}

void RadioButtonWidget::Run() {
    int chosen = -1;
    for (int k = 0; k < static_cast<int>(m_boxes.size()); ++k) {
        CheckBoxWidget& box = *m_boxes[static_cast<size_t>(k)];
        if (box.result != kResultActivated) continue;
        // The result is consumed here, so one tap counts once. Tapping the selected box changes
        // nothing, and if several boxes were tapped in one frame the highest index wins.
        box.result = kResultNone;
        if (box.getStatus() == 0) chosen = k;
    }
    if (chosen >= 0) setSelectButton(chosen);
    RunChild();
}

void RadioButtonWidget::OnTouchID(int id, int x, int y, bool down, int rectId) {
    if (!down) return;
    // The touch is offered to the whole group; each box compares the rectangle index with its own.
    for (auto& box : m_boxes) box->OnTouchID(id, x, y, down, rectId);
}

void RadioButtonWidget::RegistTouchRect(QelTouchPanel& panel) {
    for (auto& box : m_boxes) box->RegistTouchRect(panel);
}
