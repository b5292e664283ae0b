// Every screen of the application in a window at the phone's size, at a
// phone shell's and at a desktop's, in English and in German: each drawn
// into the screens folder for a person to look at, and none leaving any of
// the window undrawn.

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QString>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/RootViewController.h"
#include "preferences/ExcludedViewController.h"
#include "reports/ChartViewController.h"
#include "reports/FullPieView.h"
#include "tests/app/LaunchedAppTest.h"
#include "tests/support/ScopedCatalogue.h"
#include "toolkit/UIButton.h"
#include "toolkit/UIColor.h"
#include "toolkit/UIScreen.h"
#include "toolkit/UITableViewController.h"
#include "toolkit/UIWindow.h"

namespace tollmeter {
namespace {

using ui::UITestSupport;

// One parameter of the suite. The language picks the catalogue and goes into the picture's file
// name and the test's name; width and height are in the toolkit's units and are multiplied by the
// screen's scale before the widget is resized.
struct WindowCase {
    const char* language;
    int width;
    int height;
};

// googletest prints the parameter with this when a test fails, as in "de 360x720", instead of
// dumping the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const WindowCase& c) {
    return out << c.language << ' ' << c.width << 'x' << c.height;
}

// The colour the window is given, that no screen draws with.
const QColor kUndrawn(255, 0, 255);

// Launches the application under one language. The locale has to be in place before the base's
// SetUp runs, so SetUp and TearDown wrap the base's.
class ResizedScreensTest : public test::LaunchedAppTest,
                           public ::testing::WithParamInterface<WindowCase> {
protected:
    ResizedScreensTest() : LaunchedAppTest("Europe/Berlin") {}

    // The skip comes before anything is changed. googletest still calls TearDown after a skip,
    // which then finds `catalogue` empty.
    void SetUp() override {
        const std::string language = GetParam().language;
        if (language != "en" && !test::ScopedCatalogue::built(language)) {
            GTEST_SKIP() << "the " << language << " catalogue is not built (target `translations`)";
        }
        // Any language but "de" falls to en_US, so a third language in the parameter list needs
        // its own locale here.
        const std::string localeName = language == "de" ? "de_DE" : "en_US";
        // LC_ALL outranks LC_MESSAGES and LANG. For "de" it becomes "de_DE.UTF-8" with LANGUAGE
        // "de".
        catalogue.emplace(test::ScopedEnvironment::Entries{{"LC_MESSAGES", std::nullopt},
                                                           {"LC_ALL", localeName + ".UTF-8"},
                                                           {"LANGUAGE", language}});
        // ICU's default locale belongs to the whole process and does not follow later changes of
        // the environment, so it is set by hand, and saved first to be put back for the tests that
        // follow.
        savedIcu = icu::Locale::getDefault();
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(localeName.c_str()), status);
        LaunchedAppTest::SetUp();
        // The name has letters outside ASCII, and the number is the one of the first call below,
        // so the pictures include a call with a known contact.
        device.addContact("J\u00fcrgen", "Wei\u00df", std::nullopt, {"+49301234567"});
        device.seed();
        device.writeSettings({{"callquota", "<integer>200</integer>"},
                              {"eperiodcount", "<integer>1</integer>"},
                              {"eperiod0", "<string>0 9 0 4 17 30</string>"},
                              {"epersoncountNA", "<integer>1</integer>"},
                              {"epersonNA0", "<string>5550009</string>"}});
        // Three kinds of call: an outgoing one to the contact, 7505 seconds or 2 h 5 min 5 s long;
        // an incoming one from a number in no contact added here; and an incoming one with an
        // empty number.
        device.addCall("+49301234567", test::localTime(2026, 3, 7, 20), 7505, true);
        device.addCall("5550002", test::localTime(2026, 3, 8, 20), 300, false);
        device.addCall("", test::localTime(2026, 3, 9, 20), 20, false);
    }
    // The base is torn down while the test's locale still holds. `catalogue` doubles as the sign
    // that SetUp got past the skip; without it there is no changed ICU locale to restore.
    void TearDown() override {
        LaunchedAppTest::TearDown();
        if (catalogue) {
            UErrorCode status = U_ZERO_ERROR;
            icu::Locale::setDefault(savedIcu, status);
        }
    }

    // Draws the window into the screens folder as `name` and counts the
    // pixels of it no view drew.
    void look(const char* name) {
        // Lets pending layout finish, so that the size checked and the picture drawn are those
        // after the last step.
        UITestSupport::processEvents();
        ui::UIWindow* window = delegate.window();
        const WindowCase& c = GetParam();
        // A failure here returns from look() alone; the calling test goes on with its next step
        // and is reported as failed.
        ASSERT_EQ(window->frame().size(), (ui::CGSize{double(c.width), double(c.height)}));
        const QImage image = UITestSupport::render(window);
        QDir().mkpath(QStringLiteral(TOLLMETER_SCREENS_DIR));
        // For example "resized-main-en-320x480.png". Screens need distinct names, or a later
        // picture overwrites an earlier one of the same run.
        const QString path =
            QDir(QStringLiteral(TOLLMETER_SCREENS_DIR))
                .filePath(QStringLiteral("resized-%1-%2-%3x%4.png")
                              .arg(QString::fromUtf8(name), QString::fromUtf8(c.language))
                              .arg(c.width)
                              .arg(c.height));
        // Saved before the pixels are counted, so the picture is there to look at when the count
        // fails.
        EXPECT_TRUE(image.save(path));
        int undrawn = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Only an exact match counts. A pixel where the window's colour is blended with
                // another is taken as drawn.
                undrawn += image.pixelColor(x, y) == kUndrawn ? 1 : 0;
            }
        }
        EXPECT_EQ(undrawn, 0) << name << ": " << undrawn << " pixels undrawn ("
                              << path.toStdString() << ")";
    }
    // Opens a screen from the main screen, looks at it and goes back.
    void openAndLook(const char* name, const std::function<void()>& open) {
        // An ASSERT inside `open` leaves only that lambda. The picture is still taken and the way
        // back still walked, so later screens start from the main screen.
        open();
        UITestSupport::processEvents();
        look(name);
        // Back to the root rather than one level, because some callers open a second screen on top
        // of the first.
        navigation->popToRootViewControllerAnimated(false);
        UITestSupport::processEvents();
    }

    // Optional because it can be built only after the skip check in SetUp; it then lives as long
    // as the fixture.
    std::optional<test::ScopedCatalogue> catalogue;
    icu::Locale savedIcu;
};

// The window is resized after the launch, so the main screen has to follow the new size, not
// merely be built at it. Each block below starts and ends on the main screen, which the next tap
// relies on.
TEST_P(ResizedScreensTest, EveryScreenFillsTheWindow) {
    launch();
    const WindowCase& c = GetParam();
    ui::UIWindow* window = delegate.window();
    // What shows where no screen draws: the window and the navigation
    // controller's own view.
    window->setBackgroundColor(kUndrawn);
    navigation->view()->setBackgroundColor(kUndrawn);
    const double s = ui::UIScreen::scale();
    // The widget takes whole device pixels: at a scale of 2, a 360 by 720 case asks for 720 by
    // 1440. look() then checks that the window reports 360 by 720 again.
    window->widget()->resize(qRound(c.width * s), qRound(c.height * s));
    UITestSupport::processEvents();
    ui::UITableView* table = rv->filterTableView();

    look("main");
    // The filters across the whole screen; the buttons at their size, a
    // pair in the middle at the foot.
    {
        const ui::CGRect screen = rv->view()->bounds();
        EXPECT_EQ(screen.width, c.width);
        EXPECT_EQ(rv->filterTableView()->frame().width, screen.width);
        const ui::CGRect chart = rv->btnGenerateChart()->frame();
        const ui::CGRect report = rv->btnReport()->frame();
        EXPECT_EQ(chart.size(), (ui::CGSize{130, 44}));
        EXPECT_EQ(report.size(), (ui::CGSize{130, 44}));
        // Equal margins left and right put the pair in the middle. On the phone both are 20: the
        // chart button starts at 20 and the report button ends at 300 of 320.
        EXPECT_NEAR(chart.x, screen.width - report.maxX(), 1e-9);
        EXPECT_LT(chart.maxX(), report.x);
        // The gap under the buttons stays the phone's 22, from a view 416 high with buttons ending
        // at 394, however tall the window is.
        EXPECT_NEAR(screen.height - chart.maxY(), 416 - 394, 1e-9);
        EXPECT_GE(chart.y, rv->filterTableView()->frame().maxY());
    }
    // The menu lies over the main screen and is not pushed, so openAndLook does not fit. Button 3
    // is Cancel, which keeps the call type for the later pictures.
    ASSERT_TRUE(UITestSupport::tapRow(table, 1, 0));
    look("calltype");
    ASSERT_TRUE(UITestSupport::pressButtonAtIndex(3));

    openAndLook("contacts", [&] { ASSERT_TRUE(UITestSupport::tapRow(table, 1, 1)); });
    openAndLook("dates", [&] { ASSERT_TRUE(UITestSupport::tapRow(table, 0, 0)); });
    openAndLook("about", [&] { ASSERT_TRUE(UITestSupport::tapRightBarButton(navigation)); });
    openAndLook("preferences", [&] { ASSERT_TRUE(UITestSupport::tapLeftBarButton(navigation)); });
    openAndLook("exclusions", [&] { ASSERT_TRUE(UITestSupport::tapRow(table, 1, 2)); });
    {
        ASSERT_TRUE(UITestSupport::tapRow(table, 1, 2));
        UITestSupport::processEvents();
        // Kept by hand because several pictures are taken from this one controller; the cast also
        // proves that the tap opened the expected screen.
        auto* exclusions = dynamic_cast<ExcludedViewController*>(navigation->topViewController());
        ASSERT_NE(exclusions, nullptr);
        exclusions->enterEditAction();
        look("exclusions-editing");
        exclusions->leaveEditAction();
        exclusions->addPeriod();
        UITestSupport::processEvents();
        look("period");
        // One level only: addNumber is to start from the exclusions list, as addPeriod did.
        navigation->popViewControllerAnimated(false);
        exclusions->addNumber();
        UITestSupport::processEvents();
        look("number");
        navigation->popToRootViewControllerAnimated(false);
        UITestSupport::processEvents();
    }
    openAndLook("calls", [&] { ASSERT_TRUE(UITestSupport::tapRow(table, 2, 0)); });
    // Two levels deep: the events between the taps let the list settle before its first row is
    // tapped. The picture is of the detail screen.
    openAndLook("calldetail", [&] {
        ASSERT_TRUE(UITestSupport::tapRow(table, 2, 0));
        UITestSupport::processEvents();
        auto* list = dynamic_cast<ui::UITableViewController*>(navigation->topViewController());
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(UITestSupport::tapRow(list->tableView(), 0, 0));
    });
    // Takes three pictures. The progress one must come before runDelayedCalls(), which lets the
    // waiting work run; the last, under the name given here, is of the screen behind the right bar
    // button.
    openAndLook("barchart", [&] {
        ASSERT_TRUE(UITestSupport::tap(rv->btnGenerateChart()));
        look("chart-progress");
        UITestSupport::runDelayedCalls();
        ASSERT_NE(rv->cvController(), nullptr);
        FullPieView* pie = rv->cvController()->pieView();
        ASSERT_NE(pie, nullptr);
        // The pie where it is on the phone, moved by half the width beyond
        // the phone's: as centred as the phone has it.
        const ui::CGRect shown = pie->convertRectToView(pie->bounds(), nullptr);
        EXPECT_GT(shown.x, 0);
        EXPECT_LT(shown.maxX(), c.width);
        // Whole-number division, exact for the widths in use: 320 gives 0, 360 gives 20 and 800
        // gives 240.
        EXPECT_NEAR(shown.x - ChartViewController::kChartFrame.x, (c.width - 320) / 2, 1e-9);
        // The first slice lifted: its caption below the pie.
        ASSERT_TRUE(UITestSupport::touch(pie, {150, 141}, ui::UITouchPhase::Began));
        look("chart");
        ASSERT_TRUE(UITestSupport::tapRightBarButton(navigation));
        UITestSupport::processEvents();
    });
    openAndLook("plans", [&] {
        // The report is looked at inside the lambda; the right bar button then leads on to the
        // screen that "plans" shows.
        ASSERT_TRUE(UITestSupport::tap(rv->btnReport()));
        UITestSupport::runDelayedCalls();
        look("report");
        ASSERT_TRUE(UITestSupport::tapRightBarButton(navigation));
    });

    // Asked from the main screen, where the last openAndLook ended, and answered with button 0 so
    // that the test does not end with the question open.
    rv->confirmClearDB();
    look("clear");
    ASSERT_TRUE(UITestSupport::pressButtonAtIndex(0));
}

INSTANTIATE_TEST_SUITE_P(Windows, ResizedScreensTest,
                         ::testing::Values(WindowCase{"en", 320, 480}, WindowCase{"en", 360, 720},
                                           WindowCase{"en", 800, 1000}, WindowCase{"de", 320, 480},
                                           WindowCase{"de", 360, 720}, WindowCase{"de", 800, 1000}),
                         [](const ::testing::TestParamInfo<WindowCase>& param) {
                             // Gives names such as "de_800x1000". googletest allows only letters,
                             // digits and underscores here, so a hyphen would not do.
                             return std::string(param.param.language) + "_" +
                                    std::to_string(param.param.width) + "x" +
                                    std::to_string(param.param.height);
                         });

// Back at the phone's size after a larger window, the main screen draws
// exactly as it did before: no view drifts on the way there and back.
class WindowRoundTripTest : public test::LaunchedAppTest {
protected:
    WindowRoundTripTest() : LaunchedAppTest("Europe/Berlin", usEnglish()) {}
};

// Compares two whole pictures of the same window, one before any resize and one after the last,
// and checks three frames in between.
TEST_F(WindowRoundTripTest, ThePhoneSizeDrawsAsBeforeAfterALargerWindow) {
    device.seed();
    device.addCall("5550002", test::localTime(2026, 3, 8, 20), 300, false);
    launch();
    ui::UIWindow* window = delegate.window();
    const QImage before = UITestSupport::render(window);
    const double s = ui::UIScreen::scale();
    // The last size must be the starting one, or the final comparison means nothing. On the way,
    // 1024 by 480 changes the width alone, compared with the phone's size.
    for (const auto& [width, height] :
         {std::pair{800, 1000}, std::pair{360, 720}, std::pair{1024, 480}, std::pair{320, 480}}) {
        window->widget()->resize(qRound(width * s), qRound(height * s));
        UITestSupport::processEvents();
    }
    // Within the rounding of the shares (far below a pixel).
    const auto near = [](const ui::CGRect& a, const ui::CGRect& b) {
        return std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - b.y) < 1e-9 &&
               std::abs(a.width - b.width) < 1e-9 && std::abs(a.height - b.height) < 1e-9;
    };
    // The phone's layout in numbers: margins of 20 around two buttons of 130 add up to 320, and
    // the table ends 10 above the buttons.
    EXPECT_TRUE(near(rv->btnGenerateChart()->frame(), {20, 350, 130, 44}));
    EXPECT_TRUE(near(rv->btnReport()->frame(), {170, 350, 130, 44}));
    EXPECT_TRUE(near(rv->filterTableView()->frame(), {0, 0, 320, 340}));
    // QImage compares size and pixels, so a shift of a single pixel fails.
    EXPECT_EQ(UITestSupport::render(window), before);
}

}  // namespace
}  // namespace tollmeter
