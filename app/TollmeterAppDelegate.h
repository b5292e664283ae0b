#pragma once

#include <memory>

#include "toolkit/UIApplicationDelegate.h"

namespace tollmeter::ui {
class UINavigationController;
class UIWindow;
}  // namespace tollmeter::ui

namespace tollmeter {

class RootViewController;

// The application's shell: builds the main screen at launch and drives it
// through every activation and departure. Main thread only.
class TollmeterAppDelegate : public ui::UIApplicationDelegate {
public:
    TollmeterAppDelegate();
    ~TollmeterAppDelegate() override;

    void applicationDidFinishLaunching(ui::UIApplication* application) override;
    void applicationDidBecomeActive(ui::UIApplication* application) override;
    void applicationDidEnterBackground(ui::UIApplication* application) override;
    void applicationWillTerminate(ui::UIApplication* application) override;
    // F1: the About screen (RootViewController::showHelp).
    bool applicationShowHelp(ui::UIApplication* application) override;

    ui::UIWindow* window() const { return m_window.get(); }
    void setWindow(std::shared_ptr<ui::UIWindow> window) { m_window = std::move(window); }
    ui::UINavigationController* navigationController() const {
        return m_navigationController.get();
    }
    void setNavigationController(std::shared_ptr<ui::UINavigationController> controller) {
        m_navigationController = std::move(controller);
    }
    RootViewController* rv() const { return m_rv.get(); }

private:
    std::shared_ptr<ui::UIWindow> m_window;
    std::shared_ptr<ui::UINavigationController> m_navigationController;
    // Set in applicationDidFinishLaunching and nowhere else; the later handlers test it for null
    // before use.
    std::shared_ptr<RootViewController> m_rv;
};

}  // namespace tollmeter
