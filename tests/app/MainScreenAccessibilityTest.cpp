/*
 * Drives the launched app's main screen and the screens it opens in two ways: through Qt's
 * accessibility tree, as a screen reader would, and through key presses alone. The fixture stores
 * one contact and one call; a test calls launch() or launchWithKeyboard(), then finds elements by
 * role and name under root, or moves the focus and reads it back with focusedName(). Both ways are
 * judged by the navigation title, the texts read out and the state of the root controller. SetUp
 * launches nothing, so a test can still change the environment first.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/DateViewController.h"
#include "app/RootViewController.h"
#include "platform/Clock.h"
#include "reports/ChartViewController.h"
#include "reports/FullPieView.h"
#include "reports/PieView.h"
#include "settings/SettingsFile.h"
#include "tests/app/LaunchedAppTest.h"
#include "tests/support/AccessibleTree.h"
#include "tests/support/ScopedCatalogue.h"
#include "tests/support/TestDevice.h"
#include "tests/toolkit/DesktopFocus.h"
#include "toolkit/UIAlertView.h"
#include "toolkit/UIApplication.h"
#include "toolkit/UIButton.h"
#include "toolkit/UIDatePicker.h"
#include "toolkit/UIFocusSystem.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UIPickerView.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITestSupport.h"
#include "toolkit/UIWindow.h"

namespace tollmeter {
namespace {

using test::accessibleNames;
using test::accessibleOf;
using test::accessibleWindow;
using test::findAccessible;
using test::localTime;
using test::press;
using test::pressKey;
using ui::UITestSupport;

constexpr const char* kAnn = "+65 9123 4567";

// The main screen as the shell builds it, with a call of 125 seconds, seen
// by a screen reader and worked from the keyboard.
class MainScreenAccessTest : public test::LaunchedAppTest {
protected:
    // Contact and call are stored before the app starts, so the first count already has them. The
    // figures checked further down come from this one outgoing call: 125 seconds is 2 * 60 + 5,
    // hence 2 mins 5 secs on the main screen and 2m 5s in the report.
    void SetUp() override {
        LaunchedAppTest::SetUp();
        device.addContact("Ann", "Lee", std::nullopt, {kAnn});
        device.addCall(kAnn, localTime(2026, 3, 5, 9), 125, true);
    }

    // Hides the base class's launch() and adds the two pointers the tests work with. A fatal
    // failure in the base launch returns from here before delegate.window() is asked for, and root
    // is looked up last because it is derived from the window.
    void launch() {
        ASSERT_NO_FATAL_FAILURE(LaunchedAppTest::launch());
        window = delegate.window();
        ASSERT_NE(window, nullptr);
        root = accessibleWindow(window);
        ASSERT_NE(root, nullptr);
    }

    // The main screen's window with the desktop's focus, for the keys.
    void launchWithKeyboard() {
        launch();
        ASSERT_NO_FATAL_FAILURE(ui::test::focus(*window->widget()));
    }

    // Names the focused view by its accessible name, so the keyboard tests compare the same
    // strings a screen reader gets. With no focus it returns a placeholder, and a comparison then
    // fails with a readable text instead of going through a null view.
    QString focusedName() {
        ui::UIView* view = ui::UIFocusSystem::focusedView();
        if (view == nullptr) {
            return QStringLiteral("(nothing)");
        }
        return accessibleOf(ui::UIAccessibility::nodeFor(view))->text(QAccessible::Name);
    }

    // The tests tell which screen is on top by this title: Voxtally is the main screen, and
    // Details, Report, Call Period, Preferences and About are screens opened from it.
    QString title() { return UITestSupport::navigationTitle(navigation); }

    ui::UIWindow* window = nullptr;
    QAccessibleInterface* root = nullptr;
};

// One row of the main list as it must be read out. test becomes part of the test's name, where
// GoogleTest takes just letters, digits and underscores, so it is kept apart from name, which may
// have spaces. value is expected as both value and description.
struct RowCase {
    const char* test;
    const char* name;
    const char* value;
    bool disclosure;
};

class MainScreenRowTest : public MainScreenAccessTest,
                          public ::testing::WithParamInterface<RowCase> {};

TEST_P(MainScreenRowTest, EachRowIsAListItemReadingItsCaptionAndFigure) {
    const RowCase& c = GetParam();
    launch();
    QAccessibleInterface* row =
        findAccessible(root, QAccessible::ListItem, QString::fromUtf8(c.name));
    ASSERT_NE(row, nullptr)
        << accessibleNames(root, QAccessible::ListItem).join(" / ").toStdString();
    EXPECT_EQ(row->text(QAccessible::Value), QString::fromUtf8(c.value));
    EXPECT_EQ(row->text(QAccessible::Description), QString::fromUtf8(c.value));
    EXPECT_EQ(row->state().hasPopup, c.disclosure);
    EXPECT_TRUE(row->state().focusable);
    EXPECT_EQ(row->parent()->role(), QAccessible::List);
    ASSERT_NE(row->actionInterface(), nullptr);
    EXPECT_TRUE(
        row->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
}

// With no filter set the first three read Both, All and None. The date row is left out, as its
// caption holds the dates; other tests find it as the first list item.
INSTANTIATE_TEST_SUITE_P(Rows, MainScreenRowTest,
                         ::testing::Values(RowCase{"CallType", "Call Type", "Both", true},
                                           RowCase{"Person", "Person", "All", true},
                                           RowCase{"Exclusions", "Exclusions", "None", true},
                                           RowCase{"CallDuration", "Call Duration", "2 mins 5 secs",
                                                   true},
                                           RowCase{"DurationLeft", "Duration Left", "-", false}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.test); });

TEST_F(MainScreenAccessTest, TheBarAndTheButtonsAreNamedAndPressLikeATap) {
    launch();
    QAccessibleInterface* bar = findAccessible(root, QAccessible::ToolBar, "Voxtally");
    ASSERT_NE(bar, nullptr);
    // The lists are compared whole, so an extra button, a missing one or another order fails. The
    // second list repeats the bar's two, as the search from root goes through the bar as well.
    EXPECT_EQ(accessibleNames(bar, QAccessible::Button), (QStringList{"Settings", "Information"}));
    EXPECT_EQ(accessibleNames(root, QAccessible::Button),
              (QStringList{"Settings", "Information", "Chart", "Report"}));
    const QString dateRow = accessibleNames(root, QAccessible::ListItem).front();
    EXPECT_TRUE(dateRow.startsWith("From ") && dateRow.contains(", To ")) << dateRow.toStdString();

    ASSERT_TRUE(press(findAccessible(root, QAccessible::ListItem, "Call Duration")));
    EXPECT_EQ(title(), QStringLiteral("Details")) << "the row opens the call list, as a tap does";
    navigation->popToRootViewControllerAnimated(false);
    UITestSupport::processEvents();

    ASSERT_TRUE(press(findAccessible(root, QAccessible::Button, "Report")));
    UITestSupport::runDelayedCalls();
    EXPECT_EQ(title(), QStringLiteral("Report"));
    // The report's months and total: a table, each figure a cell of its
    // row and column, under the column's header.
    QAccessibleInterface* total = findAccessible(root, QAccessible::Cell, "Total");
    ASSERT_NE(total, nullptr);
    ASSERT_NE(total->tableCellInterface(), nullptr);
    QAccessibleInterface* table = total->tableCellInterface()->table();
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->tableInterface(), nullptr);
    EXPECT_EQ(table->tableInterface()->columnCount(), 3);
    const int row = total->tableCellInterface()->rowIndex();
    QAccessibleInterface* outgoing = table->tableInterface()->cellAt(row, 2);
    ASSERT_NE(outgoing, nullptr);
    EXPECT_EQ(outgoing->text(QAccessible::Name), QStringLiteral("2m 5s (1)"));
    EXPECT_EQ(outgoing->text(QAccessible::Description), QStringLiteral("Total, Outgoing (count)"));
    const auto headers = outgoing->tableCellInterface()->columnHeaderCells();
    ASSERT_EQ(headers.size(), 1);
    EXPECT_EQ(headers.front()->text(QAccessible::Name), QStringLiteral("Outgoing (count)"));
    // Column 1 gets nothing from an outgoing call, and a zero is written without seconds.
    EXPECT_EQ(table->tableInterface()->cellAt(row, 1)->text(QAccessible::Name),
              QStringLiteral("0m (0)"));
    EXPECT_NE(findAccessible(root, QAccessible::Cell, "Mar 2026"), nullptr)
        << accessibleNames(root, QAccessible::Cell).join(" / ").toStdString();
}

TEST_F(MainScreenAccessTest, TheClearConfirmationIsAnAlertAndTheScreenUnderItIsOutOfReach) {
    launch();
    // Taken while the main screen can still be reached: once the alert is up it is root's single
    // child, and a search from root would not find the button. The kept interface lets the test
    // try a press under the alert.
    QAccessibleInterface* report = findAccessible(root, QAccessible::Button, "Report");
    rv->confirmClearDB();
    UITestSupport::processEvents();
    ASSERT_EQ(root->childCount(), 1);
    QAccessibleInterface* alert = root->child(0);
    EXPECT_EQ(alert->role(), QAccessible::AlertMessage);
    EXPECT_EQ(alert->text(QAccessible::Name), QStringLiteral("Confirm Action"));
    EXPECT_TRUE(alert->text(QAccessible::Description).startsWith("Do you want to clear"));
    EXPECT_EQ(accessibleNames(alert, QAccessible::Button), (QStringList{"Cancel", "OK"}));
    EXPECT_TRUE(report->state().invisible);
    report->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Had the press got through, the report would open with the delayed calls, as it does without
    // an alert. Running them makes the title check below mean something.
    UITestSupport::runDelayedCalls();
    EXPECT_EQ(title(), QStringLiteral("Voxtally")) << "nothing under an alert is pressed";
    ASSERT_TRUE(press(findAccessible(alert, QAccessible::Button, "Cancel")));
    EXPECT_EQ(UITestSupport::currentAlert(), nullptr);
}

TEST_F(MainScreenAccessTest, TheCallTypeSheetIsADialogWhoseButtonsChooseTheType) {
    launch();
    ASSERT_TRUE(press(findAccessible(root, QAccessible::ListItem, "Call Type")));
    ASSERT_EQ(root->childCount(), 1);
    QAccessibleInterface* sheet = root->child(0);
    EXPECT_EQ(sheet->role(), QAccessible::Dialog);
    EXPECT_EQ(sheet->text(QAccessible::Name), QStringLiteral("Call Type"));
    EXPECT_EQ(accessibleNames(sheet, QAccessible::Button),
              (QStringList{"Both", "Incoming", "Outgoing", "Cancel"}));
    ASSERT_TRUE(press(findAccessible(sheet, QAccessible::Button, "Incoming")));
    EXPECT_EQ(findAccessible(root, QAccessible::ListItem, "Call Type")->text(QAccessible::Value),
              QStringLiteral("Incoming"));
    // The filter now leaves no call, so 125 seconds becomes 0 mins, which shows that the choice
    // was counted and not just displayed.
    EXPECT_EQ(
        findAccessible(root, QAccessible::ListItem, "Call Duration")->text(QAccessible::Value),
        QStringLiteral("0 mins"))
        << "the call was outgoing";
}

TEST_F(MainScreenAccessTest, TheDateScreensWheelsReadAndTurnTheDay) {
    launch();
    ASSERT_TRUE(press(accessibleNames(root, QAccessible::ListItem).isEmpty()
                          ? nullptr
                          : findAccessible(root, QAccessible::ListItem,
                                           accessibleNames(root, QAccessible::ListItem).front())));
    ASSERT_EQ(title(), QStringLiteral("Call Period"));
    QAccessibleInterface* date = findAccessible(root, QAccessible::Grouping, "Date");
    ASSERT_NE(date, nullptr);
    QAccessibleInterface* day = findAccessible(date, QAccessible::SpinBox, "Day");
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(accessibleNames(date, QAccessible::SpinBox).size(), 3);
    const QString before = day->text(QAccessible::Value);
    // Increase is the spin box's step action, not a press. The day is compared as a number with
    // the one read before, 5 giving 6 for example, so the test needs no fixed date.
    ASSERT_TRUE(press(day, QAccessibleActionInterface::increaseAction()));
    EXPECT_EQ(day->text(QAccessible::Value).toInt(), before.toInt() + 1);
    // The From row follows the wheel, as after a turn by hand.
    EXPECT_TRUE(findAccessible(root, QAccessible::ListItem, "From")
                    ->text(QAccessible::Value)
                    .contains(day->text(QAccessible::Value)));
}

TEST_F(MainScreenAccessTest, NamesFollowTheScreensLanguage) {
    if (!test::ScopedCatalogue::built("de")) {
        GTEST_SKIP() << "the German catalogue is not built (target `translations`)";
    }
    // Declared before launch() so that the texts are German when the screen is built. The object
    // lives to the end of the test body, and so covers the reads below.
    test::ScopedCatalogue german(test::ScopedEnvironment::Entries{
        {"LC_MESSAGES", std::nullopt}, {"LC_ALL", "C.UTF-8"}, {"LANGUAGE", "de"}});
    launch();
    EXPECT_EQ(accessibleNames(root, QAccessible::Button),
              (QStringList{"Einstellungen", "Informationen", "Diagramm", "Bericht"}));
}

TEST_F(MainScreenAccessTest, ThePieChartsSlicesAreItsItemsAndPressLiftsOne) {
    launch();
    ASSERT_TRUE(UITestSupport::tap(rv->btnGenerateChart()));
    UITestSupport::runDelayedCalls();
    FullPieView* pie = rv->cvController()->pieView();
    ASSERT_NE(pie, nullptr);
    QAccessibleInterface* chart = accessibleOf(pie);
    EXPECT_EQ(chart->role(), QAccessible::Chart);
    // 0x0a is the line feed: the title label can have several lines, and the first of them is the
    // chart's name.
    EXPECT_EQ(chart->text(QAccessible::Name),
              pie->titleLabel()->text().section(QLatin1Char(0x0a), 0, 0));
    // Ann Lee is the one caller, so her 125 seconds are the whole: 125 / 125 gives 100.00 percent.
    // The two spaces after the name belong to the text searched for.
    QAccessibleInterface* slice =
        findAccessible(chart, QAccessible::ListItem, "Ann Lee  2m 5s (100.00)%");
    ASSERT_NE(slice, nullptr)
        << accessibleNames(chart, QAccessible::ListItem).join(" / ").toStdString();
    ASSERT_TRUE(press(slice));
    EXPECT_EQ(pie->selectedView(), pie->pieViews().front().get());
    EXPECT_EQ(pie->captionLabel()->text(), pie->pieViews().front()->caption());
}

// The keyboard alone ------------------------------------------------------------

TEST_F(MainScreenAccessTest, TabReachesEveryControlOfTheMainScreenInReadingOrder) {
    launchWithKeyboard();
    QStringList reached;
    // Five presses, one for each stop expected below. A sixth must come round to the first, which
    // shows that there is no other stop.
    for (int i = 0; i < 5; ++i) {
        pressKey(window, Qt::Key_Tab);
        reached << focusedName();
    }
    // The list is one stop, at its first row; the arrows go through the rest.
    const QString dateRow = accessibleNames(root, QAccessible::ListItem).front();
    EXPECT_EQ(reached, (QStringList{"Settings", "Information", dateRow, "Chart", "Report"}));
    pressKey(window, Qt::Key_Tab);
    EXPECT_EQ(focusedName(), QStringLiteral("Settings")) << "round the screen";
    pressKey(window, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focusedName(), QStringLiteral("Report"));
    EXPECT_TRUE(accessibleOf(rv->btnReport())->state().focused);

    // The focused button is drawn with the blue ring along its edge.
    const QImage shown = UITestSupport::render(window);
    UITestSupport::saveScreenshot(window,
                                  QStringLiteral(TOLLMETER_SCREENS_DIR "/keyboard-focus.png"));
    // A null target view gives the rectangle in window coordinates, the ones the image is scaled
    // from.
    const ui::CGRect button =
        rv->btnReport()->convertRectToView(rv->btnReport()->bounds(), nullptr);
    // Pixels of the image per unit of the window. If the image is twice as wide, scale is 2 and
    // the sample below is taken 1.5 * 2 = 3 pixels inside the button's left edge, at half its
    // height.
    const double scale = shown.width() / window->bounds().width;
    const QColor edge = shown.pixelColor(static_cast<int>((button.x + 1.5) * scale),
                                         static_cast<int>(button.midY() * scale));
    // Bounds and not an exact colour, so slight blending at the edge does not matter. White or
    // light grey would pass the blue check, and the red one rules them out.
    EXPECT_GT(edge.blue(), 200);
    EXPECT_LT(edge.red(), 90);
}

TEST_F(MainScreenAccessTest, ReturnOpensTheDateScreenAndEscapeComesBackToTheRow) {
    launchWithKeyboard();
    for (int i = 0; i < 3; ++i) {
        pressKey(window, Qt::Key_Tab);
    }
    const QString dateRow = focusedName();
    ASSERT_TRUE(dateRow.startsWith("From "));
    pressKey(window, Qt::Key_Return);
    ASSERT_EQ(title(), QStringLiteral("Call Period"));
    EXPECT_EQ(focusedName(), QStringLiteral("From"))
        << "the new screen's first control, not its bar";
    pressKey(window, Qt::Key_Escape);
    EXPECT_EQ(title(), QStringLiteral("Voxtally"));
    EXPECT_EQ(focusedName(), dateRow) << "back on the row that opened it";
    // Down and Up move between the rows.
    pressKey(window, Qt::Key_Down);
    EXPECT_EQ(focusedName(), QStringLiteral("Call Type"));
    pressKey(window, Qt::Key_End);
    EXPECT_EQ(focusedName(), QStringLiteral("Duration Left"));
    pressKey(window, Qt::Key_Up);
    EXPECT_EQ(focusedName(), QStringLiteral("Call Duration"));
    pressKey(window, Qt::Key_Space);
    EXPECT_EQ(title(), QStringLiteral("Details"));
    pressKey(window, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(title(), QStringLiteral("Voxtally"));
}

TEST_F(MainScreenAccessTest, TheKeyboardAnswersAnAlertAndTheCallTypeSheet) {
    launchWithKeyboard();
    for (int i = 0; i < 3; ++i) {
        pressKey(window, Qt::Key_Tab);
    }
    pressKey(window, Qt::Key_Down);
    ASSERT_EQ(focusedName(), QStringLiteral("Call Type"));
    pressKey(window, Qt::Key_Return);
    ASSERT_NE(UITestSupport::currentActionSheet(), nullptr);
    EXPECT_EQ(focusedName(), QStringLiteral("Both")) << "the sheet's first button";
    pressKey(window, Qt::Key_Tab);
    pressKey(window, Qt::Key_Tab);
    EXPECT_EQ(focusedName(), QStringLiteral("Outgoing"));
    pressKey(window, Qt::Key_Return);
    EXPECT_EQ(UITestSupport::currentActionSheet(), nullptr);
    EXPECT_EQ(rv->state().messageType, CallType::Outgoing);
    EXPECT_EQ(focusedName(), QStringLiteral("Call Type")) << "back where it was";

    rv->confirmClearDB();
    UITestSupport::processEvents();
    ASSERT_NE(UITestSupport::currentAlert(), nullptr);
    EXPECT_EQ(focusedName(), QStringLiteral("Cancel"));
    pressKey(window, Qt::Key_Escape);
    EXPECT_EQ(UITestSupport::currentAlert(), nullptr) << "Escape is the cancel button";

    rv->confirmClearDB();
    UITestSupport::processEvents();
    pressKey(window, Qt::Key_Tab);
    EXPECT_EQ(focusedName(), QStringLiteral("OK"));
    pressKey(window, Qt::Key_Return);
    ASSERT_NE(UITestSupport::currentAlert(), nullptr);
    // A second alert follows OK. Its title is only compared with the first one's, since the test
    // is about the keys and either outcome of the clearing will do.
    EXPECT_NE(UITestSupport::currentAlert()->title(), QStringLiteral("Confirm Action"))
        << "OK went on to clear the store, which tells how it went";
    pressKey(window, Qt::Key_Return);
    EXPECT_EQ(UITestSupport::currentAlert(), nullptr);
}

TEST_F(MainScreenAccessTest, ArrowsTurnAFocusedWheelAndMnemonicsPressTheBarButtons) {
    launchWithKeyboard();
    pressKey(window, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(title(), QStringLiteral("Preferences")) << "Alt+S: Settings";
    pressKey(window, Qt::Key_Escape);
    ASSERT_EQ(title(), QStringLiteral("Voxtally"));
    pressKey(window, Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(title(), QStringLiteral("About")) << "Alt+I: Information";
    pressKey(window, Qt::Key_Escape);

    rv->datePickView();
    UITestSupport::processEvents();
    ASSERT_EQ(title(), QStringLiteral("Call Period"));
    // The picker is searched for in the view tree: an explicit stack takes views and pushes their
    // children until a UIDatePicker turns up. With none the lambda returns null, the cast keeps it
    // null and the ASSERT_NE stops the test.
    auto* picker = dynamic_cast<ui::UIDatePicker*>([&]() -> ui::UIView* {
        std::vector<ui::UIView*> stack{navigation->topViewController()->view()};
        while (!stack.empty()) {
            ui::UIView* v = stack.back();
            stack.pop_back();
            if (dynamic_cast<ui::UIDatePicker*>(v) != nullptr) {
                return v;
            }
            for (const auto& child : v->subviews()) {
                stack.push_back(child.get());
            }
        }
        return nullptr;
    }());
    ASSERT_NE(picker, nullptr);
    const TimePoint before = picker->date();
    int tabs = 0;
    // Tab until the Day wheel has the focus, ten times at the most, so a wheel that cannot be
    // reached ends in a failed check and not in an endless loop.
    while (focusedName() != QStringLiteral("Day") && tabs++ < 10) {
        pressKey(window, Qt::Key_Tab);
    }
    ASSERT_EQ(focusedName(), QStringLiteral("Day"));
    pressKey(window, Qt::Key_Down);
    pressKey(window, Qt::Key_Down);
    pressKey(window, Qt::Key_Up);
    // Dates differ in seconds: two steps down and one up leave one day, 24 * 3600 = 86400. Using
    // both directions shows that Up undoes a Down.
    EXPECT_EQ(picker->date() - before, 24 * 3600) << "one day later";
    pressKey(window, Qt::Key_Escape);
    EXPECT_EQ(title(), QStringLiteral("Voxtally")) << "Escape is the screen's Cancel button";
}

TEST_F(MainScreenAccessTest, CtrlQQuitsThroughTheTermination) {
    launchWithKeyboard();
    pressKey(window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(ui::UIApplication::sharedApplication()->isTerminated());
    // saveLastDate ran: the call type is in the settings file.
    EXPECT_TRUE(SettingsFile::load().contains("messagetype"));
}

}  // namespace
}  // namespace tollmeter
