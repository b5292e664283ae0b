/*
 * Drives a navigation stack with the keyboard and checks which control holds the focus after each
 * push, pop or replaced button, mostly by its accessible name. The same fixture follows the
 * window's accessible name through pushes, title changes and modal screens. The ring tests use no
 * such stack by default: each case builds one focusable view, the window is drawn before and after
 * it gets the focus, and the two pictures are compared pixel by pixel. The comparison needs
 * everything but the focus to be settled before the first picture is taken.
 */
#include <QAccessible>
#include <QColor>
#include <QImage>
#include <QString>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "tests/support/AccessibleTree.h"
#include "tests/toolkit/ToolkitTest.h"
#include "toolkit/UIAlertView.h"
#include "toolkit/UIBarButtonItem.h"
#include "toolkit/UIButton.h"
#include "toolkit/UIFocusSystem.h"
#include "toolkit/UINavigationBar.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITableViewCell.h"
#include "toolkit/UIViewAnimation.h"
#include "toolkit/UIWindow.h"

// Where the keyboard focus lands as screens come and go, what the window is
// called meanwhile, and the ring that shows the focus.
namespace tollmeter::ui::test {

namespace {

using tollmeter::test::accessibleWindow;
using tollmeter::test::pressKey;

QString focusedName() {
    UIView* view = UIFocusSystem::focusedView();
    return view != nullptr ? view->accessibilityLabel() : QStringLiteral("(nothing)");
}

// A screen with one titled button at the top of its content.
std::shared_ptr<UIViewController> screenWithButton(const QString& title, const QString& button,
                                                   std::function<void()> action) {
    auto screen = std::make_shared<UIViewController>();
    screen->setTitle(title);
    auto control = UIButton::buttonWithType(UIButtonType::RoundedRect);
    control->setTitle(button);
    control->setFrame({20, 100, 280, 44});
    // The action is moved into the button, which then owns it; whatever it captures must live as
    // long as the button can be pressed.
    control->addTarget(std::move(action), UIControlEventTouchUpInside);
    screen->view()->addSubview(control);
    return screen;
}

// A report screen at the bottom of a navigation stack, with three ways to open the next screen: a
// button in its content and one on either side of its bar.
class FocusPlacementTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        // All three openers run the same function, so what differs between the runs is only where
        // the opener sits.
        report = screenWithButton(QStringLiteral("Report"), QStringLiteral("Chart"),
                                  [this] { openPlans(); });
        report->navigationItem()->setLeftBarButtonItem(std::make_shared<UIBarButtonItem>(
            QStringLiteral("Settings"), UIBarButtonItemStyle::Bordered, [this] { openPlans(); }));
        report->navigationItem()->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(
            QStringLiteral("Plans"), UIBarButtonItemStyle::Bordered, [this] { openPlans(); }));
        navigation = std::make_shared<UINavigationController>(report);
        window = std::make_shared<UIWindow>();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        UITestSupport::processEvents();
    }

    // Pushes without animation, so the new screen is in place when the call returns. The screen is
    // kept in a member because a test changes its title later.
    void openPlans() {
        plans = screenWithButton(QStringLiteral("Plans"), QStringLiteral("Sort"), [] {});
        navigation->pushViewController(plans, false);
    }

    // The first focusable view with this label, or null. It is looked up again at each call, since
    // the bar's buttons change with the screen shown.
    UIView* viewNamed(const QString& name) {
        for (UIView* view : UIFocusSystem::focusableViews(window.get())) {
            if (view->accessibilityLabel() == name) {
                return view;
            }
        }
        return nullptr;
    }

    std::shared_ptr<UIViewController> report;
    std::shared_ptr<UIViewController> plans;
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<UIWindow> window;
};

// The parameter is the opener's label.
class FocusReturnTest : public FocusPlacementTest,
                        public ::testing::WithParamInterface<const char*> {};

// Focuses an opener, presses Return and expects "Sort", the content button of the pushed screen;
// Escape must then pop that screen and bring the focus back to the opener. With "Settings", for
// example, the focus goes Settings, Sort, Settings.
TEST_P(FocusReturnTest, APushFocusesTheScreensFirstControlAndEscapeReturnsToTheOpener) {
    const QString opener = QString::fromUtf8(GetParam());
    ASSERT_TRUE(UIFocusSystem::focus(viewNamed(opener)));
    pressKey(window.get(), Qt::Key_Return);
    // Shows that the key did open the screen before the focus is judged.
    ASSERT_EQ(UITestSupport::navigationTitle(navigation.get()), QStringLiteral("Plans"));
    EXPECT_EQ(focusedName(), QStringLiteral("Sort"))
        << "the screen's own first control, not the back button named after the report";

    pressKey(window.get(), Qt::Key_Escape);
    ASSERT_EQ(UITestSupport::navigationTitle(navigation.get()), QStringLiteral("Report"));
    // Compared by label, so the test does not ask for the same view object as before the push.
    EXPECT_EQ(focusedName(), opener);
}

// The labels double as test name endings, so a new opener needs a label of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(Openers, FocusReturnTest, ::testing::Values("Chart", "Plans", "Settings"),
                         [](const auto& caseInfo) { return std::string(caseInfo.param); });

// Takes the two fallbacks in turn. "About" has neither content controls nor bar buttons of its
// own, which leaves the back button, named after the report. The screen on top of it adds a right
// bar button, and that one goes before the back button, now leading to "About".
TEST_F(FocusPlacementTest, AScreenWithoutControlsOfItsOwnFocusesItsBarTheBackButtonLast) {
    ASSERT_TRUE(UIFocusSystem::focus(viewNamed(QStringLiteral("Chart"))));
    auto empty = std::make_shared<UIViewController>();
    empty->setTitle(QStringLiteral("About"));
    navigation->pushViewController(empty, false);
    UITestSupport::processEvents();
    EXPECT_EQ(focusedName(), QStringLiteral("Report")) << "the back button, all there is";

    auto sorted = std::make_shared<UIViewController>();
    sorted->setTitle(QStringLiteral("Chart"));
    sorted->navigationItem()->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(
        QStringLiteral("Sort"), UIBarButtonItemStyle::Bordered, [] {}));
    navigation->pushViewController(sorted, false);
    UITestSupport::processEvents();
    EXPECT_EQ(focusedName(), QStringLiteral("Sort")) << "the bar's button before the back button";
}

// The button's action puts another button in its place while it is still running. The focus has to
// pass to the newcomer: Return turns "Edit" into "Done", and Space, sent without focusing anything
// again, turns it back.
TEST_F(FocusPlacementTest, AButtonReplacedInItsOwnActionKeepsTheFocus) {
    // Declared before it is filled, because the action hands itself to each new button. The
    // buttons hold copies, but these refer to the two locals here, so they may be pressed only
    // while this test runs.
    std::function<void()> swap;
    bool editing = false;
    swap = [&] {
        editing = !editing;
        report->navigationItem()->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(
            editing ? UIBarButtonSystemItem::Done : UIBarButtonSystemItem::Edit, swap));
    };
    report->navigationItem()->setRightBarButtonItem(
        std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::Edit, swap));
    ASSERT_TRUE(UIFocusSystem::focus(viewNamed(QStringLiteral("Edit"))));
    pressKey(window.get(), Qt::Key_Return);
    EXPECT_EQ(focusedName(), QStringLiteral("Done"));
    pressKey(window.get(), Qt::Key_Space);
    EXPECT_EQ(focusedName(), QStringLiteral("Edit"));
}

// (That the change is told is seen over AT-SPI: the offscreen platform
// tells nothing.)
TEST_F(FocusPlacementTest, TheWindowIsNamedAfterTheScreenShown) {
    // Fetched once and read again after each step, so the name has to follow the screen on the
    // same accessible object.
    QAccessibleInterface* root = accessibleWindow(window.get());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(QAccessible::Name), QStringLiteral("Tollmeter – Report"));

    openPlans();
    // Read straight after the push, with no events run in between: the name must already be right
    // when the push returns. The title change below is held to the same.
    EXPECT_EQ(root->text(QAccessible::Name), QStringLiteral("Tollmeter – Plans"));

    plans->setTitle(QStringLiteral("Compare"));
    EXPECT_EQ(root->text(QAccessible::Name), QStringLiteral("Tollmeter – Compare"));

    // Uncovering the report must bring its name back, and not leave the title of the screen that
    // went.
    navigation->popViewControllerAnimated(false);
    UITestSupport::processEvents();
    EXPECT_EQ(root->text(QAccessible::Name), QStringLiteral("Tollmeter – Report"));

    // A screen presented over the stack with a bar of its own names it.
    auto sheet = std::make_shared<UINavigationController>(
        screenWithButton(QStringLiteral("Call Period"), QStringLiteral("From"), [] {}));
    navigation->presentModalViewController(sheet, false);
    UITestSupport::processEvents();
    EXPECT_EQ(root->text(QAccessible::Name), QStringLiteral("Tollmeter – Call Period"));
    // Dismissing has to fall back to the stack underneath, whose top screen is the report again.
    navigation->dismissModalViewControllerAnimated(false);
    UITestSupport::processEvents();
    EXPECT_EQ(root->text(QAccessible::Name), QStringLiteral("Tollmeter – Report"));

    // The desktop's title bar keeps the application's name.
    EXPECT_FALSE(window->widget()->windowTitle().contains(QStringLiteral("Report")));
}

// The ring ----------------------------------------------------------------------

// WCAG's relative luminance and contrast ratio of two colours.
double luminance(const QColor& c) {
    // Turns one sRGB channel from 0 to 255 into linear light from 0 to 1: a straight line near
    // black, a power curve above it.
    const auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so black gives 0 and white gives 1.
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// The lighter colour goes on top, so the order of the arguments does not matter. Equal colours
// give 1, and black against white gives 1.05 / 0.05 = 21.
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct RingCase {
    // Serves as the ending of the test's name and of its screenshot's file name, so it must be
    // unique and fit for both.
    const char* test;
    // Builds what is focused, on the window, and gives it back.
    std::function<UIView*(UIWindow&, std::shared_ptr<void>&)> build;
};

// GoogleTest finds this by argument-dependent lookup and prints the case by its name instead of
// dumping its bytes.
void PrintTo(const RingCase& c, std::ostream* out) {
    *out << c.test;
}

// A table of one row, kept alive by the case.
class OneRow : public UITableViewDataSource {
public:
    int numberOfSectionsInTableView(UITableView*) override { return 1; }
    int numberOfRowsInSection(UITableView*, int) override { return 1; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView*,
                                                           const NSIndexPath&) override {
        auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default,
                                                      QStringLiteral("Cell"));
        cell->textLabel()->setText(QStringLiteral("Call Duration"));
        return cell;
    }
};

// Builds a table with one row, selected if asked, and returns that row's cell. The cell comes back
// as a plain pointer, so it is good only while the table lives.
UIView* tableRow(UIWindow& window, std::shared_ptr<void>& keep, bool selected) {
    auto rows = std::make_shared<OneRow>();
    auto table = std::make_shared<UITableView>(CGRect{0, 20, 320, 460}, UITableViewStyle::Plain);
    table->setDataSource(rows.get());
    window.addSubview(table);
    // Lays the table out now, so that its row exists by the time it is selected and asked for
    // below.
    table->layoutIfNeeded();
    // The table is given only a plain pointer to its source, so the caller has to hold the source
    // too. A shared pointer to void can carry the pair, as it remembers how to destroy what it was
    // made from.
    keep = std::make_shared<std::pair<std::shared_ptr<OneRow>, std::shared_ptr<UITableView>>>(
        rows, table);
    if (selected) {
        // Without animation, so the selected background does not change between the two pictures.
        table->selectRowAtIndexPath(NSIndexPath{0, 0}, false, UITableViewScrollPosition::None);
    }
    return table->cellForRowAtIndexPath({0, 0});
}

// Puts a button on a plate of the given colour. The plate reaches past the button on both sides,
// from 0 to 320 against 40 to 280, so both of its edges lie on that colour. What is returned is a
// plain pointer that relies on the window holding the plate and the plate the button.
UIView* buttonOn(UIWindow& window, const UIColor& background) {
    auto plate = std::make_shared<UIView>(CGRect{0, 20, 320, 460});
    plate->setBackgroundColor(background);
    auto button = std::make_shared<UIButton>(UIButtonType::Custom, CGRect{40, 100, 240, 44});
    button->setTitle(QStringLiteral("Report"));
    plate->addSubview(button);
    window.addSubview(plate);
    return button.get();
}

class FocusRingTest : public ToolkitTest, public ::testing::WithParamInterface<RingCase> {};

// The ring differs from what lies under it by 3:1 over a band at least two
// points wide, on every background: measured on the pixels of the window
// drawn with and without the focus.
TEST_P(FocusRingTest, TheRingStandsOutFromEveryBackground) {
    auto window = std::make_shared<UIWindow>();
    window->makeKeyAndVisible();
    // Owns whatever a case needs beyond the window; it must stay in scope until the last picture
    // is drawn.
    std::shared_ptr<void> keep;
    UIView* focused = GetParam().build(*window, keep);
    ASSERT_NE(focused, nullptr);
    // Lets pending work finish first. Anything that changed between the two pictures apart from
    // the focus would be measured as part of the ring.
    UITestSupport::processEvents();
    const QImage plain = UITestSupport::render(window.get());
    ASSERT_TRUE(UIFocusSystem::focus(focused));
    const QImage ringed = UITestSupport::render(window.get());
    // A picture for people to look at; the checks below use the image already drawn.
    UITestSupport::saveScreenshot(
        window.get(),
        QStringLiteral(TOLLMETER_SCREENS_DIR "/focus-ring-%1.png").arg(GetParam().test));
    ASSERT_EQ(plain.size(), ringed.size());

    // Pixels per point, taken from the picture itself, so the measuring below holds at any screen
    // scale.
    const double scale = ringed.width() / window->bounds().width;
    // The focused view's frame in window points, which times the scale gives positions in the
    // picture.
    const CGRect r = focused->convertRectToView(focused->bounds(), nullptr);
    // Two points in whole pixels, rounded up: 2 at scale 1, 3 at scale 1.5 and 4 at scale 2.
    const int needed = static_cast<int>(std::ceil(2 * scale));
    // Across the left and the right edge, at a quarter, the middle and three
    // quarters of the height.
    for (const double at : {0.25, 0.5, 0.75}) {
        // Rows at a quarter or more of the height stay clear of the corners, where a rounded ring
        // would curve away from the edge.
        const int y = static_cast<int>((r.y + r.height * at) * scale);
        for (const bool left : {true, false}) {
            int run = 0;
            int longest = 0;
            // Walks eight points inwards from the edge, so only what the ring covers within the
            // view's own bounds counts.
            for (int i = 0; i < static_cast<int>(8 * scale); ++i) {
                // The right edge is one past the last pixel, hence the extra 1. At scale 1 a view
                // from 40 to 280 is read at 40 to 47 on the left and at 279 down to 272 on the
                // right.
                const int x = left ? static_cast<int>(r.x * scale) + i
                                   : static_cast<int>(r.maxX() * scale) - 1 - i;
                // Sets each pixel against the same pixel without the focus, not against its
                // neighbours, so patterns already in the background do not count as a ring.
                const bool standsOut =
                    contrast(plain.pixelColor(x, y), ringed.pixelColor(x, y)) >= 3.0;
                // Any pixel below 3:1 starts the count again, so two thin lines with a gap between
                // them do not add up to one wide band.
                run = standsOut ? run + 1 : 0;
                longest = std::max(longest, run);
            }
            EXPECT_GE(longest, needed) << (left ? "left" : "right") << " edge at " << at;
        }
    }
}

// The builders run inside the test body, once the toolkit and the window are set up; here they are
// only stored.
INSTANTIATE_TEST_SUITE_P(
    Backgrounds, FocusRingTest,
    ::testing::Values(RingCase{"WhiteRow",
                               [](UIWindow& w, std::shared_ptr<void>& keep) {
                                   return tableRow(w, keep, false);
                               }},
                      RingCase{"SelectedBlueRow",
                               [](UIWindow& w, std::shared_ptr<void>& keep) {
                                   // The same row as above, now on the selection's background.
                                   return tableRow(w, keep, true);
                               }},
                      RingCase{"MidGrey",
                               [](UIWindow& w, std::shared_ptr<void>&) {
                                   // The button cases leave the keeper empty, since the window
                                   // already holds their views.
                                   return buttonOn(w, UIColor::grayColor());
                               }},
                      RingCase{"Black",
                               [](UIWindow& w, std::shared_ptr<void>&) {
                                   return buttonOn(w, UIColor::blackColor());
                               }},
                      RingCase{"SelectionBlue",
                               [](UIWindow& w, std::shared_ptr<void>&) {
                                   // A blue between the extremes: by the formula above it stands
                                   // at about 4.1:1 from white and 5.1:1 from black.
                                   return buttonOn(w, UIColor(QColor(28, 122, 242)));
                               }},
                      RingCase{"NavigationBarButton",
                               [](UIWindow& w, std::shared_ptr<void>& keep) -> UIView* {
                                   auto screen = std::make_shared<UIViewController>();
                                   screen->setTitle(QStringLiteral("Report"));
                                   screen->navigationItem()->setRightBarButtonItem(
                                       std::make_shared<UIBarButtonItem>(
                                           QStringLiteral("Plans"), UIBarButtonItemStyle::Bordered,
                                           [] {}));
                                   auto navigation =
                                       std::make_shared<UINavigationController>(screen);
                                   w.setRootViewController(navigation);
                                   // Held here as well, because the button returned below is a
                                   // plain pointer into this controller's bar.
                                   keep = navigation;
                                   return navigation->navigationBar()->rightButtonView();
                               }},
                      RingCase{"AlertButton",
                               [](UIWindow&, std::shared_ptr<void>& keep) -> UIView* {
                                   // The window passed in goes unused: an alert is put up by its
                                   // own call and not added as a subview.
                                   auto alert = std::make_shared<UIAlertView>(
                                       QStringLiteral("Confirm Action"),
                                       QStringLiteral("Clear the calls?"), nullptr,
                                       QStringLiteral("Cancel"), QStringList{QStringLiteral("OK")});
                                   alert->show();
                                   // Brings the alert to its final place and look at once; a
                                   // picture taken halfway through its entrance would differ from
                                   // the next by more than the ring.
                                   UIViewAnimation::finishAll();
                                   keep = alert;
                                   return alert->buttonViewAtIndex(0);
                               }}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.test); });

}  // namespace

}  // namespace tollmeter::ui::test
