/*
 * Shows alerts and action sheets, presses their buttons through UITestSupport, and checks the
 * button numbering, what the delegate hears and which modals stay up. AlertRecorder is the
 * delegate throughout: presses on alerts and sheets end up in its one list of clicks, which the
 * tests read afterwards. Parameterised suites cover the numbering, with cancel first in an alert
 * and last in a sheet. The remaining tests cover reuse, alerts opened from a click, alerts shown
 * before a window exists, long words and touches meant for the view underneath.
 */
#include <QDir>

#include <memory>
#include <vector>

#include "tests/toolkit/ToolkitTest.h"
#include "toolkit/UIActionSheet.h"
#include "toolkit/UIAlertView.h"
#include "toolkit/UIDrawing.h"
#include "toolkit/UIFont.h"
#include "toolkit/UITableView.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::ui::test {

namespace {

// Remembers every click: which alert (by tag), which button and its title.
class AlertRecorder : public UIAlertViewDelegate, public UIActionSheetDelegate {
public:
    struct Click {
        int tag;
        int index;
        // Looked up during the callback and kept here, so a test can compare it after the alert
        // has closed.
        QString title;
    };
    // In the order of the presses, alerts and sheets mixed.
    std::vector<Click> clicks;
    // Optional hook for a test that must act from inside an alert's callback; left empty, the
    // recorder just records.
    std::function<void(UIAlertView*, int)> onAlertClick;

    void alertViewClickedButtonAtIndex(UIAlertView* alert, int index) override {
        // Recorded before the hook runs, so the click is in the list even if the hook shows
        // another alert.
        clicks.push_back({alert->tag(), index, alert->buttonTitleAtIndex(index)});
        if (onAlertClick) {
            onAlertClick(alert, index);
        }
    }
    // Sheets have no hook; their clicks go into the same list as those of alerts.
    void actionSheetClickedButtonAtIndex(UIActionSheet* sheet, int index) override {
        clicks.push_back({sheet->tag(), index, sheet->buttonTitleAtIndex(index)});
    }
};

struct AlertCase {
    const char* name;
    // Empty means the alert gets no cancel button.
    QString cancel;
    QStringList others;
    QStringList expectedTitles;
    // The value is -1 when there is no cancel button, otherwise 0, since cancel comes first in an
    // alert.
    int expectedCancelIndex;
    // Index of the button to press. It also indexes expectedTitles, so it must lie within that
    // list.
    int tapped;
    // Whether a key window exists when the alert is shown. alertCases() overwrites the value given
    // in its table.
    bool onScreen;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AlertCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const AlertCase& c, std::ostream* os) {
    *os << c.name;
}

class AlertButtonsTest : public ToolkitTest, public ::testing::WithParamInterface<AlertCase> {};

// Runs with and without a window: an alert counts as current and can be pressed by index either
// way, but its button views exist just when it is on screen.
TEST_P(AlertButtonsTest, ButtonsAreNumberedWithCancelFirst) {
    const AlertCase& c = GetParam();
    // Declared outside the if so that the window lives until the end of the test; it stays null in
    // the cases without a screen.
    std::shared_ptr<UIWindow> window;
    if (c.onScreen) {
        window = std::make_shared<UIWindow>();
        window->makeKeyAndVisible();
    }
    // Declared before the alert, which gets its address, so that it is destroyed after the local
    // alert pointer.
    AlertRecorder recorder;
    auto alert = std::make_shared<UIAlertView>(QStringLiteral("Clear DB"),
                                               QStringLiteral("Database cleared"), &recorder,
                                               c.cancel, c.others);
    alert->setTag(7);
    alert->show();
    UITestSupport::processEvents();

    ASSERT_EQ(UITestSupport::currentAlert(), alert.get());
    EXPECT_EQ(alert->buttonTitles(), c.expectedTitles);
    EXPECT_EQ(alert->cancelButtonIndex(), c.expectedCancelIndex);
    EXPECT_EQ(alert->buttonViewAtIndex(0) != nullptr, c.onScreen);

    ASSERT_TRUE(UITestSupport::pressButtonAtIndex(c.tapped));
    // Fatal on purpose: the lines below index the first click and must not run on an empty list.
    ASSERT_EQ(recorder.clicks.size(), 1u);
    EXPECT_EQ(recorder.clicks[0].tag, 7);
    EXPECT_EQ(recorder.clicks[0].index, c.tapped);
    EXPECT_EQ(recorder.clicks[0].title, c.expectedTitles[c.tapped]);
    EXPECT_FALSE(alert->isVisible());
    EXPECT_EQ(UITestSupport::currentAlert(), nullptr);
    EXPECT_FALSE(UITestSupport::pressButtonAtIndex(0)) << "nothing left to press";
}

// Doubles the base table, six cases without a window and the same six with one, which makes twelve
// tests.
std::vector<AlertCase> alertCases() {
    const std::vector<AlertCase> base = {
        {"CancelAndOK", "Cancel", {"OK"}, {"Cancel", "OK"}, 0, 1, false},
        {"CancelTapped", "Cancel", {"OK"}, {"Cancel", "OK"}, 0, 0, false},
        {"OnlyOK", "", {"OK"}, {"OK"}, -1, 0, false},
        {"OnlyCancel", "Cancel", {}, {"Cancel"}, 0, 0, false},
        {"CancelAndTwoStacked",
         "Cancel",
         {"Retry", "Ignore"},
         {"Cancel", "Retry", "Ignore"},
         0,
         2,
         false},
        {"TwoWithoutCancel", "", {"Retry", "Ignore"}, {"Retry", "Ignore"}, -1, 1, false},
    };
    std::vector<AlertCase> all;
    for (bool onScreen : {false, true}) {
        // Taken by copy, since base is const and onScreen is changed for each pass.
        for (AlertCase c : base) {
            c.onScreen = onScreen;
            all.push_back(c);
        }
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Alerts, AlertButtonsTest, ::testing::ValuesIn(alertCases()),
                         [](const ::testing::TestParamInfo<AlertCase>& param) {
                             // The same case name occurs once per mode, and GoogleTest refuses
                             // duplicate test names; the suffix keeps "OnlyOKOnScreen" apart from
                             // "OnlyOKRecorded".
                             return std::string(param.param.name) +
                                    (param.param.onScreen ? "OnScreen" : "Recorded");
                         });

// Gives each test a window that is already key and visible, so alerts appear at once instead of
// waiting for one.
class AlertTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        window = std::make_shared<UIWindow>();
        window->makeKeyAndVisible();
    }
    std::shared_ptr<UIWindow> window;
    AlertRecorder recorder;
};

// One alert object goes through its whole life here: changed before it is shown, changed and shown
// again while up, closed, then shown once more with other texts.
TEST_F(AlertTest, KeptAlertShowsAgainWithANewTitleAndMessage) {
    auto notice = std::make_shared<UIAlertView>(QStringLiteral("Clear DB"),
                                                QStringLiteral("Database cleared"), &recorder,
                                                QString(), QStringList{QStringLiteral("OK")});
    notice->setMessage(QStringLiteral("Clear DB is successful"));
    notice->show();
    // Given a new message while it is up: the one alert shows the new text.
    notice->setTitle(QStringLiteral("Voxtally"));
    notice->setMessage(QStringLiteral("Resyncing with default recent call history database"));
    notice->show();

    // The second show() on a visible alert must not stack another modal; a count of 2 would leave
    // one behind after the press below.
    ASSERT_EQ(UITestSupport::shownModals().size(), 1u);
    EXPECT_EQ(UITestSupport::currentAlert()->title(), QStringLiteral("Voxtally"));
    EXPECT_EQ(UITestSupport::currentAlert()->message(),
              QStringLiteral("Resyncing with default recent call history database"));
    ASSERT_TRUE(UITestSupport::pressButtonAtIndex(0));
    EXPECT_FALSE(notice->isVisible());

    notice->setTitle(QStringLiteral("ERROR!"));
    notice->setMessage(QStringLiteral("error code : 2"));
    notice->show();
    ASSERT_EQ(UITestSupport::currentAlert(), notice.get());
    EXPECT_EQ(notice->title(), QStringLiteral("ERROR!"));
}

// A message may name a file: its path, longer than the alert is wide, goes on
// over the next lines instead of being cut off with an ellipsis.
TEST_F(AlertTest, AWordLongerThanALineGoesOnOverTheNextLines) {
    const QString path =
        QStringLiteral("/tmp/tollmeter-test-NwVnaW/private/var/mobile/Documents/data.csv");
    const UIFont font = UIFont::systemFontOfSize(16);
    const double line = UIDrawing::textSize(QStringLiteral("x"), font, 0).height();
    // Measured with width 0 to get the extent of the path on a single line; the limits below are
    // fractions of it.
    const double whole = UIDrawing::textSize(path, font, 0).width();
    // At half the full width the path needs at least two lines, at a quarter at least four. The
    // checks are lower bounds because a line can break before it is completely filled, which may
    // add lines.
    EXPECT_GE(UIDrawing::textSize(path, font, whole / 2, 0).height(), 2 * line);
    EXPECT_GE(UIDrawing::textSize(path, font, whole / 4, 0).height(), 4 * line);

    auto notice = std::make_shared<UIAlertView>(
        QStringLiteral("Export"), QStringLiteral("Saved in the file:\n") + path, &recorder,
        QString(), QStringList{QStringLiteral("OK")});
    notice->show();
    UITestSupport::processEvents();
    // Checks that the picture could be written, not what it shows. TOLLMETER_SCREENS_DIR has to be
    // defined as a string literal for QStringLiteral to accept it.
    EXPECT_TRUE(UITestSupport::saveScreenshot(
        window.get(), QDir(QStringLiteral(TOLLMETER_SCREENS_DIR))
                          .filePath(QStringLiteral("UIAlertView-path.png"))));
}

// The notice is shown from inside the callback of the confirm alert's click, so closing the
// confirm alert must take away that alert alone and not whichever is current.
TEST_F(AlertTest, AlertShownFromAClickStaysWhenTheClickedOneGoes) {
    auto notice = std::make_shared<UIAlertView>(QStringLiteral("Clear DB"), QString(), &recorder,
                                                QString(), QStringList{QStringLiteral("OK")});
    notice->setTag(0);
    auto confirm = std::make_shared<UIAlertView>(
        QStringLiteral("Confirm Action"), QStringLiteral("Do you want to clear?"), &recorder,
        QStringLiteral("Cancel"), QStringList{QStringLiteral("OK")});
    confirm->setTag(1);
    recorder.onAlertClick = [&notice](UIAlertView* alert, int index) {
        // The hook runs for clicks on either alert, so it checks for the confirm alert's tag.
        // Index 1 is its "OK", because cancel holds 0.
        if (alert->tag() == 1 && index == 1) {
            notice->setMessage(QStringLiteral("Clear DB is successful"));
            notice->show();
            notice->setTitle(QStringLiteral("Voxtally"));
            notice->setMessage(
                QStringLiteral("Resyncing with default recent call history database"));
            notice->show();
        }
    };
    confirm->show();

    // Both alerts have an "OK", but at this moment just the confirm alert is up, so the title is
    // enough to find the button.
    ASSERT_TRUE(UITestSupport::pressButtonWithTitle(QStringLiteral("OK")));

    const auto shown = UITestSupport::shownModals();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].get(), notice.get());
    EXPECT_EQ(notice->message(),
              QStringLiteral("Resyncing with default recent call history database"));
    // A single click from tag 1 shows that the press did not carry through to the notice that
    // replaced the confirm alert.
    ASSERT_EQ(recorder.clicks.size(), 1u);
    EXPECT_EQ(recorder.clicks[0].tag, 1);
}

// An alert given before the application had a window appears when the
// first window is made key and visible, not later over some other screen.
using AlertBeforeWindowTest = ToolkitTest;

// Built on the plain ToolkitTest because AlertTest would already have made a window.
TEST_F(AlertBeforeWindowTest, ShowsWithTheFirstKeyWindow) {
    AlertRecorder recorder;
    auto alert =
        std::make_shared<UIAlertView>(QStringLiteral("ERROR!"), QStringLiteral("error code : 1"),
                                      &recorder, QStringLiteral("OK"));
    alert->show();
    ASSERT_EQ(UITestSupport::currentAlert(), alert.get());
    // The alert is current but belongs to no window yet; it waits for the first one made key and
    // visible.
    EXPECT_EQ(alert->window(), nullptr);

    auto window = std::make_shared<UIWindow>();
    window->makeKeyAndVisible();
    UITestSupport::processEvents();
    EXPECT_EQ(alert->superview(), window.get());
    EXPECT_FALSE(alert->isHidden());
    EXPECT_TRUE(UITestSupport::labelTexts(window.get()).contains(QStringLiteral("error code : 1")));
    // Taps the button's own view, which is possible now that the alert is on screen; the sheet
    // below is pressed by title instead.
    ASSERT_TRUE(UITestSupport::tap(alert->buttonViewAtIndex(0)));
    EXPECT_EQ(UITestSupport::currentAlert(), nullptr);

    // A sheet opened and closed afterwards brings nothing back.
    auto sheet = std::make_shared<UIActionSheet>(QStringLiteral("Call Type"), &recorder,
                                                 QStringLiteral("Cancel"), QString(),
                                                 QStringList{QStringLiteral("Both")});
    sheet->showInView(window.get());
    ASSERT_TRUE(UITestSupport::pressButtonWithTitle(QStringLiteral("Cancel")));
    EXPECT_TRUE(UITestSupport::shownModals().empty());
    // One click from the alert and one from the sheet, in that order, which is why the first is
    // still the alert's "OK".
    ASSERT_EQ(recorder.clicks.size(), 2u);
    EXPECT_EQ(recorder.clicks[0].title, QStringLiteral("OK"));
}

// The same tap is sent twice, once under the alert and once after it is closed. The second one
// counting proves that the first missed because of the alert and not because the row was out of
// reach.
TEST_F(AlertTest, ShownAlertTakesTheTouchesOfTheScreenUnderIt) {
    struct OneRow : UITableViewDataSource, UITableViewDelegate {
        int taps = 0;
        int numberOfRowsInSection(UITableView*, int) override { return 1; }
        std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView*,
                                                               const NSIndexPath&) override {
            return std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, QString());
        }
        // Counts the selections that get through to the table.
        void didSelectRowAtIndexPath(UITableView*, const NSIndexPath&) override { ++taps; }
    } rows;
    auto table = std::make_shared<UITableView>(CGRect{0, 20, 320, 460}, UITableViewStyle::Plain);
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    window->addSubview(table);
    auto alert = std::make_shared<UIAlertView>(
        QStringLiteral("Export"), QStringLiteral("Your email has failed to send"), &recorder,
        QString(), QStringList{QStringLiteral("OK")});
    alert->show();
    UITestSupport::processEvents();

    UITestSupport::tapRow(table.get(), 0, 0);
    EXPECT_EQ(rows.taps, 0);
    ASSERT_TRUE(UITestSupport::pressButtonAtIndex(0));
    UITestSupport::tapRow(table.get(), 0, 0);
    EXPECT_EQ(rows.taps, 1);
}

// Expected numbering of a sheet: destructive first, then the others, cancel last. An empty cancel
// or destructive title leaves that button out, and its expected index is then -1.
struct SheetCase {
    const char* name;
    QString cancel;
    QString destructive;
    QStringList others;
    QStringList expectedTitles;
    int expectedCancel;
    int expectedDestructive;
};

void PrintTo(const SheetCase& c, std::ostream* os) {
    *os << c.name;
}

class ActionSheetTest : public ToolkitTest, public ::testing::WithParamInterface<SheetCase> {};

// Presses the buttons one after another on a single sheet, so it also shows that a closed sheet
// can be shown again.
TEST_P(ActionSheetTest, ButtonsAreNumberedFromZeroWithCancelLast) {
    const SheetCase& c = GetParam();
    auto window = std::make_shared<UIWindow>();
    window->makeKeyAndVisible();
    AlertRecorder recorder;
    auto sheet = std::make_shared<UIActionSheet>(QStringLiteral("Call Type"), &recorder, c.cancel,
                                                 c.destructive, c.others);
    sheet->showInView(window.get());

    EXPECT_EQ(sheet->buttonTitles(), c.expectedTitles);
    EXPECT_EQ(sheet->cancelButtonIndex(), c.expectedCancel);
    EXPECT_EQ(sheet->destructiveButtonIndex(), c.expectedDestructive);
    ASSERT_EQ(UITestSupport::currentActionSheet(), sheet.get());
    for (int i = 0; i < sheet->numberOfButtons(); ++i) {
        // Needed because a press closes the sheet. On the first pass the sheet is already up from
        // the call above, so showing it twice must do no harm.
        sheet->showInView(window.get());
        ASSERT_TRUE(UITestSupport::pressButtonAtIndex(i));
        // Clicks add up over the passes: after button i there are i + 1 of them, so a press
        // reported twice or not at all stops the test here.
        ASSERT_EQ(recorder.clicks.size(), static_cast<std::size_t>(i + 1));
        EXPECT_EQ(recorder.clicks.back().index, i);
        EXPECT_EQ(recorder.clicks.back().title, c.expectedTitles[i]);
        EXPECT_FALSE(sheet->isVisible());
    }
}

// With destructive "Delete", other "Keep" and cancel "Cancel" the numbers are 0, 1 and 2. Without
// a destructive button the others start at 0, so three of them put cancel at 3.
INSTANTIATE_TEST_SUITE_P(
    Sheets, ActionSheetTest,
    ::testing::Values(
        SheetCase{"CallType",
                  "Cancel",
                  "",
                  {"Both", "Incoming", "Outgoing"},
                  {"Both", "Incoming", "Outgoing", "Cancel"},
                  3,
                  -1},
        SheetCase{"ExclusionType",
                  "Cancel",
                  "",
                  {"Excluded Period", "Excluded Number"},
                  {"Excluded Period", "Excluded Number", "Cancel"},
                  2,
                  -1},
        SheetCase{
            "WithDestructive", "Cancel", "Delete", {"Keep"}, {"Delete", "Keep", "Cancel"}, 2, 0},
        SheetCase{"NoCancel", "", "", {"One", "Two"}, {"One", "Two"}, -1, -1}),
    [](const ::testing::TestParamInfo<SheetCase>& param) { return std::string(param.param.name); });

}  // namespace

}  // namespace tollmeter::ui::test
