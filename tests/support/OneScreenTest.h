#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/Clock.h"
#include "settings/MeterState.h"
#include "settings/SettingsFile.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestDevice.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UITestSupport.h"
#include "toolkit/UIViewController.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::test {

// One screen over a shared state of its own, without the application: a
// fresh device in the zone the fixture names (Singapore unless it names
// another) with the locale variables it gives, the clock at 20 March 2026
// 10:00 in that zone, the toolkit reset around every test. `rv` is the
// state a screen under test is handed; loadState() fills it from the
// device's settings file the way the main screen does at launch.
class OneScreenTest : public ::testing::Test {
protected:
    explicit OneScreenTest(const char* zoneID = "Asia/Singapore",
                           const ScopedEnvironment::Entries& localeEntries = {})
        : locale(localeEntries), zone(zoneID) {}

    void SetUp() override {
        ui::UITestSupport::reset();
        now = localTime(2026, 3, 20, 10);
        Clock::setNow(now);
    }
    void TearDown() override {
        window.reset();
        navigation.reset();
        ui::UITestSupport::reset();
        Clock::reset();
    }

    // The fields set-up decodes and the range of the launch, from the
    // settings file as it is now.
    void loadState() {
        const SettingsFile settings = SettingsFile::load();
        rv.load(settings);
        rv.loadRange(settings, now);
    }

    // Shows `screen` at the bottom of a navigation stack in the key window.
    void show(const std::shared_ptr<ui::UIViewController>& screen) {
        navigation = std::make_shared<ui::UINavigationController>(screen);
        window = std::make_shared<ui::UIWindow>();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        ui::UITestSupport::processEvents();
    }

    ScopedEnvironment locale;
    ScopedTimeZone zone;
    TestDevice device;
    TimePoint now = 0;
    MeterState rv;
    std::shared_ptr<ui::UINavigationController> navigation;
    std::shared_ptr<ui::UIWindow> window;
};

}  // namespace tollmeter::test
