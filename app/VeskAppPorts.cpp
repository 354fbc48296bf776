/*
 * Keeps a minimal message window in three fields (open, locked, frame count) and the tutorial
 * flags in one saved 32-bit word plus an in-memory array. Each way of opening the window passes
 * through StartMsgWindow, which resets the lock and the count.
 */
#include "app/VeskAppPorts.h"

#include "engine/framework/QelTouchPanel.h"
#include "qelc/QelcLibUtil.h"

void VeskPlainMessageWindow::StartMsgWindow(const char* text) {
    qelc_logPrint("message window: %s", text != nullptr ? text : "");
    m_open = true;
    m_locked = false;
    m_frames = 0;
}

void VeskPlainMessageWindow::StartMsgComErr() {
    StartMsgWindow("communication error");
}

void VeskPlainMessageWindow::StartMsgFatal(const char* text) {
    StartMsgWindow(text);
    // Set after StartMsgWindow, which clears the lock; in the other order a touch could close the
    // window.
    m_locked = true;
}

void VeskPlainMessageWindow::ExecMsgWindow(const QelTouchPanel* panel) {
    if (!m_open) return;
    ++m_frames;
    // m_frames is 1 on the first call after opening, so a touch still reported in that frame does
    // not close the window at once.
    if (!m_locked && m_frames > 1 && panel != nullptr && panel->IsTrigger()) m_open = false;
}

void VeskPlainMessageWindow::DestroyMsgWindow() {
    m_open = false;
    m_locked = false;
    m_frames = 0;
}

bool VeskSavedTutorialFlags::GetTutorialFlag(int flag) const {
    if (flag < 0 || flag >= kFlagCount) return false;
    if (flag < 32) return (m_saved >> flag) & 1u;
    // Flag 32 is element 0 and flag 159 is element 127.
    return m_transient[flag - 32];
}

void VeskSavedTutorialFlags::SetTutorialFlag(int flag, bool on) {
    if (flag < 0 || flag >= kFlagCount) return;
    if (flag < 32) {
        const uint32_t bit = 1u << flag;
        m_saved = on ? (m_saved | bit) : (m_saved & ~bit);
        return;
    }
    m_transient[flag - 32] = on;
}
