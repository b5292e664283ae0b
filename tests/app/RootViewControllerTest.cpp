/*
 * Launches the application on a simulated device and drives its main screen by taps, then compares
 * the table's rows with the state behind them. Calls, contacts and settings go onto the device
 * before launch(), because the launch decodes the settings and counts the calls; from then on
 * tests work through `rv`, `table` and `navigation`. Parameterised fixtures built on the same base
 * vary what is stored and check the row that results, and two of them also check what is written
 * back. The remaining tests cover the call type menu, the screens opened from the main one, and
 * pictures saved for a person to look at.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QStringList>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/DateViewController.h"
#include "app/RootViewController.h"
#include "engine/CallRecord.h"
#include "settings/SettingsCodes.h"
#include "settings/SettingsFile.h"
#include "tests/app/LaunchedAppTest.h"
#include "tests/support/TestDevice.h"
#include "toolkit/DisplayText.h"
#include "toolkit/MediumDateFormat.h"
#include "toolkit/UIActionSheet.h"
#include "toolkit/UIAlertView.h"
#include "toolkit/UIButton.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITestSupport.h"
#include "toolkit/UIWindow.h"

namespace tollmeter {
namespace {

using test::localTime;
using ui::UITestSupport;

// The main screen as the shell builds it, on a fresh device, with the clock
// pinned to 20 March 2026 10:00 in Singapore.
class MainScreenTest : public test::LaunchedAppTest {
protected:
    // Wraps the base's launch. A fatal failure in a called function ends only that function, so
    // without the macro the next line would go on to use `rv` after a failed launch.
    void launch() {
        ASSERT_NO_FATAL_FAILURE(LaunchedAppTest::launch());
        table = rv->filterTableView();
        ASSERT_NE(table, nullptr);
    }

    // "left | right" of a visible row, or "" when the row is not shown.
    QString row(int section, int index) { return rowText(table, section, index); }

    // The base's function has to be named with its class, because this declaration hides it.
    std::optional<UITestSupport::CellTexts> cellTexts(int section, int index) {
        return LaunchedAppTest::cellTexts(table, section, index);
    }

    // Null until launch() has run, so row() and cellTexts() are for use after it.
    ui::UITableView* table = nullptr;
};

// No calls or settings are written, so the rows show what an empty device gives: no filter, no
// exclusions, no time counted and, with no quota, a dash.
TEST_F(MainScreenTest, SetUpGivesTheBarTheTitleAndTheTableItsShape) {
    launch();
    EXPECT_EQ(UITestSupport::navigationTitle(navigation), QStringLiteral("Voxtally"));
    EXPECT_EQ(navigation->topViewController(), rv);
    ASSERT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    EXPECT_EQ(table->numberOfRowsInSection(1), 3);
    EXPECT_EQ(table->numberOfRowsInSection(2), 2);
    EXPECT_EQ(UITestSupport::headerTitle(table, 0), QStringLiteral("Filter By"));
    EXPECT_DOUBLE_EQ(table->rectForHeaderInSection(0).height, 47);
    // With these heights section 0 takes 47 + 60 + 5 = 112, section 1 takes 1 + 120 + 5 = 126 and
    // section 2 takes 1 + 80 + 5 = 86, together 324.
    for (int section = 0; section < 3; ++section) {
        SCOPED_TRACE(section);
        if (section > 0) {
            EXPECT_DOUBLE_EQ(table->rectForHeaderInSection(section).height, 1);
            EXPECT_TRUE(UITestSupport::headerTitle(table, section).isEmpty());
        }
        EXPECT_DOUBLE_EQ(table->rectForFooterInSection(section).height, 5);
        for (int r = 0; r < table->numberOfRowsInSection(section); ++r) {
            EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath({section, r}).height,
                             section == 0 ? 60 : 40);
        }
    }

    // The date row shows the range through the screen's formatter: from day
    // 1 of the month (billing cycle mode with day 1) to now.
    EXPECT_EQ(rv->state().from, localTime(2026, 3, 1));
    // `now` is the fixture's pinned time, not the machine's, so the end of the range can be
    // compared exactly.
    EXPECT_EQ(rv->state().to, now);
    EXPECT_EQ(rv->dates().text(now), MediumDateFormat::mediumDateText(now));
    // This row has four texts, not two; rowText joins them all with the same bar.
    EXPECT_EQ(row(0, 0), QStringLiteral("From | %1 | To | %2")
                             .arg(rv->dates().text(localTime(2026, 3, 1)), rv->dates().text(now)));
    EXPECT_EQ(row(1, 0), QStringLiteral("Call Type | Both"));
    EXPECT_EQ(row(1, 1), QStringLiteral("Person | All"));
    EXPECT_EQ(row(1, 2), QStringLiteral("Exclusions | None"));
    EXPECT_EQ(row(2, 0), QStringLiteral("Call Duration | 0 mins"));
    EXPECT_EQ(row(2, 1), QStringLiteral("Duration Left | -"));

    // All six rows, 1 + 3 + 2. Only Duration Left lacks the arrow, being the one row that opens
    // nothing when tapped.
    for (const auto& [section, r] :
         std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}}) {
        SCOPED_TRACE(testing::Message() << section << "," << r);
        const auto cell = cellTexts(section, r);
        // Must be fatal: the optional is dereferenced on the next line.
        ASSERT_TRUE(cell.has_value());
        EXPECT_EQ(cell->accessory, section == 2 && r == 1
                                       ? ui::UITableViewCellAccessoryType::None
                                       : ui::UITableViewCellAccessoryType::DisclosureIndicator);
    }
    EXPECT_EQ(rv->btnGenerateChart()->titleForState(ui::UIControlStateNormal), "Chart");
    EXPECT_EQ(rv->btnGenerateChart()->titleForState(ui::UIControlStateHighlighted), "Chart");
    EXPECT_EQ(rv->btnReport()->titleForState(ui::UIControlStateNormal), "Report");
    EXPECT_EQ(rv->btnReport()->titleForState(ui::UIControlStateHighlighted), "Report");
}

// Stores a value for several settings at once, so that a field filled from the wrong key shows up.
TEST_F(MainScreenTest, SettingsAreDecodedAtSetUp) {
    device.seed();
    device.writeSettings({{"nearestmin", "<string>NO</string>"},
                          {"messagetype", "<string>7</string>"},
                          {"billingplan", "<integer>3</integer>"},
                          {"badgetype", "<integer>5</integer>"},
                          {"callquota", "<integer>250</integer>"}});
    launch();
    EXPECT_FALSE(rv->state().nearestMin);
    EXPECT_EQ(rv->state().messageType, CallType::Outgoing) << "any text but 0 and 1 means outgoing";
    EXPECT_EQ(rv->state().billingPlan, 3);
    EXPECT_EQ(rv->state().badgeType, BadgeType::IncomingLeft);
    EXPECT_EQ(rv->state().callquota, 250);
    EXPECT_EQ(row(1, 0), QStringLiteral("Call Type | Outgoing"));
}

// One stored value of a key (nullopt: the key is absent) and what set-up
// makes of it, shown on the main screen where the field shows at all and
// written back as its own encoding at the next departure.
struct DecodingCase {
    // Becomes the end of the test's name, so letters and digits only.
    const char* name;
    std::optional<std::string> stored;  // a plist element
    // For "messagetype" this is also the index into the row's names, so it must stay between 0 and
    // 2.
    int expected;                       // messageType, or nearestMin as 0/1
    // Can differ from `stored`: a "7" that was read as outgoing goes back as "2".
    const char* written;                // what saveLastDate stores
};

// googletest finds this by the argument's type and prints the case's name in place of the raw
// bytes.
void PrintTo(const DecodingCase& c, std::ostream* os) {
    *os << c.name;
}

// Shared by two suites through the aliases below. googletest tells suites apart by the name given
// to TEST_P, so each alias gets its own list of cases though the class is the same.
class DecodingTest : public MainScreenTest, public ::testing::WithParamInterface<DecodingCase> {
protected:
    // A case without a stored value writes no settings at all, which is what tests an absent key
    // rather than an empty one.
    void launchWith(const char* key) {
        device.seed();
        if (GetParam().stored) {
            device.writeSettings({{key, *GetParam().stored}});
        }
        launch();
    }
};

using MessageTypeDecodingTest = DecodingTest;

// "messagetype": absent or "0" both directions, "1" incoming, anything else
// outgoing.
TEST_P(MessageTypeDecodingTest, ChoosesTheCallType) {
    launchWith("messagetype");
    // Three views of one value: the decoded state, the row's text and the file after saving.
    // Stored "7" gives code 2, then "Call Type | Outgoing", then "2" in the file.
    EXPECT_EQ(SettingsCodes::code(rv->state().messageType), GetParam().expected);
    const char* const names[] = {"Both", "Incoming", "Outgoing"};
    EXPECT_EQ(row(1, 0),
              QStringLiteral("Call Type | %1").arg(QString::fromUtf8(names[GetParam().expected])));
    // Writes the settings as a departure would. The file is then loaded afresh, so the check sees
    // what was stored and not what is in memory.
    rv->saveLastDate();
    EXPECT_EQ(SettingsFile::load().textValue("messagetype"),
              std::optional<std::string>(GetParam().written));
}

// The text is compared as it stands, without trimming: " 1" is not "1". An integer counts as its
// digits, while a boolean matches neither code. Absent and empty differ: the first means both
// directions, the second outgoing.
INSTANTIATE_TEST_SUITE_P(
    MessageType, MessageTypeDecodingTest,
    ::testing::Values(DecodingCase{"Absent", std::nullopt, 0, "0"},
                      DecodingCase{"Zero", "<string>0</string>", 0, "0"},
                      DecodingCase{"One", "<string>1</string>", 1, "1"},
                      DecodingCase{"Two", "<string>2</string>", 2, "2"},
                      DecodingCase{"OtherDigit", "<string>7</string>", 2, "2"},
                      DecodingCase{"Empty", "<string></string>", 2, "2"},
                      DecodingCase{"OneWithBlank", "<string> 1</string>", 2, "2"},
                      DecodingCase{"Word", "<string>incoming</string>", 2, "2"},
                      DecodingCase{"IntegerOne", "<integer>1</integer>", 1, "1"},
                      DecodingCase{"IntegerZero", "<integer>0</integer>", 0, "0"},
                      DecodingCase{"NotAText", "<true/>", 2, "2"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

using NearestMinDecodingTest = DecodingTest;

// "nearestmin": true when absent, otherwise only for "YES".
TEST_P(NearestMinDecodingTest, IsYesOnlyForYes) {
    launchWith("nearestmin");
    // The setting shows in no row that this test could read, so the state is checked directly. An
    // absent key gives true, and saving then stores "YES" explicitly.
    EXPECT_EQ(rv->state().nearestMin, GetParam().expected == 1);
    rv->saveLastDate();
    EXPECT_EQ(SettingsFile::load().textValue("nearestmin"),
              std::optional<std::string>(GetParam().written));
}

// The match is exact and case matters, so "yes" is false. A boolean true and the integer 1 are
// false too, since neither reads as the text "YES".
INSTANTIATE_TEST_SUITE_P(
    NearestMin, NearestMinDecodingTest,
    ::testing::Values(DecodingCase{"Absent", std::nullopt, 1, "YES"},
                      DecodingCase{"Yes", "<string>YES</string>", 1, "YES"},
                      DecodingCase{"No", "<string>NO</string>", 0, "NO"},
                      DecodingCase{"LowerCaseYes", "<string>yes</string>", 0, "NO"},
                      DecodingCase{"Empty", "<string></string>", 0, "NO"},
                      DecodingCase{"Other", "<string>MAYBE</string>", 0, "NO"},
                      DecodingCase{"Boolean", "<true/>", 0, "NO"},
                      DecodingCase{"Integer", "<integer>1</integer>", 0, "NO"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// The quota is in minutes and the counted time in seconds; the row turns both into one text.
struct DurationLeftCase {
    std::int32_t quota;
    std::int64_t seconds;
    const char* text;
};

class DurationLeftTest : public MainScreenTest,
                         public ::testing::WithParamInterface<DurationLeftCase> {};

// The single call lies on 5 March, inside the default range from 1 March to the pinned now, so its
// length is the whole total.
TEST_P(DurationLeftTest, QuotaMinusTheCountedTimeNeverBelowZero) {
    const DurationLeftCase& c = GetParam();
    device.seed();
    device.writeSettings({{"callquota", "<integer>" + std::to_string(c.quota) + "</integer>"}});
    device.addCall("5550001", localTime(2026, 3, 5, 9), c.seconds, true);
    launch();
    // Despite its name, msgCount() gives seconds and not a number of calls. 125 stays 125 and is
    // not rounded to whole minutes.
    EXPECT_EQ(rv->msgCount(), c.seconds);
    EXPECT_EQ(row(2, 1), QStringLiteral("Duration Left | %1").arg(QString::fromUtf8(c.text)));
}

// 100 minutes are 6000 seconds; less 125 that leaves 5875, or 97 minutes and 55 seconds. Using up
// exactly 6000 shows the same as going over it. A quota of zero or less means that none is set and
// shows a dash.
INSTANTIATE_TEST_SUITE_P(Quotas, DurationLeftTest,
                         ::testing::Values(DurationLeftCase{100, 125, "97 mins 55 secs"},
                                           DurationLeftCase{100, 7000, "0 mins"},
                                           DurationLeftCase{100, 6000, "0 mins"},
                                           DurationLeftCase{0, 125, "-"},
                                           DurationLeftCase{-5, 125, "-"}),
                         [](const ::testing::TestParamInfo<DurationLeftCase>& param) {
                             // A minus sign is not allowed in a test's name, so -5 with 125
                             // seconds becomes "QuotaMinus5Counted125s".
                             const DurationLeftCase& c = param.param;
                             return (c.quota < 0 ? "QuotaMinus" + std::to_string(-c.quota)
                                                 : "Quota" + std::to_string(c.quota)) +
                                    "Counted" + std::to_string(c.seconds) + "s";
                         });

// Each direction's total stops at the largest value; so does their sum.
TEST_F(MainScreenTest, TheTotalOfBothDirectionsStopsAtTheLargestValueInsteadOfWrapping) {
    // The incoming call is 100 short of the largest value and the outgoing one is 1000 long. Each
    // fits by itself; only their sum would pass the limit, by 900.
    constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
    device.seed();
    device.writeSettings({{"callquota", "<integer>100</integer>"}});
    device.addCall("5550001", localTime(2026, 3, 5, 9), kLargest - 100, false);
    device.addCall("5550002", localTime(2026, 3, 6, 9), 1000, true);
    launch();
    EXPECT_EQ(rv->msgCount(), kLargest);
    EXPECT_EQ(row(2, 0),
              QStringLiteral("Call Duration | %1").arg(DisplayText::durationText(kLargest)));
    // The quota of 6000 seconds less such a total would be far below zero, and the row still stops
    // at nothing left.
    EXPECT_EQ(row(2, 1), QStringLiteral("Duration Left | 0 mins"));
}

// The settings are pairs of a key and its plist element; a count key goes with entries numbered
// from 0.
struct ExclusionsCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> settings;
    const char* text;
};

class ExclusionsRowTest : public MainScreenTest,
                          public ::testing::WithParamInterface<ExclusionsCase> {};

// The row has room for one exclusion only, so the test fixes which one it names when several are
// stored.
TEST_P(ExclusionsRowTest, FirstPeriodThenFirstNumberThenNone) {
    device.seed();
    device.writeSettings(GetParam().settings);
    launch();
    EXPECT_EQ(row(1, 2), QStringLiteral("Exclusions | %1").arg(QString::fromUtf8(GetParam().text)));
}

// "0 9 0 4 17 30" reads as day, hour and minute of the start, then of the end, with day 0 as
// Monday: Mon 0900 to Fri 1730. The second period and the number are stored too but do not show.
INSTANTIATE_TEST_SUITE_P(
    Lists, ExclusionsRowTest,
    ::testing::Values(ExclusionsCase{"PeriodWinsOverNumbers",
                                     {{"eperiodcount", "<integer>2</integer>"},
                                      {"eperiod0", "<string>0 9 0 4 17 30</string>"},
                                      {"eperiod1", "<string>5 0 0 6 23 59</string>"},
                                      {"epersoncountNA", "<integer>1</integer>"},
                                      {"epersonNA0", "<string>5550009</string>"}},
                                     "Mon 0900 hrs - Fri 1730 hrs"},
                      ExclusionsCase{"NumberWithoutPeriods",
                                     {{"epersoncountNA", "<integer>2</integer>"},
                                      {"epersonNA0", "<string>5550009</string>"},
                                      {"epersonNA1", "<string>5550010</string>"}},
                                     "5550009"},
                      ExclusionsCase{"Nothing", {}, "None"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// Runs one screen through a chain of choices, each starting from the state the last one left.
TEST_F(MainScreenTest, CallTypeMenuChoosesTheDirectionAndCancelKeepsIt) {
    device.seed();
    // The outgoing call is the earlier one: the list, in date order, has it
    // first whatever the order the directions are counted in.
    device.addCall("5550001", localTime(2026, 3, 4, 9), 30, true);
    // 30 seconds outgoing and 60 incoming: the three possible totals 30, 60 and 90 all differ, so
    // a wrong direction cannot pass by chance.
    device.addCall("5550002", localTime(2026, 3, 6, 9), 60, false);
    launch();
    ASSERT_EQ(rv->msgCount(), 90);

    // The button to press, and the state, total and row text expected after it.
    struct Step {
        int button;
        std::int32_t messageType;
        std::int64_t count;
        const char* rowText;
    };
    // Button 3 is Cancel and appears twice, after Incoming and after Both, to show that it keeps
    // whatever was chosen and does not fall back to a default. For the other buttons the index is
    // also the message type's code.
    const Step steps[] = {{1, 1, 60, "Incoming"},
                          {3, 1, 60, "Incoming"},
                          {2, 2, 30, "Outgoing"},
                          {0, 0, 90, "Both"},
                          {3, 0, 90, "Both"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.button);
        // The menu goes away with each choice, so it is opened and looked up again in every step;
        // the pointer of the last step must not be reused.
        ASSERT_TRUE(UITestSupport::tapRow(table, 1, 0));
        ui::UIActionSheet* sheet = UITestSupport::currentActionSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->title(), QStringLiteral("Call Type"));
        EXPECT_EQ(sheet->buttonTitles(), (QStringList{"Both", "Incoming", "Outgoing", "Cancel"}));
        EXPECT_EQ(sheet->cancelButtonIndex(), 3);
        ASSERT_TRUE(UITestSupport::pressButtonAtIndex(step.button));
        EXPECT_EQ(UITestSupport::currentActionSheet(), nullptr);
        EXPECT_EQ(SettingsCodes::code(rv->state().messageType), step.messageType);
        EXPECT_EQ(rv->msgCount(), step.count);
        EXPECT_EQ(row(1, 0), QStringLiteral("Call Type | %1").arg(QString::fromUtf8(step.rowText)));
        EXPECT_EQ(row(2, 0),
                  QStringLiteral("Call Duration | %1").arg(DisplayText::durationText(step.count)));
        // The tapped row loses its highlight after Cancel as well as after a choice.
        EXPECT_FALSE(table->indexPathForSelectedRow().has_value());
    }

    // Both: oldest first.
    ASSERT_EQ(rv->tmpData().size(), 2u);
    // The last step left the filter on both directions, so the list holds both calls. The outgoing
    // one of 4 March comes before the incoming one of 6 March.
    EXPECT_EQ(rv->tmpData()[0].flags(), CallRecord::kOutgoing);
    EXPECT_EQ(rv->tmpData()[1].flags(), CallRecord::kIncoming);
}

// When `inBook` is false no contact is added and the three name fields go unused.
struct ContactFilterCase {
    const char* name;
    std::optional<std::string> first;
    std::optional<std::string> last;
    std::optional<std::string> organization;
    bool inBook;
    std::optional<std::string> expectedName;  // nullopt: no filter
};

class ContactFilterTest : public MainScreenTest,
                          public ::testing::WithParamInterface<ContactFilterCase> {};

// Only a number is stored between runs. The launch has to look it up in the address book to get
// back the name and the record id.
TEST_P(ContactFilterTest, RebuiltFromTheStoredNumber) {
    const ContactFilterCase& c = GetParam();
    const std::string number = "+6591234567";
    std::int32_t id = -1;
    if (c.inBook) {
        id = device.addContact(c.first, c.last, c.organization, {number});
    }
    device.seed();
    device.writeSettings({{"lastrecordnumber", "<string>" + number + "</string>"}});
    launch();

    // No filter is a valid result, so the test ends here before the optional is read.
    if (!c.expectedName) {
        EXPECT_FALSE(rv->state().selectedPerson.has_value());
        EXPECT_EQ(row(1, 1), QStringLiteral("Person | All"));
        return;
    }
    ASSERT_TRUE(rv->state().selectedPerson.has_value());
    EXPECT_EQ(rv->state().selectedPerson->name(), *c.expectedName);
    // A number without a contact still makes a filter, marked by the record id -1.
    EXPECT_EQ(rv->state().selectedPerson->recordID(), c.inBook ? id : -1);
    EXPECT_EQ(rv->state().selectedPerson->numSet(), std::vector<std::string>{number});
    EXPECT_EQ(row(1, 1),
              QStringLiteral("Person | %1").arg(QString::fromStdString(*c.expectedName)));
}

// First and last name are joined by a space, and either will do alone. A contact with only an
// organization gives no filter, whereas a number that is in no contact gives a filter named after
// the number itself.
INSTANTIATE_TEST_SUITE_P(
    Contacts, ContactFilterTest,
    ::testing::Values(
        ContactFilterCase{"FirstAndLast", "Ann", "Lee", std::nullopt, true, "Ann Lee"},
        ContactFilterCase{"FirstOnly", "Ann", std::nullopt, std::nullopt, true, "Ann"},
        ContactFilterCase{"LastOnly", std::nullopt, "Lee", std::nullopt, true, "Lee"},
        ContactFilterCase{"OrganizationOnly", std::nullopt, std::nullopt, "Acme", true,
                          std::nullopt},
        ContactFilterCase{"NotInTheBook", std::nullopt, std::nullopt, std::nullopt, false,
                          "+6591234567"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// Both calls are outgoing and in range, so the person is all that separates them: 60 is counted
// instead of 90.
TEST_F(MainScreenTest, ContactFilterCountsOnlyThatContact) {
    device.seed();
    device.addCall("5550001", localTime(2026, 3, 4, 9), 30, true);
    device.addCall("5550002", localTime(2026, 3, 6, 9), 60, true);
    device.writeSettings({{"lastrecordnumber", "<string>5550002</string>"}});
    launch();
    EXPECT_EQ(rv->msgCount(), 60);
    // Built again once the launch's sync had copied the calls.
    ASSERT_EQ(rv->state().personArray.size(), 2u);
    // The filter narrows the total but not the list of people to choose from. Neither number has a
    // contact, so each is named by its digits.
    EXPECT_EQ(rv->state().personArray[0].name(), "5550001");
    EXPECT_EQ(rv->state().personArray[1].name(), "5550002");
}

// The tap itself succeeds, so the row can be touched; what must not follow is a pushed screen, a
// menu or an alert. The highlight is checked twice, in the table's selection and in the cell.
TEST_F(MainScreenTest, DurationLeftTapDoesNothingAndLeavesNoHighlight) {
    launch();
    ASSERT_TRUE(UITestSupport::tapRow(table, 2, 1));
    UITestSupport::processEvents();
    EXPECT_EQ(navigation->topViewController(), rv);
    EXPECT_FALSE(table->indexPathForSelectedRow().has_value());
    const auto cell = cellTexts(2, 1);
    ASSERT_TRUE(cell.has_value());
    EXPECT_FALSE(cell->selected);
    EXPECT_EQ(UITestSupport::currentActionSheet(), nullptr);
    EXPECT_EQ(UITestSupport::currentAlert(), nullptr);
}

// Opens each screen twice and compares the controllers' addresses: the second visit must show the
// object made on the first.
TEST_F(MainScreenTest, EachScreenIsCreatedOnceKeptAndPushed) {
    launch();
    // An empty title means that the title is not compared.
    struct Opening {
        const char* title;
        std::function<void()> open;
    };
    // The chart and the report need runDelayedCalls() after the tap, because their screens are
    // pushed only by work that is put off.
    const std::vector<Opening> openings = {
        {"Preferences", [&] { ASSERT_TRUE(UITestSupport::tapLeftBarButton(navigation)); }},
        {"About", [&] { ASSERT_TRUE(UITestSupport::tapRightBarButton(navigation)); }},
        {"Exclusions", [&] { ASSERT_TRUE(UITestSupport::tapRow(table, 1, 2)); }},
        {"Details", [&] { ASSERT_TRUE(UITestSupport::tapRow(table, 2, 0)); }},
        {"Pie Chart",
         [&] {
             ASSERT_TRUE(UITestSupport::tap(rv->btnGenerateChart()));
             UITestSupport::runDelayedCalls();
         }},
        {"Report",
         [&] {
             ASSERT_TRUE(UITestSupport::tap(rv->btnReport()));
             UITestSupport::runDelayedCalls();
         }},
        {"", [&] { ASSERT_TRUE(UITestSupport::tapRow(table, 0, 0)); }},
        {"", [&] { ASSERT_TRUE(UITestSupport::tapRow(table, 1, 1)); }},
    };
    for (const Opening& opening : openings) {
        SCOPED_TRACE(opening.title);
        ui::UIViewController* first = nullptr;
        for (int round = 0; round < 2; ++round) {
            opening.open();
            UITestSupport::processEvents();
            // The main screen and one more: the tap pushed exactly one screen. This also stops the
            // test when an ASSERT inside the lambda failed, since that leaves only the lambda.
            ASSERT_EQ(navigation->viewControllers().size(), 2u);
            ui::UIViewController* top = navigation->topViewController();
            ASSERT_NE(top, rv);
            // The title of About is left out of the comparison too; its entry still names the
            // trace message.
            if (opening.title[0] != '\0' && std::string(opening.title) != "About") {
                EXPECT_EQ(top->title(), QString::fromUtf8(opening.title));
            }
            if (round == 0) {
                first = top;
            } else {
                EXPECT_EQ(top, first) << "kept and reused";
            }
            navigation->popViewControllerAnimated(false);
            UITestSupport::processEvents();
            // Checked in each round, because the next opening taps the main screen again.
            ASSERT_EQ(navigation->topViewController(), rv);
            EXPECT_FALSE(table->indexPathForSelectedRow().has_value());
        }
    }
}

TEST_F(MainScreenTest, DateScreenGetsTheRangeAndTheFormatter) {
    launch();
    // Moves the start one day on from the default 1 March after the launch, so the check below
    // fails if the date screen were handed the range from set-up instead of the current one.
    rv->state().from = localTime(2026, 3, 2);
    ASSERT_TRUE(UITestSupport::tapRow(table, 0, 0));
    UITestSupport::processEvents();
    auto* dates = dynamic_cast<DateViewController*>(navigation->topViewController());
    ASSERT_NE(dates, nullptr);
    // Compares addresses and not values: the date screen works on the main screen's own state and
    // not on a copy.
    EXPECT_EQ(&dates->rv(), &rv->state());
    EXPECT_EQ(dates->from(), localTime(2026, 3, 2));
    EXPECT_EQ(dates->to(), now);
}

QString screensDir() {
    return QStringLiteral(TOLLMETER_SCREENS_DIR);
}

// Checks that each picture can be saved but compares none with an earlier one; judging them is
// left to a person.
TEST_F(MainScreenTest, RendersTheMainScreenTheCallTypeMenuAndTheClearConfirmation) {
    device.seed();
    device.writeSettings({{"callquota", "<integer>200</integer>"},
                          {"eperiodcount", "<integer>1</integer>"},
                          {"eperiod0", "<string>0 9 0 4 17 30</string>"}});
    // 7 and 8 March 2026 are a Saturday and a Sunday, outside the Monday to Friday period above.
    // The two calls add up to 7805 seconds, against a quota of 200 minutes or 12000 seconds.
    device.addCall("5550001", localTime(2026, 3, 7, 20), 7505, true);
    device.addCall("5550002", localTime(2026, 3, 8, 20), 300, false);
    launch();
    ui::UIWindow* window = delegate.window();
    ASSERT_NE(window, nullptr);
    // Pending layout and drawing are worked off before each picture, or it could show the state
    // before the last step.
    UITestSupport::processEvents();
    EXPECT_TRUE(UITestSupport::saveScreenshot(
        window, QDir(screensDir()).filePath(QStringLiteral("RootViewController.png"))));

    ASSERT_TRUE(UITestSupport::tapRow(table, 1, 0));
    UITestSupport::processEvents();
    EXPECT_TRUE(UITestSupport::saveScreenshot(
        window, QDir(screensDir()).filePath(QStringLiteral("RootViewController-calltype.png"))));
    // The menu has to be gone before the next question is asked, or both would be in the last
    // picture.
    ASSERT_TRUE(UITestSupport::pressButtonWithTitle(QStringLiteral("Cancel")));

    rv->confirmClearDB();
    UITestSupport::processEvents();
    EXPECT_TRUE(UITestSupport::saveScreenshot(
        window, QDir(screensDir()).filePath(QStringLiteral("RootViewController-clear.png"))));
    // Button 0 closes the question, so nothing is left open when the fixture is torn down.
    ASSERT_TRUE(UITestSupport::pressButtonAtIndex(0));
}

}  // namespace
}  // namespace tollmeter
