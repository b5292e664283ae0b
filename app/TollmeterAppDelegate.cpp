/*
 * Passes the application's lifecycle events to the one main screen built at launch: each
 * activation refreshes it, and entering the background or terminating saves its state.
 */
#include "app/TollmeterAppDelegate.h"

#include "app/RootViewController.h"
#include "engine/DataFolder.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UIWindow.h"

namespace tollmeter {

TollmeterAppDelegate::TollmeterAppDelegate() = default;

TollmeterAppDelegate::~TollmeterAppDelegate() {
    // Members would otherwise be destroyed in reverse order of declaration, m_rv first; with these
    // resets the delegate gives up its hold on the main screen last.
    m_navigationController.reset();
    m_window.reset();
}

void TollmeterAppDelegate::applicationDidFinishLaunching(ui::UIApplication*) {
    DataFolder::copyIfNeeded();
    m_rv = std::make_shared<RootViewController>();
    m_rv->setUpComponents();
    m_rv->loadUpContent();
    m_navigationController = std::make_shared<ui::UINavigationController>(m_rv);
    // A window handed in through setWindow before launch is kept.
    if (!m_window) {
        m_window = std::make_shared<ui::UIWindow>();
    }
    m_window->setRootViewController(m_navigationController);
    m_window->makeKeyAndVisible();
}

void TollmeterAppDelegate::applicationDidBecomeActive(ui::UIApplication*) {
    if (m_rv) {
        m_rv->loadUpContent();
    }
}

bool TollmeterAppDelegate::applicationShowHelp(ui::UIApplication*) {
    // False until launch has made the main screen.
    return m_rv && m_rv->showHelp();
}

void TollmeterAppDelegate::applicationDidEnterBackground(ui::UIApplication*) {
    if (m_rv) {
        m_rv->saveLastDate();
    }
}

void TollmeterAppDelegate::applicationWillTerminate(ui::UIApplication*) {
    if (m_rv) {
        m_rv->saveLastDate();
    }
}

}  // namespace tollmeter
