/*
 * Passes the shell's lifecycle events on to m_GameMain, with g_active remembering the last state
 * so that the second event of a pair does nothing. The flag follows the events even while there is
 * no application object.
 */
#include "engine/host/veskAppDelegate.h"

#include "engine/host/VeskHostApplication.h"
#include "engine/host/veskViewController.h"

namespace {

bool g_active = false;

}  // namespace

bool veskAppDelegate::isActive() {
    return g_active;
}
void veskAppDelegate::setActive(bool active) {
    g_active = active;
}

bool veskAppDelegate::didFinishLaunchingWithOptions(void*) {
    return true;
}

// Each host suspend or resume reaches the application object once: the shell
// always calls resign then background, and foreground then active.
void veskAppDelegate::applicationWillResignActive(void*) {
    if (g_active && m_GameMain != nullptr) {
        m_GameMain->Suspend();
        m_GameMain->SuspendSound();
    }
    g_active = false;
}

void veskAppDelegate::applicationDidEnterBackground(void* p) {
    applicationWillResignActive(p);
}

void veskAppDelegate::applicationWillEnterForeground(void*) {
    if (!g_active && m_GameMain != nullptr) {
        // Sound comes back before the game resumes; suspending stops the game first, then the
        // sound.
        m_GameMain->ResumeSound();
        m_GameMain->Resume();
        m_GameMain->EnterForeground();
    }
    g_active = true;
}

void veskAppDelegate::applicationDidBecomeActive(void*) {
    // Acts only when no foreground event came first; EnterForeground is not called on this path.
    if (!g_active && m_GameMain != nullptr) {
        m_GameMain->ResumeSound();
        m_GameMain->Resume();
    }
    g_active = true;
}
