/*
 * Checks the contact screen over a synced call store: which rows it lists, and how a chosen row
 * narrows the main screen's filter and its count. start() stores calls, syncs them and builds the
 * main screen, open() pushes the contact screen, and choose() taps a row and expects to be back.
 * The two screens work on the root controller's state, and a callback to filtersChanged() makes
 * the root count again. msgCount() is therefore the main proof: 600 for everybody, 420 for Alice
 * Tan, 180 for the bare number.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QString>
#include <QStringList>

#include "app/PersonSelectViewController.h"
#include "app/RootViewController.h"
#include "engine/CallHelper.h"
#include "platform/Clock.h"
#include "settings/SettingsFile.h"
#include "settings/SyncCycle.h"
#include "tests/support/TestDevice.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITestSupport.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::test {

namespace {

using ui::UITestSupport;

struct Call {
    const char* number;
    int day;
    std::int64_t duration;
    bool outgoing;
};

// The main screen set up over a call store with the given calls and
// contacts, on a stack in a window, with the contact screen ready to push.
class PersonScreenTest : public ::testing::Test {
protected:
    // The clock is fixed at 25 March, after the calls of 4 to 7 March, because start() ends the
    // period at Clock::now().
    void SetUp() override {
        UITestSupport::reset();
        Clock::setNow(localTime(2024, 3, 25, 14, 30));
        device.seed();
    }

    // The window goes first and rv last: the callback in ps holds a bare pointer to rv, so ps must
    // not outlive it.
    void TearDown() override {
        window.reset();
        navigation.reset();
        ps.reset();
        rv.reset();
        UITestSupport::reset();
        Clock::reset();
    }

    // The order matters: the calls must be on the device before the sync copies them, and the sync
    // must be done before the root controller sets itself up on the store. The period is then set
    // by hand, from 1 March to now.
    void start(const std::vector<Call>& calls) {
        for (const Call& call : calls) {
            device.addCall(call.number, localTime(2024, 3, call.day, 10), call.duration,
                           call.outgoing);
        }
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
        ps = std::make_shared<PersonSelectViewController>(
            rv->state(), [root = rv.get()] { root->filtersChanged(); });
    }

    // Alice Tan, called on two forms of one number (one contact and number
    // group), and a number that is in no contact.
    void startWithTwoCallers() {
        // Alice's calls add up to 120 + 240 + 60 = 420 seconds and the other number's to 180, 600
        // in all. Two of Alice's use the long form of her number and one the short form, so 420
        // also proves the grouping.
        device.addContact("Alice", "Tan", std::nullopt, {"+6591230001", "91230001"});
        start({{"+6591230001", 4, 120, false},
               {"91230001", 5, 240, false},
               {"+6591230001", 6, 60, true},
               {"+6591230002", 7, 180, false}});
    }

    void open() {
        navigation->pushViewController(ps, true);
        UITestSupport::processEvents();
        ASSERT_EQ(navigation->topViewController(), ps.get());
    }

    std::vector<UITestSupport::CellTexts> cells() {
        UITestSupport::processEvents();
        return UITestSupport::visibleCells(ps->tableView());
    }

    // Row 0 is All and row n is personArray[n - 1]. Choosing must also return to the main screen.
    void choose(int row) {
        ASSERT_TRUE(UITestSupport::tapRow(ps->tableView(), 0, row));
        UITestSupport::processEvents();
        EXPECT_EQ(navigation->topViewController(), rv.get());
    }

    // Declared first, so the zone is set before the other members exist and destroyed after them.
    ScopedTimeZone zone{"Europe/Berlin"};
    TestDevice device;
    std::shared_ptr<RootViewController> rv;
    std::shared_ptr<ui::UINavigationController> navigation;
    std::shared_ptr<ui::UIWindow> window;
    std::shared_ptr<PersonSelectViewController> ps;
};

TEST_F(PersonScreenTest, ListsAllThenTheContactListInItsOrder) {
    startWithTwoCallers();
    ASSERT_EQ(rv->state().personArray.size(), 2u);
    open();
    EXPECT_EQ(UITestSupport::navigationTitle(navigation.get()), QStringLiteral("Select Person"));
    const auto rows = cells();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].text, QStringLiteral("All"));
    EXPECT_TRUE(rows[0].detail.isEmpty());
    for (std::size_t i = 0; i < rv->state().personArray.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i + 1].text, QString::fromStdString(rv->state().personArray[i].name()));
    }
    // Names sort byte by byte: the bare number comes before the contact.
    EXPECT_EQ(rows[1].text, QStringLiteral("+6591230002"));
    EXPECT_TRUE(rows[1].detail.isEmpty());
    // The contact with two numbers is listed once, with its first number.
    EXPECT_EQ(rows[2].text, QStringLiteral("Alice Tan"));
    EXPECT_EQ(rows[2].detail, QString::fromStdString(rv->state().personArray[1].getFirstNumber()));
    EXPECT_TRUE(rows[2].detail == QStringLiteral("+6591230001") ||
                rows[2].detail == QStringLiteral("91230001"))
        << rows[2].detail.toStdString();
}

TEST_F(PersonScreenTest, TheMainScreensPersonRowOpensItAndShowsTheChoice) {
    startWithTwoCallers();
    ASSERT_TRUE(UITestSupport::tapRow(rv->filterTableView(), 1, 1));
    UITestSupport::processEvents();
    // The main screen was never given ps, so the screen it opened is taken from the top of the
    // stack.
    auto* screen = dynamic_cast<PersonSelectViewController*>(navigation->topViewController());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(UITestSupport::tapRow(screen->tableView(), 0, 2));
    UITestSupport::processEvents();
    EXPECT_EQ(navigation->topViewController(), rv.get());
    EXPECT_EQ(rv->msgCount(), 420);
    EXPECT_EQ(UITestSupport::visibleCellTexts(rv->filterTableView())[2],
              QStringLiteral("Person | Alice Tan"));
}

TEST_F(PersonScreenTest, AnEmptyCallStoreListsOnlyAll) {
    start({});
    open();
    const auto rows = cells();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].summary(), QStringLiteral("All"));
}

TEST_F(PersonScreenTest, ChoosingAContactFiltersAndRecountsAndChoosingAllClearsIt) {
    startWithTwoCallers();
    ASSERT_EQ(rv->msgCount(), 600);
    open();
    choose(2);
    ASSERT_TRUE(rv->state().selectedPerson.has_value());
    EXPECT_EQ(rv->state().selectedPerson->name(), "Alice Tan");
    EXPECT_EQ(rv->msgCount(), 420);

    open();
    choose(1);
    ASSERT_TRUE(rv->state().selectedPerson.has_value());
    EXPECT_EQ(rv->state().selectedPerson->name(), "+6591230002");
    EXPECT_EQ(rv->msgCount(), 180);

    open();
    choose(0);
    EXPECT_FALSE(rv->state().selectedPerson.has_value());
    EXPECT_EQ(rv->msgCount(), 600);
}

TEST_F(PersonScreenTest, TheChoiceIsRecountedWithoutTheMainScreenAppearing) {
    startWithTwoCallers();
    // ps is never pushed here, so the main screen neither leaves nor comes back, and the 180 can
    // come from the callback alone. view() is asked for first so that the screen has its table.
    // Row 1 is the bare number.
    ps->view();
    ps->didSelectRowAtIndexPath(ps->tableView(), ui::NSIndexPath{0, 1});
    EXPECT_EQ(rv->msgCount(), 180);
}

TEST_F(PersonScreenTest, TheCurrentChoiceIsNotMarked) {
    startWithTwoCallers();
    rv->state().selectedPerson = rv->state().personArray[1];
    open();
    for (const auto& row : cells()) {
        SCOPED_TRACE(row.summary().toStdString());
        EXPECT_EQ(row.accessory, ui::UITableViewCellAccessoryType::None);
        EXPECT_FALSE(row.selected);
    }
}

TEST_F(PersonScreenTest, GoingBackLeavesTheFilterUnchanged) {
    startWithTwoCallers();
    rv->state().selectedPerson = rv->state().personArray[1];
    // Writing to the state does not count by itself; this brings the figure to 420 before the
    // screen is opened, so the check at the end shows that going back changed nothing.
    rv->updateMessageCount();
    open();
    ASSERT_TRUE(UITestSupport::tapBackButton(navigation.get()));
    UITestSupport::processEvents();
    EXPECT_EQ(navigation->topViewController(), rv.get());
    ASSERT_TRUE(rv->state().selectedPerson.has_value());
    EXPECT_EQ(rv->state().selectedPerson->name(), "Alice Tan");
    EXPECT_EQ(rv->msgCount(), 420);
}

// The screen keeps no copy: each opening lists the main screen's list as it
// is then (it is emptied when the call store is cleared).
TEST_F(PersonScreenTest, EachOpeningShowsTheCurrentContactList) {
    startWithTwoCallers();
    open();
    EXPECT_EQ(cells().size(), 3u);
    ASSERT_TRUE(UITestSupport::tapBackButton(navigation.get()));
    UITestSupport::processEvents();
    // Emptied while the screen is off the stack; the same ps is then pushed again, so a list kept
    // from the first opening would still show three rows.
    rv->state().personArray.clear();
    open();
    const auto rows = cells();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, QStringLiteral("All"));
}

TEST_F(PersonScreenTest, RendersTheScreen) {
    startWithTwoCallers();
    open();
    const QString path = QDir(QStringLiteral(TOLLMETER_SCREENS_DIR))
                             .filePath(QStringLiteral("PersonSelectViewController.png"));
    // The picture is written and not compared; the test fails if it cannot be saved.
    EXPECT_TRUE(UITestSupport::saveScreenshot(window.get(), path));
}

}  // namespace

}  // namespace tollmeter::test
