// The detail of one call, opened by tapping its row in the call list: its
// contact, billing and rule in words, whether it counts and why not, from
// the main screen's exclusions of the moment; and its render.

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "reports/CallDetailViewController.h"
#include "reports/RecordViewController.h"
#include "tests/reports/InsightScreenTest.h"
#include "toolkit/UITableView.h"
#include "toolkit/UIWindow.h"

namespace tollmeter {
namespace {

using test::localTime;
using ui::UITestSupport;

// Drives the launched application. A test calls launch() first; openDetail() then goes through
// openList(), so both screens lie on the navigation stack and popping once returns to the list.
class CallDetailTest : public test::InsightScreenTest {
protected:
    RecordViewController* openList() {
        // Section 2, row 0 of the main screen's filter table leads to the call list. If something
        // else ends up on top the cast gives null, which the callers test for.
        EXPECT_TRUE(UITestSupport::tapRow(rv->filterTableView(), 2, 0));
        UITestSupport::processEvents();
        return dynamic_cast<RecordViewController*>(navigation->topViewController());
    }

    // Taps row `row` of the list (0: the newest call).
    CallDetailViewController* openDetail(int row) {
        RecordViewController* list = openList();
        if (list == nullptr) {
            return nullptr;
        }
        EXPECT_TRUE(UITestSupport::tapRow(list->tableView(), 0, row));
        // The push is settled here, so that the top of the stack is the new screen when it is read
        // in the next step.
        UITestSupport::processEvents();
        return dynamic_cast<CallDetailViewController*>(navigation->topViewController());
    }

    // "section: caption | value" for every row of the screen's model.
    static QStringList rows(const CallDetailViewController* detail) {
        // Flattens sections and rows in model order, so a test can compare the entire screen at
        // once or pick a row by its position, such as 3 for the direction.
        QStringList out;
        for (const auto& section : detail->sections()) {
            for (const auto& row : section.rows) {
                out << section.title + QStringLiteral(": ") + row.caption + QStringLiteral(" | ") +
                           row.value;
            }
        }
        return out;
    }
};

}  // namespace

TEST_F(CallDetailTest, TappingACallOfTheListExplainsIt) {
    launch();
    // The list, newest first: 16 Mar (Mei), 3 Mar (5550002), 2 Mar (Mei).
    CallDetailViewController* detail = openDetail(2);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(UITestSupport::navigationTitle(navigation), QStringLiteral("Call"));
    // The 61 s call on a 60 / 30 plan runs one second into the first 30 s step, so 60 + 30 = 90 s
    // are billed. The length row keeps the real 1m 1s beside the billed 1m 30s.
    EXPECT_EQ(
        rows(detail),
        (QStringList{
            QStringLiteral("Call: Contact | Mei Tan"), QStringLiteral("Call: Number | +6591234567"),
            QStringLiteral("Call: Start | 02 Mar 2026 09:00:00 AM"),
            QStringLiteral("Call: Direction | Outgoing"), QStringLiteral("Call: Length | 1m 1s"),
            QStringLiteral("Billing: Plan | 60 / 30"), QStringLiteral("Billing: Billed | 1m 30s"),
            QStringLiteral("Billing: Rule | first 60 s, then 30 s steps: 61 s bills 90 s"),
            QStringLiteral("Totals: Counts | Yes")}));
    // What the screen shows is its model.
    QStringList shown = UITestSupport::visibleCellTexts(detail->tableView());
    // The texts are those of the cells in view, not of the entire table, so a row near the top is
    // chosen for the check.
    EXPECT_TRUE(shown.contains(QStringLiteral("Contact | Mei Tan")))
        << shown.join("\n").toStdString();
    EXPECT_EQ(UITestSupport::headerTitle(detail->tableView(), 1), QStringLiteral("Billing"));

    // Back and another row: the same screen, the other call.
    navigation->popViewControllerAnimated(false);
    UITestSupport::processEvents();
    // The list is fetched again from the stack, because openDetail() hands back only the detail
    // screen.
    auto* list = dynamic_cast<RecordViewController*>(navigation->topViewController());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(UITestSupport::tapRow(list->tableView(), 0, 1));
    UITestSupport::processEvents();
    // Comparing pointers shows that the list refills the detail screen it keeps rather than making
    // another. The rows are then read through the old pointer.
    ASSERT_EQ(navigation->topViewController(), detail);
    EXPECT_EQ(list->detailController(), detail);
    // The number 5550002 belongs to no contact, so this also shows that Mei's name from the call
    // before has been replaced.
    EXPECT_EQ(rows(detail).front(), QStringLiteral("Call: Contact | None"));
    EXPECT_EQ(rows(detail)[3], QStringLiteral("Call: Direction | Incoming"));
}

// The detail left scrolled to its end opens at its top for the next call.
TEST_F(CallDetailTest, EachOpeningStartsAtTheTop) {
    launch();
    CallDetailViewController* detail = openDetail(0);
    ASSERT_NE(detail, nullptr);
    ui::UITableView* table = detail->tableView();
    // Index paths count from zero, so the last section and its last row are one less than their
    // sizes.
    const int last = static_cast<int>(detail->sections().size()) - 1;
    table->scrollToRowAtIndexPath(
        {last, static_cast<int>(detail->sections().back().rows.size()) - 1},
        ui::UITableViewScrollPosition::Bottom, false);
    // Proves that the table really was scrolled. If the content fitted the screen the offset would
    // stay 0 and the check at the end would hold without showing anything.
    ASSERT_GT(table->contentOffset().y, 0);
    navigation->popViewControllerAnimated(true);
    UITestSupport::processEvents();

    auto* list = dynamic_cast<RecordViewController*>(navigation->topViewController());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(UITestSupport::tapRow(list->tableView(), 0, 1));
    UITestSupport::processEvents();
    ASSERT_EQ(navigation->topViewController(), detail);
    EXPECT_EQ(table->contentOffset().y, 0);
    // value(0) gives an empty string for an empty list, so a table without cells fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(UITestSupport::visibleCellTexts(table).value(0), QStringLiteral("Contact | None"));
}

TEST_F(CallDetailTest, TheRuleThatDropsTheCallUnderTheExclusionsOfNow) {
    launch();
    // The list has to be open before the exclusion is added: its calls were chosen under the old
    // rules, while the detail explains the call under the rules at the moment of the tap.
    RecordViewController* list = openList();
    ASSERT_NE(list, nullptr);
    // Office hours excluded after the list was counted: the call of Monday
    // 16 Mar 18:00 is still listed, and its detail says it no longer counts.
    rv->state().periodArray.insert(rv->state().periodArray.begin(),
                                   Period(DayTime(0, 9, 0), DayTime(4, 18, 30)));
    ASSERT_TRUE(UITestSupport::tapRow(list->tableView(), 0, 0));
    UITestSupport::processEvents();
    auto* detail = dynamic_cast<CallDetailViewController*>(navigation->topViewController());
    ASSERT_NE(detail, nullptr);
    const QStringList shown = rows(detail);
    // Guards the index size() - 2 below. The verdict and its reason are the last two rows, so they
    // are read from the end.
    ASSERT_GE(shown.size(), 2);
    EXPECT_EQ(shown[shown.size() - 2], QStringLiteral("Totals: Counts | No"));
    EXPECT_EQ(
        shown.back(),
        QStringLiteral("Totals: Dropped by | the excluded period Mon 0900 hrs - Fri 1830 hrs"));
    // The kind of drop is checked beside its wording, so a change of text and a change of rule
    // show up as different failures.
    EXPECT_EQ(detail->explanation()->drop, CallExplanation::Drop::ExcludedPeriod);
}

struct DropCase {
    // Becomes part of the test's name, so it must be unique in the list and made of letters,
    // digits and underscores.
    const char* name;
    // The excluded entries in force for the case; they replace the state's own list.
    std::vector<Person> entries;
    std::int64_t duration;
    QStringList totals;  // the rows of the last section
};

// An excluded entry that was typed in rather than picked from the contacts: it has no record and
// its number serves as its name, which is how the explanation calls it. Without a window the
// exclusion holds at whatever time the call came.
Person bareEntry(const std::string& number, std::optional<Period> window = std::nullopt) {
    Person person;
    person.setName(number);
    person.setRecordID(Person::kNoRecord);
    person.addNumber(number);
    person.setPeriod(std::move(window));
    return person;
}

// Day 0 is Monday and day 1 Tuesday. The two windows share their hours, so for the call on Tuesday
// at 10:00 the day alone decides whether it falls inside.
const Period kMondayMorning(DayTime(0, 6, 0), DayTime(0, 12, 0));
const Period kTuesdayMorning(DayTime(1, 6, 0), DayTime(1, 12, 0));

// The screen alone over the state, as the call list opens it.
using CallDetailStateTest = test::InsightStateTest;

// The state fixture is already a gtest fixture, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base class.
class CallDetailDropTest : public CallDetailStateTest,
                           public ::testing::WithParamInterface<DropCase> {};

// The call of 5550002 on Tuesday 3 March, 10:00, under each rule.
TEST_P(CallDetailDropTest, ExplainsTheRule) {
    const DropCase& c = GetParam();
    rv.excludedPersonArray = c.entries;
    auto detail = std::make_shared<CallDetailViewController>(rv);
    // The record goes in first and reload() then builds the sections from it and from the
    // exclusions set above.
    detail->setRecord(CallRecord::initWithPerson(Person(), "5550002", localTime(2026, 3, 3, 10),
                                                 c.duration, kIn));
    detail->reload();
    // Call, Billing and Totals. Stopping here on another count keeps back() from being called on
    // an empty list.
    ASSERT_EQ(detail->sections().size(), 3u);
    QStringList totals;
    for (const auto& row : detail->sections().back().rows) {
        totals << row.caption + QStringLiteral(" | ") + row.value;
    }
    EXPECT_EQ(totals, c.totals);
}

// "555*" shows that an entry may be a pattern and is quoted as it was written. An entry that fits
// the number but not the time leaves the call counted and still gets a row saying why it did not
// apply. A call of 0 s counts as well, with the remark that lists leave it out.
INSTANTIATE_TEST_SUITE_P(
    Rules, CallDetailDropTest,
    ::testing::Values(
        DropCase{"ExcludedNumber",
                 {bareEntry("555*")},
                 125,
                 {QStringLiteral("Counts | No"),
                  QStringLiteral("Dropped by | the excluded number 555*")}},
        DropCase{"TheEntrysOwnWindow",
                 {bareEntry("5550002", kTuesdayMorning)},
                 125,
                 {QStringLiteral("Counts | No"),
                  QStringLiteral("Dropped by | the excluded number 5550002 within its window Tue "
                                 "0600 hrs - Tue 1200 hrs")}},
        DropCase{"OutsideTheEntrysWindow",
                 {bareEntry("5550002", kMondayMorning)},
                 125,
                 {QStringLiteral("Counts | Yes"),
                  QStringLiteral("Not excluded | 5550002: outside its window Mon 0600 hrs - Mon "
                                 "1200 hrs")}},
        DropCase{"ACallOfNoLength",
                 {},
                 0,
                 {QStringLiteral("Counts | Yes, but a call of 0 s is not listed")}}),
    [](const ::testing::TestParamInfo<DropCase>& param) { return std::string(param.param.name); });

TEST_F(CallDetailStateTest, ANamelessContactAndACallWithoutANumber) {
    // The contact's number is stored with spaces and the call's without, so finding "no name"
    // instead of "None" shows that the two were matched regardless of the spacing.
    device.addContact(std::nullopt, std::nullopt, std::nullopt, {"+65 8111 0000"});
    auto detail = std::make_shared<CallDetailViewController>(rv);
    detail->setRecord(
        CallRecord::initWithPerson(Person(), "+6581110000", localTime(2026, 3, 3, 10), 30, kIn));
    detail->reload();
    EXPECT_EQ(detail->sections().front().rows.front().value, QStringLiteral("no name"));
    EXPECT_EQ(detail->sections().back().rows.back().value,
              QStringLiteral("a contact without a name"));
    // The same screen takes a second record; the reload that follows must replace the reason left
    // from the first.
    detail->setRecord(CallRecord::initWithPerson(Person(), "", localTime(2026, 3, 3, 10), 30, kIn));
    detail->reload();
    EXPECT_EQ(detail->sections().back().rows.back().value,
              QStringLiteral("a call without a number"));
}

struct RuleTextCase {
    // The number of the billing plan, passed as it is to the static ruleText(), so these cases
    // need neither a screen nor a state.
    std::int32_t plan;
    std::int64_t length;
    const char* text;
};

class CallDetailRuleTextTest : public ::testing::TestWithParam<RuleTextCase> {};

TEST_P(CallDetailRuleTextTest, InWordsWithTheCallsFigures) {
    EXPECT_EQ(CallDetailViewController::ruleText(GetParam().plan, GetParam().length),
              QString::fromUtf8(GetParam().text));
}

// The lengths lie at or next to the steps of the plans. On plan 4, 61 s is one second into a 30 s
// step and bills 90 s; on plan 3, 46 s is past the first block and bills exactly 46 s. On plan 10,
// exactly 60 s is still free and bills 0 s.
INSTANTIATE_TEST_SUITE_P(
    Plans, CallDetailRuleTextTest,
    ::testing::Values(RuleTextCase{0, 45, "per second: 45 s bills 45 s"},
                      RuleTextCase{4, 61, "first 60 s, then 30 s steps: 61 s bills 90 s"},
                      RuleTextCase{3, 46, "first 45 s, then per second: 46 s bills 46 s"},
                      RuleTextCase{10, 60,
                                   "first 60 s free, then the whole length per second: 60 s bills "
                                   "0 s"}),
    [](const ::testing::TestParamInfo<RuleTextCase>& param) {
        // Named by the plan alone, so a plan can stand in the list once; a second length for the
        // same plan would give a duplicate test name.
        return "Plan" + std::to_string(param.param.plan);
    });

TEST_F(CallDetailTest, RendersTheScreen) {
    launch();
    // The newest call is of Monday 16 March and the window lies on Tuesday, so this entry does not
    // drop the call and it stays first in the list.
    rv->state().excludedPersonArray.push_back(bareEntry("+6591234567", kTuesdayMorning));
    CallDetailViewController* detail = openDetail(0);
    ASSERT_NE(detail, nullptr);
    UITestSupport::processEvents();
    const QDir screens(QStringLiteral(TOLLMETER_SCREENS_DIR));
    EXPECT_TRUE(UITestSupport::saveScreenshot(
        delegate.window(), screens.filePath(QStringLiteral("CallDetailViewController.png"))));
    // Scrolled to its end: whether the call counts.
    const int last = static_cast<int>(detail->sections().size()) - 1;
    // The end of the table is out of view in the first picture if the rows do not fit, so a second
    // one is taken, under a file name of its own.
    detail->tableView()->scrollToRowAtIndexPath(
        {last, static_cast<int>(detail->sections().back().rows.size()) - 1},
        ui::UITableViewScrollPosition::Bottom, false);
    UITestSupport::processEvents();
    EXPECT_TRUE(UITestSupport::saveScreenshot(
        delegate.window(),
        screens.filePath(QStringLiteral("CallDetailViewController-totals.png"))));
}

}  // namespace tollmeter
