#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <optional>

#include "app/RootViewController.h"
#include "app/TollmeterAppDelegate.h"
#include "platform/Clock.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestDevice.h"
#include "toolkit/UIApplication.h"
#include "toolkit/UIImage.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITestSupport.h"

namespace tollmeter::test {

// The application as the shell launches it, on a fresh device in the time
// zone the fixture names (Singapore unless it names another) and with the
// locale variables it gives (the machine's when it gives none), the
// toolkit's state reset around every test and the application's images
// found. The clock stands at `pinnedNow()`, 20 March 2026 10:00 in the
// device's zone unless a fixture wants another moment or the real time.
class LaunchedAppTest : public ::testing::Test {
protected:
    explicit LaunchedAppTest(const char* zoneID = "Asia/Singapore",
                             const ScopedEnvironment::Entries& localeEntries = {})
        : locale(localeEntries), zone(zoneID) {}

    // US English, whatever the machine's locale.
    static ScopedEnvironment::Entries usEnglish() {
        return ScopedEnvironment::locale({{"LANG", "en_US.UTF-8"}});
    }

    void SetUp() override {
        ui::UITestSupport::reset();
        ui::UIImage::addSearchPath(QStringLiteral(TOLLMETER_SOURCE_RESOURCES "/images"));
        if (const std::optional<TimePoint> pinned = pinnedNow()) {
            now = *pinned;
            Clock::setNow(now);
        } else {
            now = Clock::now();
        }
    }
    void TearDown() override {
        ui::UITestSupport::reset();
        Clock::reset();
    }

    // The moment the clock is pinned to for the test, or none for the real
    // time. Called in SetUp, once the device's zone is set.
    virtual std::optional<TimePoint> pinnedNow() const { return localTime(2026, 3, 20, 10); }

    // Runs the launch sequence only; activation waits for the event loop.
    void launchOnly() {
        ui::UIApplication::sharedApplication()->launch(&delegate);
        rv = delegate.rv();
        navigation = delegate.navigationController();
    }
    // Launches and lets the event loop activate the application.
    void launch() {
        launchOnly();
        ui::UITestSupport::processEvents();
        ASSERT_NE(rv, nullptr);
        ASSERT_NE(navigation, nullptr);
    }

    // The texts of a visible row ("text | detail"), or "" when it is not shown.
    static QString rowText(ui::UITableView* table, int section, int row) {
        ui::UITestSupport::processEvents();
        for (const auto& cell : ui::UITestSupport::visibleCells(table)) {
            if (cell.indexPath == ui::NSIndexPath{section, row}) {
                return cell.summary();
            }
        }
        return {};
    }
    static std::optional<ui::UITestSupport::CellTexts> cellTexts(ui::UITableView* table,
                                                                 int section, int row) {
        ui::UITestSupport::processEvents();
        for (const auto& cell : ui::UITestSupport::visibleCells(table)) {
            if (cell.indexPath == ui::NSIndexPath{section, row}) {
                return cell;
            }
        }
        return std::nullopt;
    }

    ScopedEnvironment locale;
    ScopedTimeZone zone;
    TestDevice device;
    TimePoint now = 0;
    TollmeterAppDelegate delegate;
    RootViewController* rv = nullptr;
    ui::UINavigationController* navigation = nullptr;
};

}  // namespace tollmeter::test
