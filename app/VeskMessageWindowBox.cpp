/*
 * Runs one modal message window: a Start call stores the text and restarts the animation,
 * ExecMsgWindow advances it, and DrawMsgWindow paints the current step without changing the
 * window's state. The box opens as a widening line, grows in height, waits for a touch and then
 * shrinks the same way back. Sub text and icon have to be set after the Start call, because
 * starting clears both. Touch, sounds, textures, tutorial flags and system messages come through
 * the host, which is never null, so calls to it go unchecked.
 */
#include "app/VeskMessageWindowBox.h"

#include <algorithm>

#include "app/VeskMasterData.h"
#include "app/VeskMessageFormat.h"
#include "engine/framework/QelFont.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/UVList.h"
#include "qelc/QelcLibUtil.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBoxFill = 0x000000FFu;
constexpr int kOpenSE = 11;
constexpr int kMinBoxHeight = 120;
constexpr int kFullSteps = 7;
constexpr int kStepWidth = 44;

// Anchors: 2 centred across, 4 right, 16 centred down, 32 bottom; 8 and 1 are top and left.
constexpr int kAnchorTopCentre = 10;
constexpr int kAnchorLeftMiddle = 17;
constexpr int kAnchorCentre = 18;
constexpr int kAnchorRightMiddle = 20;
constexpr int kAnchorBottomCentre = 34;

// Tutorial flags that change the window's look.
constexpr int kFlagOpaqueDim = 113;
constexpr int kFlagUnlockIcon = 117;
constexpr int kFlagTabIcon = 146;
constexpr int kFlagCentreIcon = 153;

// Stands in until the application hands its services over: no touch, no
// flags, no textures, nothing played or sent.
class NoHost : public VeskMessageWindowHost {
  public:
    const char* GetSystemMessage(int) override { return nullptr; }
    bool IsTouched() override { return false; }
    bool GetTutorialFlag(int) override { return false; }
    UVList* GetUVList(int) override { return nullptr; }
    bool IsTextureLoaded(int) override { return false; }
    void LoadCommonTexture(int) override {}
    void ReleaseTexture(int) override {}
    void PlaySE(int) override {}
    void ConfirmTier() override {}
};

// Built on first use and shared by windows that have no host; it holds no state, so sharing does
// no harm.
NoHost& noHost() {
    static NoHost host;
    return host;
}

bool isConfirmCode(int code) {
    return code >= 96 && code <= 98;
}

// A bonus id names an entry 1 .. count - 1 of its table.
bool bonusIdValid(int id, int count) {
    return id >= 1 && id < count;
}

}  // namespace

// Offsets are centres measured from the top of the box. For text height 40 and icon height 64 the
// text part is 120 and the box 120 + 64 + 16 = 200. With iconOnTop false the icon centre is at 44
// and the text centre at 140. With it true the pair is centred as one block, text at 60 and icon
// at 128, so the icon sits below the text.
VeskMsgWindowLayout vesk_msgWindowLayout(int textHeight, bool hasIcon, int iconHeight, bool iconOnTop) {
    VeskMsgWindowLayout out;
    const int h = textHeight;
    const int e = iconHeight;
    const int k = std::max(h + 24, kMinBoxHeight);
    out.boxHeight = k;
    out.iconOffset = 12;
    out.textOffset = 0;
    if (!hasIcon) return out;
    out.boxHeight = k + e + 16;
    if (iconOnTop) {
        out.iconOffset = (h + e + 16) / 2 + out.boxHeight / 2 - e / 2;
        out.textOffset = h / 2 + out.boxHeight / 2 - (h + e + 16) / 2;
    } else {
        out.iconOffset = e / 2 + 12;
        out.textOffset = e + k / 2 + 16;
    }
    return out;
}

// Turns the animation step into pixels, in sevenths of the full size. States 0 and 4 change the
// width at height 0, states 1 and 3 change the height at full width 308, and state 2 is full size.
// For box height 120, state 1 at counter 3 gives 308 by 120 * 3 / 7 = 51.
VeskMsgWindowBoxSize vesk_msgWindowBoxSize(int state, int counter, int boxHeight) {
    int w = 0;
    int h = 0;
    switch (state) {
        case 0:
            w = counter;
            break;
        case 1:
            w = kFullSteps;
            h = counter;
            break;
        case 2:
            w = kFullSteps;
            h = kFullSteps;
            break;
        case 3:
            w = kFullSteps;
            h = kFullSteps - counter;
            break;
        case 4:
            w = kFullSteps - counter;
            break;
        default:
            break;
    }
    VeskMsgWindowBoxSize out;
    out.width = w > 0 ? kStepWidth * w : 0;
    // The clamps keep a size from going negative if the counter passes kFullSteps while the box
    // shrinks.
    out.height = std::max(0, boxHeight * h / kFullSteps);
    return out;
}

VeskMessageWindowBox::VeskMessageWindowBox() : m_host(&noHost()) {}

void VeskMessageWindowBox::SetHost(VeskMessageWindowHost* host) {
    m_host = host != nullptr ? host : &noHost();
}

// Just the pointers are kept, so both objects must outlive their use here. While either is null,
// StartLevelUpBonusWindow opens nothing.
void VeskMessageWindowBox::SetBonusSources(const VeskMasterData* master, const VeskProgress* progress) {
    m_master = master;
    m_progress = progress;
}

void VeskMessageWindowBox::SetScreenSize(int width, int height) {
    m_screenWidth = width;
    m_screenHeight = height;
}

// A message the host does not have becomes the empty text, so callers can format and draw the
// result without a null check.
const char* VeskMessageWindowBox::message(int id) const {
    const char* text = m_host->GetSystemMessage(id);
    return text != nullptr ? text : "";
}

// The centre is fixed here from the current screen size; a later SetScreenSize changes the dimmed
// area but does not move an open window.
void VeskMessageWindowBox::StartMsgWindow(const char* text) {
    StartMsgWindow(text, m_screenWidth / 2, m_screenHeight / 2);
}

// Restarts from state 0 even when a window is already open. The hold counter is cleared too, so a
// hold has to be set afterwards; m_messageLock and m_pendingConfirmCode keep their values.
void VeskMessageWindowBox::StartMsgWindow(const char* text, int x, int y) {
    // A window opened over one that loaded its icon texture gives it back first.
    releaseIcon();
    m_text = text != nullptr ? text : "";
    m_subText.clear();
    m_hasSubText = false;
    m_open = true;
    m_state = 0;
    m_counter = 0;
    m_holdCounter = 0;
    m_centreX = static_cast<float>(x);
    m_centreY = static_cast<float>(y);
    m_iconTexture = -1;
    m_iconIndex = 0;
    m_iconOnTop = false;
    m_iconLoadedByWindow = false;
    m_format = 0;
    m_host->PlaySE(kOpenSE);
    qelc::CLibUtil::debugPrint(qelc_debugPrintEnabled(), "window open");
}

// Null removes the sub text, while an empty string still counts as having one.
void VeskMessageWindowBox::SetMsgWindowSubMessage(const char* text) {
    m_hasSubText = text != nullptr;
    m_subText = text != nullptr ? text : "";
}

void VeskMessageWindowBox::SetMsgWindowIcon(int texture, int index, bool onTop) {
    // The old texture is released while m_iconTexture still names it. Choosing another index in
    // the same texture keeps it loaded and keeps the note of who loaded it.
    if (texture != m_iconTexture) releaseIcon();
    m_iconTexture = texture;
    m_iconIndex = index;
    m_iconOnTop = onTop;
    // A texture that was already loaded belongs to someone else, so the flag stays unset and
    // releaseIcon leaves it alone. A negative texture means no icon.
    if (texture >= 0 && !m_host->IsTextureLoaded(texture)) {
        m_host->LoadCommonTexture(texture);
        m_iconLoadedByWindow = true;
    }
}

// Clearing the flag makes a second call harmless, so each path that ends or replaces a window can
// call this without checking.
void VeskMessageWindowBox::releaseIcon() {
    if (m_iconLoadedByWindow && m_iconTexture >= 0) m_host->ReleaseTexture(m_iconTexture);
    m_iconLoadedByWindow = false;
}

// Closes at once, without the shrinking steps. Unlike close(), it does not call ConfirmTier and
// leaves a pending confirm code as it is.
void VeskMessageWindowBox::DestroyMsgWindow() {
    if (!m_open) return;
    m_open = false;
    m_state = kStateClosed;
    m_counter = 0;
    releaseIcon();
    qelc::CLibUtil::debugPrint(qelc_debugPrintEnabled(), "window closed");
}

void VeskMessageWindowBox::close() {
    m_open = false;
    releaseIcon();
    qelc::CLibUtil::debugPrint(qelc_debugPrintEnabled(), "window closed");
    if (isConfirmCode(m_pendingConfirmCode)) {
        // Cleared before the call, so a window that ConfirmTier might open does not confirm the
        // same code again when it closes.
        m_pendingConfirmCode = 0;
        m_host->ConfirmTier();
    }
}

void VeskMessageWindowBox::StartMsgComErr() {
    StartMsgWindow(message(286));
    SetMsgWindowSubMessage(message(285));
}

void VeskMessageWindowBox::StartMsgVersionNG() {
    StartMsgWindow(message(357));
    SetMsgWindowSubMessage(message(347));
}

void VeskMessageWindowBox::StartMsgMaintenance() {
    StartMsgWindow(message(358));
}

// Returns true when a window was opened, so the caller can skip bonuses that show nothing. The
// level indexes m_levels directly; entry 0 stays zero, so level 0 has kind 0 and gives false. An
// id outside its table also gives false, before any window state changes.
bool VeskMessageWindowBox::StartLevelUpBonusWindow(int level, int i) {
    if (i < 0 || i > 1 || m_master == nullptr || m_progress == nullptr) return false;
    if (level < 0 || level >= m_master->m_levelCount || m_master->m_levels == nullptr) return false;
    const LevelBonus& bonus = m_master->m_levels[level].m_bonus[i];
    const int id = bonus.m_id;
    switch (bonus.m_kind) {
        case 0:
            return false;
        case 1:
        case 5:
        case 9: {
            if (!bonusIdValid(id, m_master->m_playerCount)) return false;
            char name[kPlayerTextSize];
            char info[kPlayerTextSize];
            m_progress->GetPlayerName(name, id);
            m_progress->GetPlayerBottomInfo(info, id, false);
            const std::string text =
                vesk_formatMessage(message(bonus.m_kind == 9 ? 221 : 218), {name}) + "\n" + info;
            StartMsgWindow(text.c_str());
            const int icon = m_master->m_players[id].m_iconId;
            // Has to follow StartMsgWindow, which resets the icon to none.
            SetMsgWindowIcon(GetPlayerAvatarUV(icon), GetPlayerAvatarIconIndex(icon), false);
            return true;
        }
        case 3:
        case 7: {
            if (!bonusIdValid(id, m_master->m_skinCount)) return false;
            const SkinParam& skin = m_master->m_skins[id];
            const std::string text = vesk_formatMessage(message(220), {skin.m_name}) + "\n" + message(69);
            StartMsgWindow(text.c_str());
            SetMsgWindowIcon(5, skin.m_icon, false);
            return true;
        }
        case 4:
        case 8: {
            if (!bonusIdValid(id, m_master->m_stageCount)) return false;
            // The formatted string is a temporary that lives until this call ends; StartMsgWindow
            // copies the text, so nothing is left pointing at it.
            StartMsgWindow(vesk_formatMessage(message(215), {m_master->m_stages[id].m_title}).c_str());
            return true;
        }
        case 2:
        case 6:
        case 10: {
            if (!bonusIdValid(id, m_master->m_itemCount)) return false;
            StartMsgWindow(vesk_formatMessage(message(416), {m_master->m_items[id].m_name}).c_str());
            return true;
        }
        default:
            // An unknown kind still opens a window, with no text, and reports true.
            StartMsgWindow("");
            return true;
    }
}

// One call is one animation step. The shown state does not time out: it first counts down the
// hold, ignoring touches, then waits for a touch while the message lock is off. With a hold of 3,
// the fourth call in that state is the first that can react.
void VeskMessageWindowBox::ExecMsgWindow() {
    if (!m_open || m_state >= kStateClosed) return;
    if (m_state == kStateShown) {
        if (m_holdCounter > 0)
            --m_holdCounter;
        else if (!m_messageLock && m_host->IsTouched()) {
            m_state = 3;
            m_counter = 0;
        }
        return;
    }
    if (++m_counter < kFramesPerState) return;
    m_counter = 0;
    // The counter starts again from 0 in every state, and leaving the last shrinking state ends
    // the window.
    if (++m_state == kStateClosed) close();
}

// Draws nothing without an icon or while the host has no UV list for it, so callers need not check
// first.
void VeskMessageWindowBox::drawIcon(QelGraphics3D& g, int x, int y, int anchor) {
    UVList* list = m_iconTexture >= 0 ? m_host->GetUVList(m_iconTexture) : nullptr;
    if (list != nullptr) g.DrawUVData(*list, m_iconIndex, x, y, anchor, 255);
}

void VeskMessageWindowBox::DrawMsgWindow(QelGraphics3D& g) {
    if (!m_open) return;
    QelFont* const previousFont = g.GetFont();
    QelFont* const font = g.GetSystemFont();
    // The font must be set before the layout is computed, because the text height is measured with
    // the current font.
    if (font != nullptr) {
        g.SetFont(font);
        font->SetSize(kFontSize);
    }
    const bool hasIcon = m_iconTexture >= 0;
    int iconHeight = 0;
    if (hasIcon) {
        const UVList* list = m_host->GetUVList(m_iconTexture);
        const UVData* entry = list != nullptr ? list->GetUVData(m_iconIndex) : nullptr;
        // If the entry cannot be found the height stays 0, but hasIcon still adds the 16 pixel gap
        // to the box.
        if (entry != nullptr) iconHeight = entry->h;
    }
    const VeskMsgWindowLayout layout = vesk_msgWindowLayout(g.GetStringHeightR(m_text.c_str(), kTextWidth),
                                                            hasIcon, iconHeight, m_iconOnTop);

    // The lowest byte is the opacity: the scene behind is blacked out fully when the flag is set
    // and about half otherwise.
    g.m_color = m_host->GetTutorialFlag(kFlagOpaqueDim) ? 0x000000FFu : 0x00000080u;
    g.FillRect(0, 0, m_screenWidth, m_screenHeight);

    const VeskMsgWindowBoxSize box = vesk_msgWindowBoxSize(m_state, m_counter, layout.boxHeight);
    if (box.width > 0) {
        const int left = static_cast<int>(m_centreX) - box.width / 2;
        const int top = static_cast<int>(m_centreY) - box.height / 2;
        // The fill lies one pixel inside the outline, so a box of height 2 or less has no inside
        // and is drawn as the outline alone.
        if (box.height > 2) {
            g.m_color = kBoxFill;
            g.FillRect(left + 1, top + 1, box.width - 2, box.height - 2);
        }
        g.m_color = kWhite;
        g.DrawRect(left, top, box.width, box.height);
        // Content waits for the full-size box, where box.height equals layout.boxHeight and the
        // layout offsets fit.
        if (m_state == kStateShown) drawContent(g, left, top, box.height, layout);
    }
    if (font != nullptr) font->SetSize(font->GetSize());
    g.SetFont(previousFont);
}

// The first match wins: format 1, then the three tutorial flags in this order, then the plain
// window without or with an icon. The flag branches use fixed positions and draw no sub text.
void VeskMessageWindowBox::drawContent(QelGraphics3D& g, int left, int top, int boxHeight,
                                       const VeskMsgWindowLayout& layout) {
    const int x = static_cast<int>(m_centreX);
    const int middle = top + boxHeight / 2;
    const char* text = m_text.c_str();
    g.m_color = kWhite;
    if (m_format == 1) {
        const char* title = message(263);
        g.DrawStringR(title, x, top + 12, kAnchorCentre, kTextWidth);
        // The title is centred on x, so half its width to the left is its left edge, where the
        // icon's right edge goes.
        drawIcon(g, x - g.GetStringWidthR(title, kTextWidth) / 2, top + 12, kAnchorRightMiddle);
        g.DrawStringR(text, left + 20, top + layout.textOffset, kAnchorLeftMiddle, kTextWidth);
        return;
    }
    if (m_host->GetTutorialFlag(kFlagCentreIcon)) {
        g.DrawStringR(text, x, top + 12, kAnchorTopCentre, kTextWidth);
        drawIcon(g, x, middle, kAnchorCentre);
    } else if (m_host->GetTutorialFlag(kFlagTabIcon)) {
        g.DrawStringR(text, x, top + 12, kAnchorTopCentre, kTextWidth);
        // The icon stands on the middle line and the first message hangs below it; in a box 200
        // high the second starts 150 below the top.
        drawIcon(g, x, middle, kAnchorBottomCentre);
        g.DrawStringR(message(320), x, middle, kAnchorTopCentre, kTextWidth);
        g.DrawStringR(message(543), x, middle + boxHeight / 4, kAnchorTopCentre, kTextWidth);
    } else if (m_host->GetTutorialFlag(kFlagUnlockIcon)) {
        g.DrawStringR(text, x, top + 12, kAnchorTopCentre, kTextWidth);
        drawIcon(g, x, top + boxHeight - 36, kAnchorBottomCentre);
        g.DrawStringR(message(85), x, top + boxHeight - 36, kAnchorTopCentre, kTextWidth);
    } else if (m_iconTexture < 0) {
        if (m_hasSubText) g.DrawString(m_subText.c_str(), x, top + 6, kAnchorTopCentre);
        g.DrawStringR(text, x, middle, kAnchorCentre, kTextWidth);
    } else {
        drawIcon(g, x, top + layout.iconOffset, kAnchorCentre);
        if (m_hasSubText) g.DrawString(m_subText.c_str(), x, top + 44, kAnchorTopCentre);
        g.DrawStringR(text, x, top + layout.textOffset, kAnchorCentre, kTextWidth);
    }
}
