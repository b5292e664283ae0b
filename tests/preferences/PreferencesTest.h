#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QStringList>

#include <optional>
#include <ostream>

#include "Clock.h"
#include "RootViewController.h"
#include "ScopedEnvironment.h"
#include "QtTestPrinters.h"
#include "TestDevice.h"
#include "TollmeterAppDelegate.h"
#include "UIApplication.h"
#include "UIImage.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "UITestSupport.h"
#include "UIWindow.h"

namespace tollmeter::test {

// The application as the shell launches it, on a fresh device in Singapore
// with an English locale (whatever the machine's), with the clock pinned to
// 20 March 2026 10:00 unless a test wants the real time (the daemon's).
class AppScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::UITestSupport::reset();
        ui::UIImage::addSearchPath(QStringLiteral(TOLLMETER_SOURCE_RESOURCES "/images"));
        if (pinClock()) {
            now = localTime(2026, 3, 20, 10);
            Clock::setNow(now);
        } else {
            now = Clock::now();
        }
    }
    void TearDown() override {
        ui::UITestSupport::reset();
        Clock::reset();
    }
    virtual bool pinClock() const { return true; }

    void launch() {
        ui::UIApplication::sharedApplication()->launch(&delegate);
        ui::UITestSupport::processEvents();
        rv = delegate.rv();
        navigation = delegate.navigationController();
        ASSERT_NE(rv, nullptr);
        ASSERT_NE(navigation, nullptr);
    }

    ui::UIViewController* top() const { return navigation->topViewController(); }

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
    // Every row of a section, scrolled into sight one after another.
    static QStringList sectionTexts(ui::UITableView* table, int section) {
        QStringList texts;
        table->layoutIfNeeded();
        for (int row = 0; row < table->numberOfRowsInSection(section); ++row) {
            table->scrollToRowAtIndexPath({section, row}, ui::UITableViewScrollPosition::None,
                                          false);
            table->layoutIfNeeded();
            texts << rowText(table, section, row);
        }
        return texts;
    }

    void back() {
        ASSERT_TRUE(ui::UITestSupport::tapBackButton(navigation));
        ui::UITestSupport::processEvents();
    }

    bool saveScreen(const QString& name) {
        return ui::UITestSupport::saveScreenshot(
            delegate.window(), QDir(QStringLiteral(TOLLMETER_SCREENS_DIR)).filePath(name));
    }

    ScopedEnvironment locale{ScopedEnvironment::locale({{"LANG", "en_US.UTF-8"}})};
    ScopedTimeZone zone{"Asia/Singapore"};
    TestDevice device;
    TimePoint now = 0;
    TollmeterAppDelegate delegate;
    RootViewController* rv = nullptr;
    ui::UINavigationController* navigation = nullptr;
};

}  // namespace tollmeter::test
