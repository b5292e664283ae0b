/*
 * Drives the preferences screen by taps, typing and wheel turns in a launched application, and
 * checks that the owner's choices land in the main screen's state, in the rows shown and, once the
 * application goes to the background, in the settings file. Tests that need stored settings or
 * calls write them to the device before the launch, then launch, open the screen and act through
 * the fixture's pointers to the screen and its table. The screen works on the main screen's own
 * state object, so tests read and change that state directly and open the screen again to see the
 * effect. The parameterised suites reuse the same fixture and steps over tables of quota texts,
 * ways to end editing, ordinals, badge types and languages.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/Localization.h"
#include "preferences/EditableDetailCell.h"
#include "preferences/PlanViewController.h"
#include "preferences/PreferencesViewController.h"
#include "settings/SettingsCodes.h"
#include "settings/SettingsFile.h"
#include "tests/preferences/PreferencesTest.h"
#include "tests/support/AccessibleTree.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TextContrast.h"
#include "toolkit/DisplayText.h"
#include "toolkit/UIAlertView.h"
#include "toolkit/UIFocusSystem.h"
#include "toolkit/UILabel.h"
#include "toolkit/UIPickerView.h"
#include "toolkit/UITableViewCell.h"
#include "toolkit/UITextField.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::test {

namespace {

using ui::UITestSupport;
using Preferences = PreferencesViewController;

// The pointers stay null until open() has succeeded, so row(), tap(), quotaField() and
// enterQuota() may be used only after it. The helpers that return void use ASSERT macros, which
// leave only the helper itself, so a caller that must stop as well wraps the call in
// ASSERT_NO_FATAL_FAILURE.
class PreferencesTest : public AppScreenTest {
protected:
    // The main screen's preferences button, as the owner taps it.
    void open() {
        // The button belongs to the main screen, so tests that open the preferences a second time
        // go back() first.
        ASSERT_TRUE(UITestSupport::tapLeftBarButton(navigation));
        UITestSupport::processEvents();
        // The cast gives null when some other screen is on top, and the assertion below then
        // returns before pv is used.
        pv = dynamic_cast<PreferencesViewController*>(top());
        ASSERT_NE(pv, nullptr);
        table = pv->tableView();
    }
    void launchAndOpen() {
        // Without the wrapper a failed launch would only be recorded, and open() would go on with
        // an application that never came up.
        ASSERT_NO_FATAL_FAILURE(launch());
        ASSERT_NO_FATAL_FAILURE(open());
    }

    QString row(int index) { return rowText(table, 0, index); }
    bool tap(int index) {
        // The result is kept before the events are worked off, so the caller can assert on the tap
        // itself and still find its consequences, such as a pushed screen or a shown picker, in
        // place.
        const bool tapped = UITestSupport::tapRow(table, 0, index);
        UITestSupport::processEvents();
        return tapped;
    }
    ui::UITextField* quotaField() const { return pv->dataCell()->textField(); }
    // Types into the quota field (emptied first) and presses Done.
    void enterQuota(const QString& text) {
        // The tap on the row is what makes the field the first responder, and the next line checks
        // that before anything is typed.
        ASSERT_TRUE(tap(Preferences::kQuotaRow));
        ASSERT_TRUE(quotaField()->isFirstResponder());
        // Opening the screen fills the field with the quota in force, so without this a stored 30
        // would stay in the text beside the typed digits.
        quotaField()->tapClearButton();
        // An empty text types nothing, so enterQuota(QString()) stores the field as the clear
        // button left it.
        ASSERT_TRUE(UITestSupport::typeText(quotaField(), text));
        UITestSupport::pressReturn(quotaField());
        UITestSupport::processEvents();
    }

    // Not owned here. The application keeps the screen between openings, so open() finds the same
    // object again.
    PreferencesViewController* pv = nullptr;
    ui::UITableView* table = nullptr;
};

// No settings are written before this launch, so the values are those of a fresh device: plan 0,
// both directions in total, no quota and billing day 1.
TEST_F(PreferencesTest, OpensWithTheMainScreensValuesInFiveRows) {
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    EXPECT_EQ(UITestSupport::navigationTitle(navigation), QStringLiteral("Preferences"));
    // Compares addresses, not contents: the screen must hold the main screen's state itself, or a
    // choice made here would change only a copy.
    EXPECT_EQ(&pv->rv(), &rv->state());
    ASSERT_EQ(table->numberOfSections(), 1);
    ASSERT_EQ(table->numberOfRowsInSection(0), 5);
    const double heights[] = {40, 40, 45, 45, 40};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(table->rectForRowAtIndexPath({0, i}).height, heights[i]) << i;
    }
    // In the expected texts the bar stands between the cell's label and its detail text. The runs
    // of blanks belong to the label, so their number has to match exactly.
    EXPECT_EQ(row(0), QStringLiteral("Clear database"));
    EXPECT_EQ(row(1), QStringLiteral("Per second"));
    EXPECT_EQ(row(2), QStringLiteral("Badge type                        Both | Total"));
    EXPECT_EQ(row(3), QStringLiteral("Call Quota | 0 or blank for unlimited (mins)"));
    EXPECT_EQ(row(4), QStringLiteral("Billing day of mth                1st"));
    const ui::UITableViewCellAccessoryType none = ui::UITableViewCellAccessoryType::None;
    const ui::UITableViewCellAccessoryType arrow =
        ui::UITableViewCellAccessoryType::DisclosureIndicator;
    const ui::UITableViewCellAccessoryType accessories[] = {none, arrow, arrow, none, arrow};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(cellTexts(table, 0, i)->accessory, accessories[i]) << i;
    }
    EXPECT_TRUE(pv->daySelector()->isHidden());
    EXPECT_TRUE(pv->badgeSelector()->isHidden());
    // The quota field.
    EXPECT_EQ(quotaField()->placeholder(), QStringLiteral("e.g 100"));
    EXPECT_EQ(quotaField()->text(), QString());
    EXPECT_EQ(quotaField()->returnKeyType(), ui::UIReturnKeyType::Done);
    // The screen itself is the field's delegate, which is how Return and the end of editing reach
    // the code that stores the quota.
    EXPECT_EQ(quotaField()->delegate(), pv);
    EXPECT_TRUE(saveScreen(QStringLiteral("PreferencesViewController.png")));
}

// --- The hand-overs of the main screen ----------------------------------------------------

TEST_F(PreferencesTest, EachOpeningShowsTheStoredBillingDayAndBadgeType) {
    device.seed();
    // The billing day is stored as text and the badge type as an integer; the test that leaves the
    // application reads them back in the same kinds.
    device.writeSettings({{"cyclemode", "<string>Y</string>"},
                          {"cycleday", "<string>15</string>"},
                          {"badgetype", "<integer>5</integer>"}});
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    // The wheel's row number is the day itself, with row 0 for "Not Used", so the 15th is row 15.
    EXPECT_EQ(pv->daySelector()->selectedRowInComponent(0), 15);
    // Badge codes and wheel rows are numbered differently: code 5 is incoming minutes left, which
    // stands on row 3.
    EXPECT_EQ(pv->badgeSelector()->selectedRowInComponent(0), 3);
    EXPECT_EQ(row(2), QStringLiteral("Badge type                Incoming | Min Left"));
    EXPECT_EQ(row(4), QStringLiteral("Billing day of mth                15th"));

    // In fixed start date mode the day picker stands on "Not Used".
    ASSERT_NO_FATAL_FAILURE(back());
    // The state is changed while the screen is off the stack, so the next opening has to take its
    // values from the state again, not from what the pickers last showed.
    rv->state().saveFromDate = RangeMode::FixedStartDate;
    rv->state().cycleDay = 0;
    rv->state().badgeType = BadgeType::Off;
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(pv->daySelector()->selectedRowInComponent(0), 0);
    // Row 6 is the last of the wheel, although the code for OFF is 3.
    EXPECT_EQ(pv->badgeSelector()->selectedRowInComponent(0), 6);
    EXPECT_EQ(row(2), QStringLiteral("Badge type                         OFF"));
    EXPECT_EQ(row(4), QStringLiteral("Billing day of mth       Not Used"));
}

TEST_F(PreferencesTest, TheSameScreenIsKeptAndTheDayPickerHiddenAtEachOpening) {
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    ASSERT_TRUE(tap(Preferences::kBillingDayRow));
    EXPECT_FALSE(pv->daySelector()->isHidden());
    ASSERT_NO_FATAL_FAILURE(back());
    // Remembered before open() overwrites pv, so that comparing the two shows the screen is reused
    // and not built anew. Since it is reused, a picker left up would still be up unless the
    // opening hides it, which it does for the day picker only.
    PreferencesViewController* first = pv;
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(pv, first);
    EXPECT_TRUE(pv->daySelector()->isHidden());

    // A badge picker left up stays up.
    ASSERT_TRUE(tap(Preferences::kBadgeRow));
    ASSERT_NO_FATAL_FAILURE(back());
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_FALSE(pv->badgeSelector()->isHidden());
}

// --- The quota ----------------------------------------------------------------------------

struct QuotaCase {
    // Becomes the end of the test's name. GoogleTest accepts only letters, digits and underscores
    // there, and each name must be unique within the suite.
    const char* name;
    const char* text;
    // The number expected in the state, which can differ from the text: "12abc" stays in the field
    // while 12 is stored.
    std::int32_t quota;
};

// WithParamInterface is added instead of deriving from TestWithParam, because the fixture already
// brings a testing::Test and a second one would make the base ambiguous. The other parameterised
// suites do the same.
class QuotaTextTest : public PreferencesTest, public ::testing::WithParamInterface<QuotaCase> {};

// The cases fix the reading rule: leading blanks are skipped, one sign is accepted, digits count
// up to the first other character, and a text without a leading number gives 0. So "4 2" gives 4,
// "3.9" gives 3 and "-" gives 0.
TEST_P(QuotaTextTest, DoneStoresTheNumberTheTextStartsWith) {
    device.seed();
    // Starting from 30 lets the cases that expect 0 show that Done really stored something, since
    // an untouched state would still hold 30.
    device.writeSettings({{"callquota", "<integer>30</integer>"}});
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    ASSERT_EQ(quotaField()->text(), QStringLiteral("30"));
    enterQuota(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(rv->state().callquota, GetParam().quota);
    EXPECT_FALSE(quotaField()->isFirstResponder());
    EXPECT_EQ(quotaField()->text(), QString::fromUtf8(GetParam().text)) << "the text stays";
}

// Values outside 32 bits stop at the nearest limit instead of wrapping: 2147483648 is stored as
// 2147483647, not as a negative number.
constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kLeast = std::numeric_limits<std::int32_t>::min();

// The last five cases stand on and beyond both limits, the far ones with more digits than 64 bits
// can hold, so an overflow while reading the digits would show as well.
INSTANTIATE_TEST_SUITE_P(
    Texts, QuotaTextTest,
    ::testing::Values(QuotaCase{"Empty", "", 0}, QuotaCase{"Number", "100", 100},
                      QuotaCase{"DigitsThenLetters", "12abc", 12}, QuotaCase{"Letters", "abc", 0},
                      QuotaCase{"Negative", "-5", -5}, QuotaCase{"Plus", "+7", 7},
                      QuotaCase{"LeadingBlanks", "   42", 42}, QuotaCase{"BlankInside", "4 2", 4},
                      QuotaCase{"Decimal", "3.9", 3}, QuotaCase{"SignAlone", "-", 0},
                      QuotaCase{"Zero", "0", 0}, QuotaCase{"LargestInt32", "2147483647", kMost},
                      QuotaCase{"JustBeyond32Bits", "2147483648", kMost},
                      QuotaCase{"FarBeyond32Bits", "99999999999999999999999", kMost},
                      QuotaCase{"SmallestInt32", "-2147483648", kLeast},
                      QuotaCase{"FarBelow32Bits", "-99999999999999999999", kLeast}),
    [](const ::testing::TestParamInfo<QuotaCase>& param) { return std::string(param.param.name); });

TEST_F(PreferencesTest, AnEmptiedQuotaLeavesTheMainScreenWithoutOne) {
    device.seed();
    device.writeSettings({{"callquota", "<integer>30</integer>"}});
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    enterQuota(QString());
    EXPECT_EQ(rv->state().callquota, 0);
    ASSERT_NO_FATAL_FAILURE(back());
    // With a quota of 0 the main screen shows a dash, not a remaining time reckoned from nothing.
    EXPECT_EQ(rowText(rv->filterTableView(), 2, 1), QStringLiteral("Duration Left | -"));
}

// The quota row's hint under its name and the field's placeholder, as
// drawn: each at least 4.5:1 against what lies under it.
TEST_F(PreferencesTest, TheQuotaRowsHintAndPlaceholderAreReadable) {
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    // The placeholder is drawn only while the field is empty.
    enterQuota(QString());
    ASSERT_TRUE(quotaField()->text().isEmpty());
    // Focus is dropped before the picture is taken, so that no cursor or focus mark is measured as
    // part of the text.
    ui::UIFocusSystem::clearFocus();
    const QImage shown = UITestSupport::render(delegate.window());
    ASSERT_FALSE(shown.isNull());
    // The picture may have more pixels than the window has points: a picture 640 pixels wide of a
    // window 320 points wide gives a scale of 2.
    const double scale = shown.width() / delegate.window()->bounds().width;
    const ui::UILabel* hint = pv->dataCell()->detailTextLabel();
    ASSERT_EQ(hint->text(), QStringLiteral("0 or blank for unlimited (mins)"));
    // A null target asks for window coordinates, the ones the rendered picture starts from.
    const ui::CGRect r = hint->convertRectToView(hint->bounds(), nullptr);
    // The corner is rounded up and the size down, so the box does not start outside the label. At
    // a scale of 2, a label at x 10.25 starts at pixel 21, since 20.5 is rounded up.
    const QRect hintPixels(static_cast<int>(std::ceil(r.x * scale)),
                           static_cast<int>(std::ceil(r.y * scale)),
                           static_cast<int>(std::floor(r.width * scale)),
                           static_cast<int>(std::floor(r.height * scale)));
    QLineEdit* editor = quotaField()->lineEdit();
    // Two pixels are cut from each side to keep the edge of the editor out of the measurement.
    const QRect placeholderPixels =
        QRect(editor->mapTo(delegate.window()->widget(), QPoint(0, 0)), editor->size())
            .adjusted(2, 2, -2, -2);
    for (const auto& [what, box] :
         {std::pair{"hint", hintPixels}, std::pair{"placeholder", placeholderPixels}}) {
        const TextContrast measured = measureTextContrast(shown, box);
        // Equal colours mean that no text was found in the box. This check tells a missing text
        // from one that is merely too faint.
        EXPECT_NE(measured.ink, measured.background) << what << ": nothing drawn";
        EXPECT_GE(measured.ratio, 4.5) << what << ": " << measured.ink.name().toStdString()
                                       << " on " << measured.background.name().toStdString();
    }
}

// However the editing of the quota ends, the typed quota is the one in
// force: the main screen counts on it, and the field, opened again, shows it.
enum class QuotaEnd { Return, Tab, AnotherRow, TapElsewhere, BackButton, BackKey };

struct QuotaEndCase {
    const char* name;
    QuotaEnd end;
};

// Each case makes the same edit and differs only in how the editing ends, so all of them share one
// set of expectations.
class QuotaEndTest : public PreferencesTest, public ::testing::WithParamInterface<QuotaEndCase> {};

TEST_P(QuotaEndTest, EndingTheEditingStoresTheQuota) {
    device.seed();
    device.writeSettings({{"callquota", "<integer>30</integer>"}});
    // One call of 125 seconds in the current cycle, so that the time left on the main screen
    // depends on both the quota and the usage.
    device.addCall("5550001", localTime(2026, 3, 5, 9), 125, true);
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    ASSERT_TRUE(tap(Preferences::kQuotaRow));
    quotaField()->tapClearButton();
    ASSERT_TRUE(UITestSupport::typeText(quotaField(), QStringLiteral("300")));
    // The quota is stored when the editing ends, not at each key, so every way out of the field
    // has to lead to the same storing.
    ASSERT_EQ(rv->state().callquota, 30) << "typing alone stores nothing";

    ui::UIWindow* window = delegate.window();
    switch (GetParam().end) {
        case QuotaEnd::Return:
            UITestSupport::pressReturn(quotaField());
            break;
        case QuotaEnd::Tab:
            pressKey(window, Qt::Key_Tab);
            break;
        case QuotaEnd::AnotherRow:
            // Tapping another row must end the editing before that row's own action leaves the
            // field behind.
            ASSERT_TRUE(tap(Preferences::kBillingDayRow));
            break;
        case QuotaEnd::TapElsewhere:
            ASSERT_TRUE(UITestSupport::tap(navigation->navigationBar()));
            break;
        case QuotaEnd::BackButton:
            ASSERT_NO_FATAL_FAILURE(back());
            break;
        // Alt with the left arrow is the keyboard's way back, so like the back button it leaves
        // the screen while the field is still being edited.
        case QuotaEnd::BackKey:
            pressKey(window, Qt::Key_Left, Qt::AltModifier);
            break;
    }
    UITestSupport::processEvents();
    EXPECT_FALSE(quotaField()->isFirstResponder());
    EXPECT_EQ(rv->state().callquota, 300);
    EXPECT_EQ(quotaField()->text(), QStringLiteral("300"));

    // The back button and the back key have already returned to the main screen; the other ends
    // are still on the preferences and need one step back.
    if (top() != rv) {
        ASSERT_NO_FATAL_FAILURE(back());
    }
    // 300 minutes are 18000 seconds, and less the call of 125 seconds 17875 are left. With the old
    // quota of 30 it would be 1675, so a quota that reached only the field would show here.
    EXPECT_EQ(rowText(rv->filterTableView(), 2, 1),
              QStringLiteral("Duration Left | ") + DisplayText::durationText(300 * 60 - 125));
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(quotaField()->text(), QStringLiteral("300"));
}

INSTANTIATE_TEST_SUITE_P(Ends, QuotaEndTest,
                         ::testing::Values(QuotaEndCase{"Return", QuotaEnd::Return},
                                           QuotaEndCase{"Tab", QuotaEnd::Tab},
                                           QuotaEndCase{"AnotherRow", QuotaEnd::AnotherRow},
                                           QuotaEndCase{"TapElsewhere", QuotaEnd::TapElsewhere},
                                           QuotaEndCase{"BackButton", QuotaEnd::BackButton},
                                           QuotaEndCase{"BackKey", QuotaEnd::BackKey}),
                         [](const ::testing::TestParamInfo<QuotaEndCase>& param) {
                             return std::string(param.param.name);
                         });

// Each opening shows the quota in force, whatever the field showed when it
// was left.
TEST_F(PreferencesTest, EachOpeningShowsTheQuotaInForce) {
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    // Done leaves "12abc" in the field, but the next opening writes the field from the stored
    // number and shows "12".
    enterQuota(QStringLiteral("12abc"));
    EXPECT_EQ(rv->state().callquota, 12);
    ASSERT_NO_FATAL_FAILURE(back());
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(quotaField()->text(), QStringLiteral("12"));

    ASSERT_NO_FATAL_FAILURE(back());
    // Changed from outside the screen, so the field cannot simply keep the text it had when it was
    // left.
    rv->state().callquota = 80;
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(quotaField()->text(), QStringLiteral("80"));

    // No quota: an empty field.
    enterQuota(QStringLiteral("abc"));
    EXPECT_EQ(rv->state().callquota, 0);
    ASSERT_NO_FATAL_FAILURE(back());
    ASSERT_NO_FATAL_FAILURE(open());
    // A stored 0 is shown as an empty field, not as "0", so the placeholder comes back.
    EXPECT_EQ(quotaField()->text(), QString());
}

TEST_F(PreferencesTest, TappingAnywhereOnTheQuotaRowStartsEditingWithoutHighlight) {
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    EditableDetailCell* cell = pv->dataCell();
    // The style only prevents the highlight. The row can still be selected by a tap, so the screen
    // has to deselect it itself, as checked at the end.
    EXPECT_EQ(cell->selectionStyle(), ui::UITableViewCellSelectionStyle::None);
    ASSERT_TRUE(tap(Preferences::kQuotaRow));
    EXPECT_TRUE(quotaField()->isFirstResponder());
    EXPECT_EQ(quotaField()->clearButtonMode(), ui::UITextFieldViewMode::WhileEditing);
    EXPECT_EQ(quotaField()->autocorrectionType(), ui::UITextAutocorrectionType::No);
    EXPECT_FALSE(table->indexPathForSelectedRow().has_value()) << "deselected after the tap";
}

// --- The billing day -------------------------------------------------------------------------

TEST_F(PreferencesTest, NotUsedChoosesTheFixedStartDate) {
    // Billing day and range mode have to change together: a day from 1 to 31 goes with the billing
    // cycle, and day 0 with the fixed start date.
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    ASSERT_TRUE(tap(Preferences::kBillingDayRow));
    // A real day is picked first, so that the turn to row 0 below is a change in both day and
    // mode.
    UITestSupport::pickRow(pv->daySelector(), 9, 0);
    EXPECT_EQ(rv->state().cycleDay, 9);
    EXPECT_EQ(rv->state().saveFromDate, RangeMode::BillingCycle);
    UITestSupport::pickRow(pv->daySelector(), 0, 0);
    EXPECT_EQ(rv->state().cycleDay, 0);
    EXPECT_EQ(rv->state().saveFromDate, RangeMode::FixedStartDate);
    EXPECT_EQ(row(4), QStringLiteral("Billing day of mth       Not Used"));
    // The titles cannot be read from the wheel as labels, so other tests ask titleForRow() for
    // them.
    EXPECT_EQ(UITestSupport::labelTexts(pv->daySelector()).size(), 0)
        << "the wheel's titles are drawn, not labels";
}

struct OrdinalCase {
    const char* name;
    // Goes into LC_TIME alone, the part of the locale that the ordinals follow.
    const char* timeLocale;
    int day;
    const char* ordinal;
};

class OrdinalTest : public PreferencesTest, public ::testing::WithParamInterface<OrdinalCase> {};

// English ordinals as a person writes them (11th, 12th, 13th, 111th), not by
// the last digit alone; the phone's date locale decides (German: "13.").
TEST_P(OrdinalTest, DayPickerAndRowFourShowTheSameOrdinal) {
    // LANG stays US English, so the words of the row remain the same in every case and only the
    // ordinal changes. The environment is set before the launch, so the screen is built under it.
    ScopedEnvironment environment(ScopedEnvironment::locale(
        {{"LANG", "en_US.UTF-8"}, {"LC_TIME", std::string(GetParam().timeLocale)}}));
    const QString ordinal = QString::fromUtf8(GetParam().ordinal);
    // Asked without any screen, so numbers that no wheel row stands for can be tried too.
    EXPECT_EQ(PreferencesViewController::ordinalText(GetParam().day), ordinal);
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    ASSERT_TRUE(tap(Preferences::kBillingDayRow));
    // The wheel ends at 31, so the case of 111 checks only the ordinal function.
    if (GetParam().day <= 31) {
        EXPECT_EQ(pv->titleForRow(pv->daySelector(), GetParam().day, 0), ordinal);
        UITestSupport::pickRow(pv->daySelector(), GetParam().day, 0);
        EXPECT_EQ(row(4), QStringLiteral("Billing day of mth                ") + ordinal);
    }
}

// 11, 12 and 13 take "th" although they end in 1, 2 and 3, while 21, 22 and 23 return to "st",
// "nd" and "rd". 111 shows that the last two digits decide, not the whole number.
INSTANTIATE_TEST_SUITE_P(Days, OrdinalTest,
                         ::testing::Values(OrdinalCase{"English1", "en_US.UTF-8", 1, "1st"},
                                           OrdinalCase{"English2", "en_US.UTF-8", 2, "2nd"},
                                           OrdinalCase{"English3", "en_US.UTF-8", 3, "3rd"},
                                           OrdinalCase{"English4", "en_US.UTF-8", 4, "4th"},
                                           OrdinalCase{"English11", "en_US.UTF-8", 11, "11th"},
                                           OrdinalCase{"English12", "en_US.UTF-8", 12, "12th"},
                                           OrdinalCase{"English13", "en_US.UTF-8", 13, "13th"},
                                           OrdinalCase{"English21", "en_US.UTF-8", 21, "21st"},
                                           OrdinalCase{"English22", "en_US.UTF-8", 22, "22nd"},
                                           OrdinalCase{"English23", "en_US.UTF-8", 23, "23rd"},
                                           OrdinalCase{"English30", "en_US.UTF-8", 30, "30th"},
                                           OrdinalCase{"English31", "en_US.UTF-8", 31, "31st"},
                                           OrdinalCase{"English111", "en_US.UTF-8", 111, "111th"},
                                           OrdinalCase{"British13", "en_GB.UTF-8", 13, "13th"},
                                           OrdinalCase{"German13", "de_DE.UTF-8", 13, "13."},
                                           OrdinalCase{"German1", "de_DE.UTF-8", 1, "1."},
                                           OrdinalCase{"French1", "fr_FR.UTF-8", 1, "1er"},
                                           OrdinalCase{"French2", "fr_FR.UTF-8", 2, "2e"}),
                         [](const ::testing::TestParamInfo<OrdinalCase>& param) {
                             return std::string(param.param.name);
                         });

// --- The badge type --------------------------------------------------------------------------

struct BadgeRowCase {
    const char* name;
    // The position on the wheel, which is not the stored code.
    int row;
    const char* title;
    // The code that the settings file holds for the type.
    std::int32_t badgeType;
    const char* rowText;
    // Whether choosing the row without a quota brings up the reminder; true for the three types
    // that count minutes left.
    bool reminder;
};

class BadgeRowTest : public PreferencesTest, public ::testing::WithParamInterface<BadgeRowCase> {};

TEST_P(BadgeRowTest, ChoosingARowSetsTheTypeAndRemindsOfTheQuota) {
    const BadgeRowCase& c = GetParam();
    // Launched without settings, so the quota is 0 for the first choice and the reminder is due
    // wherever a type needs one.
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    ASSERT_TRUE(tap(Preferences::kBadgeRow));
    ASSERT_FALSE(pv->badgeSelector()->isHidden());
    EXPECT_EQ(pv->titleForRow(pv->badgeSelector(), c.row, 0), QString::fromUtf8(c.title));
    // Start from another row, so that the wheel turns.
    pv->badgeSelector()->selectRow(c.row == 6 ? 0 : 6, 0, false);

    // Turning the wheel applies the choice at once; there is no separate button to confirm it.
    UITestSupport::pickRow(pv->badgeSelector(), c.row, 0);

    EXPECT_EQ(SettingsCodes::code(rv->state().badgeType), c.badgeType);
    EXPECT_EQ(row(2), QString::fromUtf8(c.rowText));
    ui::UIAlertView* alert = UITestSupport::currentAlert();
    if (c.reminder) {
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), QStringLiteral("Voxtally"));
        EXPECT_EQ(alert->message(),
                  QStringLiteral("Please remember to fill in the call quota to make this feature "
                                 "work properly."));
        EXPECT_EQ(alert->buttonTitles(), QStringList{QStringLiteral("OK")});
        // The alert is closed here, so that the check for no alert further down cannot meet this
        // one.
        ASSERT_TRUE(UITestSupport::pressButtonAtIndex(0));
        EXPECT_EQ(SettingsCodes::code(rv->state().badgeType), c.badgeType) << "the type stays set";
    } else {
        EXPECT_EQ(alert, nullptr);
    }

    // With a quota the reminder never comes; the next opening stands on the row.
    rv->state().callquota = 10;
    // Turned away again, so that the second choice is once more a real change. Without it the
    // absence of an alert could just mean that nothing happened.
    pv->badgeSelector()->selectRow(c.row == 6 ? 0 : 6, 0, false);
    UITestSupport::pickRow(pv->badgeSelector(), c.row, 0);
    EXPECT_EQ(UITestSupport::currentAlert(), nullptr);
    ASSERT_NO_FATAL_FAILURE(back());
    ASSERT_NO_FATAL_FAILURE(open());
    // The opening has to map the stored code back to its wheel row, the reverse of the choice
    // above: code 6 must stand on row 5.
    EXPECT_EQ(pv->badgeSelector()->selectedRowInComponent(0), c.row);
}

// The wheel pairs total and minutes left for each direction, while the codes keep the three totals
// at 0 to 2, OFF at 3 and the minutes left at 4 to 6. A type of minutes left is thus its total's
// code plus 4: incoming is 1 and 5, on rows 2 and 3.
INSTANTIATE_TEST_SUITE_P(
    Rows, BadgeRowTest,
    ::testing::Values(BadgeRowCase{"BothTotal", 0, "Both (Total)", 0,
                                   "Badge type                        Both | Total", false},
                      BadgeRowCase{"BothMinLeft", 1, "Both (Min Left)", 4,
                                   "Badge type                        Both | Min Left", true},
                      BadgeRowCase{"IncomingTotal", 2, "Incoming (Total)", 1,
                                   "Badge type                Incoming | Total", false},
                      BadgeRowCase{"IncomingMinLeft", 3, "Incoming (Min Left)", 5,
                                   "Badge type                Incoming | Min Left", true},
                      BadgeRowCase{"OutgoingTotal", 4, "Outgoing (Total)", 2,
                                   "Badge type                Outgoing | Total", false},
                      BadgeRowCase{"OutgoingMinLeft", 5, "Outgoing (Min Left)", 6,
                                   "Badge type                Outgoing | Min Left", true},
                      BadgeRowCase{"Off", 6, "OFF", 3, "Badge type                         OFF",
                                   false}),
    [](const ::testing::TestParamInfo<BadgeRowCase>& param) {
        return std::string(param.param.name);
    });

// The reminder depends on a quota above zero, not on one that differs from zero: -5 is stored as
// typed but counts as none.
TEST_F(PreferencesTest, ANegativeQuotaStillCallsForTheReminder) {
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    enterQuota(QStringLiteral("-5"));
    ASSERT_EQ(rv->state().callquota, -5);
    ASSERT_TRUE(tap(Preferences::kBadgeRow));
    UITestSupport::pickRow(pv->badgeSelector(), 1, 0);
    ASSERT_NE(UITestSupport::currentAlert(), nullptr);
    EXPECT_EQ(rv->state().badgeType, BadgeType::BothLeft);
}

TEST_F(PreferencesTest, TypesAndPlansFromOutsideTheirRangeShowAsTheTablesSay) {
    device.seed();
    // The plans run from 0 to 12, so 13 is the first number past the list and leaves its row
    // empty. Badge code 9 is past the last code, 6: the row names a direction without a detail
    // text, and the wheel falls back to row 0.
    device.writeSettings(
        {{"badgetype", "<integer>9</integer>"}, {"billingplan", "<integer>13</integer>"}});
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    EXPECT_EQ(row(1), QString());
    EXPECT_EQ(row(2), QStringLiteral("Badge type                Outgoing"));
    EXPECT_EQ(pv->badgeSelector()->selectedRowInComponent(0), 0);
}

// --- The pickers and the rows ------------------------------------------------------------

TEST_F(PreferencesTest, EachRowShowsOrHidesThePickersAsItSays) {
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    // Gives the day picker first and the badge picker second, read afresh at each call. At most
    // one of them may be up, so (true, true) is expected nowhere.
    auto shown = [&] {
        return std::make_pair(!pv->daySelector()->isHidden(), !pv->badgeSelector()->isHidden());
    };
    ASSERT_TRUE(tap(Preferences::kBadgeRow));
    EXPECT_EQ(shown(), std::make_pair(false, true));
    ASSERT_TRUE(tap(Preferences::kBillingDayRow));
    EXPECT_EQ(shown(), std::make_pair(true, false));
    ASSERT_TRUE(tap(Preferences::kQuotaRow));
    EXPECT_EQ(shown(), std::make_pair(false, false));
    EXPECT_TRUE(quotaField()->isFirstResponder());
    ASSERT_TRUE(tap(Preferences::kBadgeRow));
    // Opening a picker has to end the quota editing, or the field would keep taking the keys while
    // the wheel is up.
    EXPECT_FALSE(quotaField()->isFirstResponder());
    EXPECT_TRUE(saveScreen(QStringLiteral("PreferencesViewController-badge.png")));
    ASSERT_TRUE(tap(Preferences::kBillingDayRow));
    UITestSupport::pickRow(pv->daySelector(), 22, 0);
    EXPECT_TRUE(saveScreen(QStringLiteral("PreferencesViewController-day.png")));
    // While a picker is up every row can still be reached above it.
    EXPECT_LE(table->frame().maxY(), pv->daySelector()->frame().y);
    ASSERT_TRUE(tap(Preferences::kBillingDayRow));
    EXPECT_EQ(row(4), QStringLiteral("Billing day of mth                22nd"));

    // Done on the quota field hides both.
    ASSERT_TRUE(tap(Preferences::kQuotaRow));
    // A picker is put up before each row that must hide it; otherwise the check for two hidden
    // pickers would pass without the row doing anything.
    ASSERT_TRUE(tap(Preferences::kBadgeRow));
    ASSERT_TRUE(tap(Preferences::kQuotaRow));
    UITestSupport::pressReturn(quotaField());
    EXPECT_EQ(shown(), std::make_pair(false, false));
    ASSERT_TRUE(tap(Preferences::kBillingDayRow));
    ASSERT_TRUE(tap(Preferences::kPlanRow));
    EXPECT_EQ(shown(), std::make_pair(false, false));
    // The plan row has also pushed the plan list, so the test must return before it can tap rows
    // here again.
    ASSERT_NO_FATAL_FAILURE(back());
    ASSERT_TRUE(tap(Preferences::kBadgeRow));
    ASSERT_TRUE(tap(Preferences::kClearRow));
    EXPECT_EQ(shown(), std::make_pair(false, false));
    ASSERT_NE(UITestSupport::currentAlert(), nullptr);
    // The confirmation has to be closed before the test ends its look at the table, which must be
    // left without a selected row.
    ASSERT_TRUE(UITestSupport::pressButtonAtIndex(0));
    EXPECT_FALSE(table->indexPathForSelectedRow().has_value());
}

// The day picker replacing the badge picker: the billing-day row, tapped
// where it shows above the badge picker, comes fully into sight.
TEST_F(PreferencesTest, ThePickerReplacingAnotherBringsItsRowIntoSight) {
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    ASSERT_TRUE(tap(Preferences::kBadgeRow));
    ASSERT_FALSE(pv->badgeSelector()->isHidden());
    // In the coordinates of the table's content, which do not move when the table scrolls, so the
    // same rectangle serves for the checks after the touch.
    const ui::CGRect day = table->rectForRowAtIndexPath({0, Preferences::kBillingDayRow});
    // The lower edge of the visible part in those same coordinates: the scroll offset plus the
    // visible height.
    const double shownTo = table->contentOffset().y + table->bounds().height;
    // With the next line this makes sure that the edge cuts through the row. If the layout changed
    // so that the row were wholly in sight, the test would no longer prove anything, and it fails
    // here instead.
    ASSERT_GT(day.maxY(), shownTo) << "partly under the badge picker";
    ASSERT_LT(day.y, shownTo);

    // A finger on the part of the row in sight.
    const ui::CGPoint finger{day.x + 44, (day.y + shownTo) / 2};
    // Sent as a raw touch at a point halfway down the visible part, so the row is hit where it
    // lies: a row from 180 to 220 cut at 200 is touched at 190.
    ASSERT_TRUE(UITestSupport::touch(table, finger, ui::UITouchPhase::Began));
    ASSERT_TRUE(UITestSupport::touch(table, finger, ui::UITouchPhase::Ended));
    UITestSupport::processEvents();

    ASSERT_FALSE(pv->daySelector()->isHidden());
    EXPECT_TRUE(pv->badgeSelector()->isHidden());
    // The lower edge of the row must now be within the visible part, and the next line asks the
    // same of its upper edge, so the row is whole and not merely scrolled past.
    EXPECT_GE(table->contentOffset().y + table->bounds().height, day.maxY());
    EXPECT_LE(table->contentOffset().y, day.y);
    EXPECT_TRUE(saveScreen(QStringLiteral("PreferencesViewController-day-after-badge.png")));
}

TEST_F(PreferencesTest, TheClearRowAsksTheMainScreensConfirmation) {
    // The call goes into the device's call history before the launch; the application copies it
    // into its own store, which gives the one row checked below.
    device.addCall("5550001", localTime(2026, 3, 5, 9), 61, true);
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    ASSERT_EQ(device.storeRows().size(), 1u);
    ASSERT_TRUE(tap(Preferences::kClearRow));
    ui::UIAlertView* alert = UITestSupport::currentAlert();
    ASSERT_NE(alert, nullptr);
    // The same alert object as the main screen's, so the answer is handled there and the
    // preferences need no clearing code of their own.
    EXPECT_EQ(alert, rv->confirmEmptyDBBox());
    EXPECT_TRUE(saveScreen(QStringLiteral("PreferencesViewController-clear.png")));
    ASSERT_TRUE(UITestSupport::pressButtonWithTitle(QStringLiteral("Cancel")));
    EXPECT_EQ(device.storeRows().size(), 1u);

    ASSERT_TRUE(tap(Preferences::kClearRow));
    ASSERT_TRUE(UITestSupport::pressButtonWithTitle(QStringLiteral("OK")));
    ASSERT_NE(UITestSupport::currentAlert(), nullptr);
    EXPECT_EQ(UITestSupport::currentAlert()->message(),
              QStringLiteral("Resyncing with default recent call history database"));
    // The count is 1 before and after, so it cannot show the clearing by itself; the resync
    // message above is the sign that OK was acted on.
    EXPECT_EQ(device.storeRows().size(), 1u) << "cleared and copied again from the history";
    EXPECT_EQ(top(), pv);
}

// --- The plan list ----------------------------------------------------------------------------

TEST_F(PreferencesTest, ThePlanListSetsThePlanAndGoesBack) {
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    ASSERT_TRUE(tap(Preferences::kPlanRow));
    auto* plans = dynamic_cast<PlanViewController*>(top());
    ASSERT_NE(plans, nullptr);
    // The preferences keep the plan list, which is why a second tap on the row finds the same
    // object further down.
    EXPECT_EQ(pv->pvc(), plans);
    EXPECT_EQ(&plans->rv(), &rv->state());
    EXPECT_EQ(UITestSupport::navigationTitle(navigation), QStringLiteral("Select Billing Plan"));
    const QStringList labels = sectionTexts(plans->tableView(), 0);
    // The position in this list is the plan's number in the state and in the settings file: "Per
    // second" is 0 and "10 / 10" is 12. Reordering the list would change the meaning of stored
    // plans.
    EXPECT_EQ(labels, (QStringList{"Per second", "Round up to the higher min", "60 / 1", "45 / 1",
                                   "60 / 30", "30 / 1", "30 / 6", "60 / 10", "60 / 6", "30 / 30",
                                   "Free 1st min and per sec", "6 / 6", "10 / 10"}));
    // Reading the texts has scrolled the list to its end, so these are the rows in sight there.
    for (const auto& cell : UITestSupport::visibleCells(plans->tableView())) {
        EXPECT_EQ(cell.accessory, ui::UITableViewCellAccessoryType::None) << "no current mark";
    }
    // Back to the top, so that the picture shows the beginning of the list.
    plans->tableView()->setContentOffset({0, 0});
    EXPECT_TRUE(saveScreen(QStringLiteral("PlanViewController.png")));

    // Back changes nothing.
    ASSERT_NO_FATAL_FAILURE(back());
    EXPECT_EQ(top(), pv);
    EXPECT_EQ(rv->state().billingPlan, 0);
    EXPECT_EQ(row(1), QStringLiteral("Per second"));

    ASSERT_TRUE(tap(Preferences::kPlanRow));
    EXPECT_EQ(top(), plans) << "kept";
    // Choosing a plan also returns to the preferences, so no back() follows.
    ASSERT_TRUE(UITestSupport::tapRow(plans->tableView(), 0, 12));
    UITestSupport::processEvents();
    EXPECT_EQ(rv->state().billingPlan, 12);
    EXPECT_EQ(top(), pv);
    EXPECT_EQ(row(1), QStringLiteral("10 / 10"));
    // Runs whatever was put off during the choice, to show that nothing late changes the row
    // again.
    UITestSupport::runDelayedCalls();
    EXPECT_EQ(row(1), QStringLiteral("10 / 10"));
}

// --- Whole texts in a proportional font ----------------------------------------------------

struct FitCase {
    const char* name;
    const char* language;  // LANGUAGE for the catalogue
    const char* locale;
};

class WholeTextTest : public PreferencesTest, public ::testing::WithParamInterface<FitCase> {};

// The runs of blanks never push the badge type or the billing day out of the
// row: every text of rows 2 and 4 is shown whole, without an ellipsis.
TEST_P(WholeTextTest, RowsTwoAndFourShowTheirWholeTexts) {
    // Two settings are needed: LANG gives the locale, and LANGUAGE chooses the catalogue for the
    // texts.
    ScopedEnvironment environment(
        ScopedEnvironment::locale({{"LANG", std::string(GetParam().locale)},
                                   {"LANGUAGE", std::string(GetParam().language)}}));
    // Bound after the language is set and before the launch, so that the screens are built with
    // the texts of that language.
    Localization::bindCatalogue(TOLLMETER_BUILD_LOCALE);
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    // A failed assertion in here leaves only the lambda, so the loops go on and report every type
    // or day that does not fit.
    auto expectWhole = [&](int index, const QString& text) {
        UITestSupport::processEvents();
        ui::UITableViewCell* cell = table->cellForRowAtIndexPath({0, index});
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->textLabel()->text(), text);
        EXPECT_FALSE(cell->textLabel()->isTruncated())
            << '"' << text.toStdString() << "\" in " << cell->textLabel()->frame().width;
        EXPECT_FALSE(cell->detailTextLabel()->isTruncated());
    };
    // Covers all the codes from 0 to 6, since each type has its own run of blanks and its own
    // width.
    for (std::int32_t type = 0; type <= 6; ++type) {
        SCOPED_TRACE(type);
        rv->state().badgeType = SettingsCodes::badgeType(type);
        pv->setBadgeType(SettingsCodes::badgeType(type));
        expectWhole(Preferences::kBadgeRow,
                    PreferencesViewController::badgeText(SettingsCodes::badgeType(type)));
    }
    // Day 0 gives the "Not Used" text; the others differ in the width of their ordinals.
    for (std::int32_t day = 0; day <= 31; ++day) {
        SCOPED_TRACE(day);
        rv->state().cycleDay = day;
        // The day was put straight into the state, so the table has to be told to read it again.
        pv->reload();
        expectWhole(Preferences::kBillingDayRow, PreferencesViewController::billingDayText(day));
    }
    // The quota row's texts end before its field.
    EditableDetailCell* quota = pv->dataCell();
    EXPECT_FALSE(quota->textLabel()->isTruncated());
    EXPECT_FALSE(quota->detailTextLabel()->isTruncated());
    const ui::CGRect field = quota->textField()->frame();
    // Label and field may touch but not overlap: a text that is not shortened could still run
    // beneath the field.
    EXPECT_LE(quota->detailTextLabel()->frame().maxX(), field.x);
    EXPECT_LE(quota->textLabel()->frame().maxX(), field.x);
    // The field lies where the phone puts it: 215 points from the table's
    // left edge, inside the grouped row.
    const ui::CGRect inTable =
        quota->textField()->convertRectToView(quota->textField()->bounds(), table);
    // Measured in the table and not in the cell, whose own left edge may be inset. With a width of
    // 90 the field ends at 305, which must still be inside the row.
    EXPECT_EQ(inTable.x, 215);
    EXPECT_EQ(inTable.width, 90);
    EXPECT_LE(inTable.maxX(), quota->frame().maxX());
    // The loops end on the last type and on day 31, so a fixed choice is set for the picture.
    rv->state().badgeType = BadgeType::IncomingLeft;
    pv->setBadgeType(BadgeType::IncomingLeft);
    rv->state().cycleDay = 13;
    pv->reload();
    EXPECT_TRUE(saveScreen(QStringLiteral("PreferencesViewController-%1.png")
                               .arg(QString::fromUtf8(GetParam().language))));
    Localization::bindCatalogue(TOLLMETER_BUILD_LOCALE);
}

INSTANTIATE_TEST_SUITE_P(Languages, WholeTextTest,
                         ::testing::Values(FitCase{"English", "en", "en_US.UTF-8"},
                                           FitCase{"German", "de", "de_DE.UTF-8"}),
                         [](const ::testing::TestParamInfo<FitCase>& param) {
                             return std::string(param.param.name);
                         });

// --- Where the owner's changes land ---------------------------------------------------------

TEST_F(PreferencesTest, LeavingTheApplicationWritesWhatTheScreensChanged) {
    ASSERT_NO_FATAL_FAILURE(launchAndOpen());
    ASSERT_TRUE(tap(Preferences::kPlanRow));
    // Row 4 is the plan "60 / 30". The cast to the general table controller is enough here, as
    // only its table is used.
    ASSERT_TRUE(
        UITestSupport::tapRow(dynamic_cast<ui::UITableViewController*>(top())->tableView(), 0, 4));
    UITestSupport::processEvents();
    // The quota is entered before the badge type on purpose: with 250 in force the type of minutes
    // left brings up no reminder, which would otherwise stand in the way of the taps that follow.
    enterQuota(QStringLiteral("250"));
    ASSERT_TRUE(tap(Preferences::kBadgeRow));
    UITestSupport::pickRow(pv->badgeSelector(), 5, 0);
    ASSERT_TRUE(tap(Preferences::kBillingDayRow));
    UITestSupport::pickRow(pv->daySelector(), 12, 0);
    // Nothing is written before the application leaves.
    EXPECT_FALSE(SettingsFile::load().contains("billingplan"));

    // Going to the background is the moment of writing, so the file is loaded only after it. A
    // SettingsFile loaded earlier would not show the new values.
    UITestSupport::enterBackground();
    {
        const SettingsFile settings = SettingsFile::load();
        EXPECT_EQ(settings.integerValue("billingplan"), 4);
        EXPECT_EQ(settings.integerValue("callquota"), 250);
        // Wheel row 5, outgoing minutes left, is stored as code 6.
        EXPECT_EQ(settings.integerValue("badgetype"), 6);
        EXPECT_EQ(settings.textValue("cycleday"), std::optional<std::string>("12"));
        EXPECT_EQ(settings.textValue("cyclemode"), std::optional<std::string>("Y"));
        // The fixed start date and the billing-cycle mark exclude each other in the file: here
        // only cyclemode is there, and after "Not Used" only lastfromdate.
        EXPECT_FALSE(settings.contains("lastfromdate"));
    }
    // Coming back to the front works out the range again. The clock stands at 20 March, so a cycle
    // from the 12th began on 12 March.
    UITestSupport::becomeActive();
    UITestSupport::processEvents();
    EXPECT_EQ(rv->state().from, localTime(2026, 3, 12)) << "the range follows the new billing day";

    // "Not Used": the range start shown becomes the fixed start date.
    ASSERT_NO_FATAL_FAILURE(back());
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(tap(Preferences::kBillingDayRow));
    UITestSupport::pickRow(pv->daySelector(), 0, 0);
    UITestSupport::enterBackground();
    const SettingsFile settings = SettingsFile::load();
    // The start date is stored as a real number, hence the cast. It is the start of the cycle
    // shown before, not the day on which "Not Used" was chosen.
    EXPECT_EQ(settings.realValue("lastfromdate"), static_cast<double>(localTime(2026, 3, 12)));
    EXPECT_FALSE(settings.contains("cyclemode"));
}

}  // namespace

}  // namespace tollmeter::test
