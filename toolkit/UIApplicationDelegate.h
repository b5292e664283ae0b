#pragma once

namespace tollmeter::ui {

class UIApplication;

// What the application is told of its life. Launch runs
// applicationDidFinishLaunching once; applicationDidBecomeActive follows it
// and every return to the foreground; leaving the foreground (the window
// losing activation or being minimised) runs applicationDidEnterBackground;
// the end of the process (window closed, quit, SIGTERM, SIGINT) runs
// applicationWillTerminate exactly once.
class UIApplicationDelegate {
public:
    virtual ~UIApplicationDelegate() = default;

    virtual void applicationDidFinishLaunching(UIApplication*) {}
    virtual void applicationDidBecomeActive(UIApplication*) {}
    virtual void applicationWillResignActive(UIApplication*) {}
    virtual void applicationDidEnterBackground(UIApplication*) {}
    virtual void applicationWillEnterForeground(UIApplication*) {}
    virtual void applicationWillTerminate(UIApplication*) {}
};

}  // namespace tollmeter::ui
