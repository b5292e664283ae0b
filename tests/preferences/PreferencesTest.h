#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QStringList>

#include <ostream>

#include "tests/app/LaunchedAppTest.h"
#include "tests/support/QtTestPrinters.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITestSupport.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::test {

// The application as the shell launches it, on a fresh device in Singapore
// with an English locale (whatever the machine's), with the clock pinned to
// 20 March 2026 10:00 unless a test wants the real time (the daemon's).
class AppScreenTest : public LaunchedAppTest {
protected:
    AppScreenTest() : LaunchedAppTest("Asia/Singapore", usEnglish()) {}

    ui::UIViewController* top() const { return navigation->topViewController(); }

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
};

}  // namespace tollmeter::test
