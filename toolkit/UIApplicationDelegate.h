#pragma once

namespace tollmeter::ui {

class UIApplication;

// What the application is told of its life. Launch runs
// applicationDidFinishLaunching once; applicationDidBecomeActive follows it
// and every return to the foreground (the window shown or restored again,
// the session unlocked, the machine woken up); leaving the foreground (the
// window minimised or hidden, the session locked, the machine going to
// sleep) runs applicationDidEnterBackground; a focus change between windows
// runs neither. The end of the process (window closed, quit, SIGTERM,
// SIGINT) runs applicationWillTerminate exactly once.
class UIApplicationDelegate {
public:
    virtual ~UIApplicationDelegate() = default;

    virtual void applicationDidFinishLaunching(UIApplication*) {}
    virtual void applicationDidBecomeActive(UIApplication*) {}
    virtual void applicationWillResignActive(UIApplication*) {}
    virtual void applicationDidEnterBackground(UIApplication*) {}
    virtual void applicationWillEnterForeground(UIApplication*) {}
    virtual void applicationWillTerminate(UIApplication*) {}
    // The desktop's Help key (F1) was pressed while no alert or action sheet
    // is up: the application shows its help where the current screen allows
    // it. True when it did, or when its help is already what is shown.
    virtual bool applicationShowHelp(UIApplication*) { return false; }
};

}  // namespace tollmeter::ui
