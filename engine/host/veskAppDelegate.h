#pragma once
// Turns the shell's lost and restored device events into the application
// object's suspend and resume, once per transition.

class veskAppDelegate {
  public:
    bool didFinishLaunchingWithOptions(void* options);
    void applicationWillResignActive(void* application);
    void applicationDidEnterBackground(void* application);
    void applicationWillEnterForeground(void* application);
    void applicationDidBecomeActive(void* application);

    // The process-wide active flag.
    static bool isActive();
    static void setActive(bool active);
};
