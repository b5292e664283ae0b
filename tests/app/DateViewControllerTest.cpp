/*
 * Drives the date screen through the UI test toolkit and checks the range it hands back to the
 * main screen and the total that results. The fixture seeds three calls, synchronizes them, shows
 * the main screen in a window and pushes the date screen over it. From there a tap selects From or
 * To, a picked day edits that end, and Done or Cancel decides whether the main screen's state
 * changes. A second, parameterized suite needs no calls: it compares the first and last second of
 * a picked day with fixed UTC values in several time zones.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <QDir>
#include <QString>
#include <QStringList>

#include "app/DateViewController.h"
#include "app/RootViewController.h"
#include "engine/CallHelper.h"
#include "platform/Clock.h"
#include "settings/SettingsFile.h"
#include "settings/SyncCycle.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestDevice.h"
#include "tests/support/TestName.h"
#include "toolkit/UIDatePicker.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITestSupport.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::test {

namespace {

using ui::UITestSupport;

// The main screen on a navigation stack in a window, over a call store
// with three calls of March 2024, and the date screen opened from it the
// way the main screen opens it.
class DateScreenTest : public ::testing::Test {
protected:
    // The order matters: the clock is fixed before Clock::now() becomes the range's end, and the
    // calls are stored before the sync that has to find them. The range is set before the window
    // appears, so the first count already covers 1 to 25 March.
    void SetUp() override {
        UITestSupport::reset();
        Clock::setNow(localTime(2024, 3, 25, 14, 30));
        device.seed();
        device.addCall("+6591230001", localTime(2024, 3, 4, 9, 0), 120, false);
        device.addCall("+6591230001", localTime(2024, 3, 10, 18, 0), 60, true);
        device.addCall("+6591230002", localTime(2024, 3, 20, 12, 0), 180, false);
        SettingsFile settings = SettingsFile::load();
        ASSERT_EQ(SyncCycle::syncCallStore(settings), CallHelper::kSyncOK);

        rv = std::make_shared<RootViewController>();
        rv->setUpComponents();
        rv->state().from = localTime(2024, 3, 1);
        rv->state().to = Clock::now();
        navigation = std::make_shared<ui::UINavigationController>(rv);
        window = std::make_shared<ui::UIWindow>();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        UITestSupport::processEvents();
        // 120 + 60 + 180: the total adds up the durations of the calls, not their number. A failed
        // assertion here skips the test body, but TearDown still runs, possibly on pointers that
        // were never set.
        ASSERT_EQ(rv->msgCount(), 360);
    }

    // The window and the stack go first because they share ownership of the screens. The date
    // screen goes before the main screen, since its callback holds a plain pointer to it.
    void TearDown() override {
        window.reset();
        navigation.reset();
        dv.reset();
        rv.reset();
        UITestSupport::reset();
        Clock::reset();
    }

    // The date screen is built once and reused by later openings, so setDates has to run each time
    // to replace what an earlier visit left in it.
    void open() {
        if (!dv) {
            dv = std::make_shared<DateViewController>(
                rv->state(), [root = rv.get()] { root->filtersChanged(); });
        }
        dv->setDates(rv->state().from, rv->state().to);
        navigation->pushViewController(dv, true);
        UITestSupport::processEvents();
        ASSERT_EQ(navigation->topViewController(), dv.get());
    }

    // Events are processed first so that the cells show the latest edit.
    QStringList rows() {
        UITestSupport::processEvents();
        return UITestSupport::visibleCellTexts(dv->tableView());
    }

    // An empty result means no row is selected; it compares unequal to 0, so a lost selection is
    // not mistaken for the From row.
    std::optional<int> selectedRow() const {
        const auto path = dv->tableView()->indexPathForSelectedRow();
        return path ? std::optional<int>(path->row) : std::nullopt;
    }

    // Row 0 is From and row 1 is To. The tap has to come first, because the picker edits whichever
    // row is selected. A failed assertion leaves only this helper, and the calling test goes on.
    void pick(int row, int year, int month, int day) {
        ASSERT_TRUE(UITestSupport::tapRow(dv->tableView(), 0, row));
        UITestSupport::pickDay(dv->datePicker(), year, month, day);
        UITestSupport::processEvents();
    }

    // Declared before the device and the screens, so the zone is set when they are built and
    // restored only after they are destroyed.
    ScopedTimeZone zone{"Europe/Berlin"};
    // The expected row texts, such as "Mar 1, 2024", depend on this locale.
    ScopedEnvironment locale{ScopedEnvironment::locale({{"LANG", "en_US.UTF-8"}})};
    TestDevice device;
    std::shared_ptr<RootViewController> rv;
    std::shared_ptr<ui::UINavigationController> navigation;
    std::shared_ptr<ui::UIWindow> window;
    std::shared_ptr<DateViewController> dv;
};

TEST_F(DateScreenTest, OpensOnTheMainScreensRangeWithFromSelected) {
    open();
    EXPECT_EQ(UITestSupport::navigationTitle(navigation.get()), QStringLiteral("Call Period"));
    EXPECT_EQ(UITestSupport::headerTitle(dv->tableView(), 0), QStringLiteral("Period"));
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("From | Mar 1, 2024"),
                                   QStringLiteral("To | Mar 25, 2024")}));
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_EQ(dv->datePicker()->date(), localTime(2024, 3, 1));
    EXPECT_EQ(dv->datePicker()->datePickerMode(), ui::UIDatePickerMode::Date);
}

// Here the main screen opens a date screen of its own, so the test finds it on top of the stack
// instead of using the fixture's dv.
TEST_F(DateScreenTest, TheMainScreensDateRowOpensItOnTheCurrentRange) {
    ASSERT_TRUE(UITestSupport::tapRow(rv->filterTableView(), 0, 0));
    UITestSupport::processEvents();
    auto* screen = dynamic_cast<DateViewController*>(navigation->topViewController());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(
        UITestSupport::visibleCellTexts(screen->tableView()),
        (QStringList{QStringLiteral("From | Mar 1, 2024"), QStringLiteral("To | Mar 25, 2024")}));
    // No row is tapped first: From is selected on opening, so the pick moves the start. From 15
    // March on, only the 180-second call of 20 March remains.
    UITestSupport::pickDay(screen->datePicker(), 2024, 3, 15);
    ASSERT_TRUE(UITestSupport::tapRightBarButton(navigation.get()));
    UITestSupport::processEvents();
    EXPECT_EQ(navigation->topViewController(), rv.get());
    EXPECT_EQ(rv->state().from, localTime(2024, 3, 15));
    EXPECT_EQ(rv->msgCount(), 180);
}

TEST_F(DateScreenTest, TappingARowPointsThePickerAtItsDateAndKeepsItSelected) {
    open();
    ASSERT_TRUE(UITestSupport::tapRow(dv->tableView(), 0, 1));
    UITestSupport::processEvents();
    EXPECT_EQ(selectedRow(), 1);
    // The row shows just the day, but the end keeps its 14:30 until a day is picked for it.
    EXPECT_EQ(dv->datePicker()->date(), localTime(2024, 3, 25, 14, 30));
    ASSERT_TRUE(UITestSupport::tapRow(dv->tableView(), 0, 0));
    UITestSupport::processEvents();
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_EQ(dv->datePicker()->date(), localTime(2024, 3, 1));
}

// Picking edits the screen's own copy: the main screen learns of it only on
// Done, which also recounts there and closes the date screen.
TEST_F(DateScreenTest, PickedDaysReachTheMainScreenOnlyOnDone) {
    open();
    pick(0, 2024, 3, 5);
    EXPECT_EQ(dv->from(), localTime(2024, 3, 5));
    EXPECT_EQ(selectedRow(), 0);
    pick(1, 2024, 3, 12);
    EXPECT_EQ(dv->to(), localTime(2024, 3, 12, 23, 59, 59));
    EXPECT_EQ(selectedRow(), 1);
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("From | Mar 5, 2024"),
                                   QStringLiteral("To | Mar 12, 2024")}));
    EXPECT_EQ(rv->state().from, localTime(2024, 3, 1));
    EXPECT_EQ(rv->state().to, localTime(2024, 3, 25, 14, 30));
    EXPECT_EQ(rv->msgCount(), 360);

    ASSERT_TRUE(UITestSupport::tapRightBarButton(navigation.get()));
    UITestSupport::processEvents();
    EXPECT_EQ(navigation->topViewController(), rv.get());
    EXPECT_EQ(rv->state().from, localTime(2024, 3, 5));
    EXPECT_EQ(rv->state().to, localTime(2024, 3, 12, 23, 59, 59));
    EXPECT_EQ(rv->msgCount(), 60);  // only the outgoing call of 10 March
    // Picking the dates by hand still leaves the range mode at BillingCycle.
    EXPECT_EQ(rv->state().saveFromDate, RangeMode::BillingCycle);
}

// Done itself recounts: the total is right also when the main screen does
// not appear again (here the date screen is on no stack).
TEST_F(DateScreenTest, DoneRecountsByItself) {
    // save() is called directly, so the callback is the only route to a new total.
    auto screen = std::make_shared<DateViewController>(
        rv->state(), [root = rv.get()] { root->filtersChanged(); });
    screen->setDates(localTime(2024, 3, 15), rv->state().to);
    screen->save();
    EXPECT_EQ(rv->state().from, localTime(2024, 3, 15));
    EXPECT_EQ(rv->msgCount(), 180);
}

// Only a picked end is moved to 23:59:59; an untouched one keeps its time of day. From 8 March the
// calls of 60 and 180 seconds remain, which gives 240.
TEST_F(DateScreenTest, PickingOnlyTheStartKeepsTheEndAsItWas) {
    open();
    pick(0, 2024, 3, 8);
    ASSERT_TRUE(UITestSupport::tapRightBarButton(navigation.get()));
    UITestSupport::processEvents();
    EXPECT_EQ(rv->state().from, localTime(2024, 3, 8));
    EXPECT_EQ(rv->state().to, localTime(2024, 3, 25, 14, 30));
    EXPECT_EQ(rv->msgCount(), 240);
}

// The two ends are neither swapped nor clamped. Swapped, 2 to 21 March would take in all three
// calls and give 360 instead of 0.
TEST_F(DateScreenTest, AStartAfterTheEndIsAcceptedAndCountsNothing) {
    open();
    pick(0, 2024, 3, 21);
    pick(1, 2024, 3, 2);
    ASSERT_TRUE(UITestSupport::tapRightBarButton(navigation.get()));
    UITestSupport::processEvents();
    EXPECT_EQ(rv->state().from, localTime(2024, 3, 21));
    EXPECT_EQ(rv->state().to, localTime(2024, 3, 2, 23, 59, 59));
    EXPECT_EQ(rv->msgCount(), 0);
}

// The call at 18:00 counts because the start becomes midnight and the end 23:59:59. With both ends
// at midnight the range would miss it.
TEST_F(DateScreenTest, TheSameDayForBothSpansThatWholeDay) {
    open();
    pick(0, 2024, 3, 10);
    pick(1, 2024, 3, 10);
    ASSERT_TRUE(UITestSupport::tapRightBarButton(navigation.get()));
    UITestSupport::processEvents();
    EXPECT_EQ(rv->state().from, localTime(2024, 3, 10));
    EXPECT_EQ(rv->state().to, localTime(2024, 3, 10, 23, 59, 59));
    EXPECT_EQ(rv->msgCount(), 60);
}

// No call falls on 11 or 12 March, so edits that leaked through Cancel would show as a total of 0.
// The second opening reuses the same screen object and must show none of the abandoned dates.
TEST_F(DateScreenTest, CancelLeavesTheMainScreenAloneAndTheNextOpeningStartsFromIt) {
    open();
    pick(0, 2024, 3, 11);
    pick(1, 2024, 3, 12);
    ASSERT_TRUE(UITestSupport::tapLeftBarButton(navigation.get()));
    UITestSupport::processEvents();
    EXPECT_EQ(navigation->topViewController(), rv.get());
    EXPECT_EQ(rv->state().from, localTime(2024, 3, 1));
    EXPECT_EQ(rv->state().to, localTime(2024, 3, 25, 14, 30));
    EXPECT_EQ(rv->msgCount(), 360);

    open();
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("From | Mar 1, 2024"),
                                   QStringLiteral("To | Mar 25, 2024")}));
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_EQ(dv->datePicker()->date(), localTime(2024, 3, 1));
}

// To is the last row selected before Done, so a selection carried over to the next opening would
// show as row 1. The new end does carry over, through the main screen's state.
TEST_F(DateScreenTest, EachOpeningSelectsFromAgain) {
    open();
    pick(1, 2024, 3, 24);
    ASSERT_TRUE(UITestSupport::tapRightBarButton(navigation.get()));
    UITestSupport::processEvents();
    open();
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_EQ(dv->datePicker()->date(), localTime(2024, 3, 1));
    EXPECT_EQ(rows()[1], QStringLiteral("To | Mar 24, 2024"));
}

TEST_F(DateScreenTest, RendersTheScreen) {
    open();
    pick(1, 2024, 3, 20);
    // Selects From again, so the picture shows the screen with its first row selected and a
    // changed end date.
    ASSERT_TRUE(UITestSupport::tapRow(dv->tableView(), 0, 0));
    UITestSupport::processEvents();
    const QString path = QDir(QStringLiteral(TOLLMETER_SCREENS_DIR))
                             .filePath(QStringLiteral("DateViewController.png"));
    EXPECT_TRUE(UITestSupport::saveScreenshot(window.get(), path));
}

// The day boundaries follow the local calendar, also on the days when the
// clocks change (São Paulo skipped its midnight on 4 November 2018).
struct DayCase {
    const char* zone;
    int year;
    int month;
    int day;
    TimePoint start;  // UTC seconds of the day's first moment
    TimePoint end;    // UTC seconds of the day's last second
};

// The zone differs from case to case, so the test body builds the device and the screens itself,
// after setting the zone. They are destroyed when the body ends, before TearDown resets the
// toolkit.
class DayBoundaryTest : public ::testing::TestWithParam<DayCase> {
protected:
    void SetUp() override { UITestSupport::reset(); }
    void TearDown() override { UITestSupport::reset(); }
};

TEST_P(DayBoundaryTest, FromIsTheDaysFirstMomentAndToItsLastSecond) {
    const DayCase& c = GetParam();
    ScopedTimeZone zone(c.zone);
    ScopedEnvironment locale(ScopedEnvironment::locale({{"LANG", "en_US.UTF-8"}}));
    TestDevice device;
    auto rv = std::make_shared<RootViewController>();
    auto dv = std::make_shared<DateViewController>(rv->state(),
                                                   [root = rv.get()] { root->filtersChanged(); });
    // Forty days is longer than any month, so both ends start in a different month from the day
    // under test and neither expected value is there before the pick.
    dv->setDates(c.start - 86400 * 40, c.end + 86400 * 40);
    auto navigation = std::make_shared<ui::UINavigationController>(dv);
    auto window = std::make_shared<ui::UIWindow>();
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    UITestSupport::processEvents();

    UITestSupport::pickDay(dv->datePicker(), c.year, c.month, c.day);
    EXPECT_EQ(dv->from(), c.start);
    // The first pick went to From, selected when the screen appeared; this tap turns the picker to
    // To for the same day.
    ASSERT_TRUE(UITestSupport::tapRow(dv->tableView(), 0, 1));
    UITestSupport::pickDay(dv->datePicker(), c.year, c.month, c.day);
    EXPECT_EQ(dv->to(), c.end);
}

// End minus start plus one gives the day's length: 86400 seconds for UTC and Kolkata, 82800 (23
// hours) for Berlin in March, São Paulo and Santiago, and 90000 (25 hours) for Berlin in October
// and Havana. Adding a fixed 86400 to the start would therefore miss the end in five of the seven
// cases. In São Paulo and Santiago midnight is skipped, so the day begins at 01:00.
INSTANTIATE_TEST_SUITE_P(
    Zones, DayBoundaryTest,
    ::testing::Values(DayCase{"UTC", 2024, 2, 29, 1709164800, 1709251199},
                      DayCase{"Europe/Berlin", 2024, 3, 31, 1711839600, 1711922399},
                      DayCase{"Europe/Berlin", 2024, 10, 27, 1729980000, 1730069999},
                      DayCase{"America/Sao_Paulo", 2018, 11, 4, 1541300400, 1541383199},
                      // Midnight occurred twice on 1 November 2026 in Havana:
                      // the day starts at the first.
                      DayCase{"America/Havana", 2026, 11, 1, 1793505600, 1793595599},
                      DayCase{"America/Santiago", 2026, 9, 6, 1788667200, 1788749999},
                      DayCase{"Asia/Kolkata", 2024, 1, 1, 1704047400, 1704133799}),
    [](const ::testing::TestParamInfo<DayCase>& param) {
        // Test names may not contain the slash of a zone name, and they must be unique: the date
        // tells the two Berlin cases apart.
        const DayCase& c = param.param;
        return testNameOf(c.zone) + "_" + std::to_string(c.year) + "_" + std::to_string(c.month) +
               "_" + std::to_string(c.day);
    });

}  // namespace

}  // namespace tollmeter::test
