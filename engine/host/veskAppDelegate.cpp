#include "engine/host/veskAppDelegate.h"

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

// VeskAppMain (Suspend, SuspendSound, ResumeSound, Resume, EnterForeground) is
// called from these four once the application object exists in the build.
void veskAppDelegate::applicationWillResignActive(void*) {
    g_active = false;
}

void veskAppDelegate::applicationDidEnterBackground(void*) {
    g_active = false;
}

void veskAppDelegate::applicationWillEnterForeground(void*) {
    g_active = true;
}

void veskAppDelegate::applicationDidBecomeActive(void*) {
    g_active = true;
}
