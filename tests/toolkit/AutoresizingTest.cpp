// How views follow a change of their superview's size, by their
// autoresizing masks, and how the toolkit's own views stretch with a window
// the desktop makes larger.

#include <QImage>

#include <cctype>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/toolkit/ToolkitTest.h"
#include "toolkit/UIActionSheet.h"
#include "toolkit/UIAlertView.h"
#include "toolkit/UINavigationBar.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UIProgressHUD.h"
#include "toolkit/UIScreen.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITableViewController.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::ui::test {

namespace {

// Short names for the table below. Along each axis the three parts lie in a row: near margin,
// size, far margin.
constexpr unsigned kLeft = UIViewAutoresizingFlexibleLeftMargin;
constexpr unsigned kWidth = UIViewAutoresizingFlexibleWidth;
constexpr unsigned kRight = UIViewAutoresizingFlexibleRightMargin;
constexpr unsigned kTop = UIViewAutoresizingFlexibleTopMargin;
constexpr unsigned kHeight = UIViewAutoresizingFlexibleHeight;
constexpr unsigned kBottom = UIViewAutoresizingFlexibleBottomMargin;

// One row of the table: a superview of the old size holds a view at the given frame, and after the
// resize the view must be at the expected one. The test then resizes back and wants the first
// frame again, so a row must not shrink unequal flexible parts to nothing: their proportion would
// be lost.
struct ResizeCase {
    // May contain spaces, which become underscores in the test's name; two names must still differ
    // after that.
    const char* name;
    unsigned mask;
    CGSize oldSize;  // the superview's
    CGRect frame;    // the subview's, before
    CGSize newSize;
    CGRect expected;
};

// GoogleTest prints a failing parameter through this operator, which gives the row's name in place
// of its bytes.
std::ostream& operator<<(std::ostream& out, const ResizeCase& c) {
    return out << c.name;
}

class AutoresizingRuleTest : public ToolkitTest,
                             public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(AutoresizingRuleTest, FlexiblePartsShareTheChangeInProportion) {
    const ResizeCase& c = GetParam();
    auto superview = std::make_shared<UIView>(CGRect{0, 0, c.oldSize.width, c.oldSize.height});
    auto view = std::make_shared<UIView>(c.frame);
    // The mask is in place before the superview changes size, since that change is what applies
    // it.
    view->setAutoresizingMask(c.mask);
    superview->addSubview(view);

    // Only the superview is resized; the view's new frame has to follow from its mask alone.
    superview->setFrame({0, 0, c.newSize.width, c.newSize.height});
    EXPECT_EQ(view->frame(), c.expected);

    // Back to the old size, the frame is where it started.
    superview->setFrame({0, 0, c.oldSize.width, c.oldSize.height});
    EXPECT_EQ(view->frame(), c.frame);
}

// On each axis the superview's change is split among the flexible parts by their old lengths, and
// fixed parts keep theirs. In "off centre" the margins are 60 and 320 - 60 - 140 = 120; of the 180
// added, the left one gets a third, 60, and x becomes 120. In "width and right margin" the parts
// are 100 and 200, so the width takes 160 of 480 and becomes 260. In "shrinking" margin and width
// are 400 each and lose 240 each, leaving 160. With no flexible part the view stays at its
// distance from the top left.
INSTANTIATE_TEST_SUITE_P(
    Masks, AutoresizingRuleTest,
    ::testing::Values(
        ResizeCase{"none", 0, {320, 480}, {20, 350, 130, 44}, {800, 1000}, {20, 350, 130, 44}},
        ResizeCase{"width", kWidth, {320, 480}, {20, 10, 280, 40}, {800, 1000}, {20, 10, 760, 40}},
        ResizeCase{"height", kHeight, {320, 416}, {0, 0, 320, 340}, {320, 956}, {0, 0, 320, 880}},
        ResizeCase{
            "pinned right", kLeft, {320, 480}, {20, 10, 100, 40}, {800, 480}, {500, 10, 100, 40}},
        ResizeCase{
            "pinned left", kRight, {320, 480}, {20, 10, 100, 40}, {800, 480}, {20, 10, 100, 40}},
        ResizeCase{
            "pinned bottom", kTop, {320, 416}, {20, 350, 130, 44}, {320, 956}, {20, 890, 130, 44}},
        ResizeCase{
            "pinned top", kBottom, {320, 416}, {20, 350, 130, 44}, {320, 956}, {20, 350, 130, 44}},
        // Equal margins keep the view centred.
        ResizeCase{"centred across",
                   kLeft | kRight,
                   {320, 480},
                   {110, 0, 100, 40},
                   {800, 480},
                   {350, 0, 100, 40}},
        ResizeCase{"centred down",
                   kTop | kBottom,
                   {320, 480},
                   {0, 140, 100, 200},
                   {320, 1000},
                   {0, 400, 100, 200}},
        // Unequal margins share in proportion: a third to the left one.
        ResizeCase{"off centre",
                   kLeft | kRight,
                   {320, 480},
                   {60, 0, 140, 40},
                   {500, 480},
                   {120, 0, 140, 40}},
        ResizeCase{"margins and width",
                   kLeft | kWidth | kRight,
                   {320, 480},
                   {20, 0, 280, 40},
                   {800, 480},
                   {50, 0, 700, 40}},
        ResizeCase{"width and right margin",
                   kWidth | kRight,
                   {320, 480},
                   {20, 0, 100, 40},
                   {800, 480},
                   {20, 0, 260, 40}},
        ResizeCase{"width and height",
                   kWidth | kHeight,
                   {320, 460},
                   {0, 44, 320, 416},
                   {800, 980},
                   {0, 44, 800, 936}},
        ResizeCase{"everything",
                   kLeft | kWidth | kRight | kTop | kHeight | kBottom,
                   {100, 100},
                   {25, 25, 50, 50},
                   {200, 300},
                   {50, 75, 100, 150}},
        // Flexible parts of no length share the change equally.
        ResizeCase{"margins of nothing",
                   kLeft | kRight,
                   {320, 480},
                   {0, 0, 320, 40},
                   {800, 480},
                   {240, 0, 320, 40}},
        ResizeCase{"shrinking",
                   kWidth | kLeft,
                   {800, 1000},
                   {400, 0, 400, 40},
                   {320, 1000},
                   {160, 0, 160, 40}},
        ResizeCase{"a change of the other axis only",
                   kWidth,
                   {320, 480},
                   {20, 10, 280, 40},
                   {320, 1000},
                   {20, 10, 280, 40}}),
    [](const ::testing::TestParamInfo<ResizeCase>& param) {
        // GoogleTest accepts only letters, digits and underscores in a parameter's name, so
        // "pinned right" becomes "pinned_right".
        std::string name;
        for (const char* p = param.param.name; *p != '\0'; ++p) {
            // std::isalnum is undefined for negative values, which a plain char can hold; hence
            // the cast.
            name += std::isalnum(static_cast<unsigned char>(*p)) != 0 ? *p : '_';
        }
        return name;
    });

class AutoresizingTest : public ToolkitTest {};

TEST_F(AutoresizingTest, TheChangeReachesDownTheHierarchyUnlessASuperviewKeepsItsSubviews) {
    auto outer = std::make_shared<UIView>(CGRect{0, 0, 320, 480});
    auto middle = std::make_shared<UIView>(CGRect{0, 0, 320, 480});
    middle->setAutoresizingMask(kWidth | kHeight);
    auto inner = std::make_shared<UIView>(CGRect{110, 0, 100, 40});
    // Both side margins are flexible and equal, 110 on either side of a width of 100, so the view
    // stays centred.
    inner->setAutoresizingMask(kLeft | kRight);
    outer->addSubview(middle);
    middle->addSubview(inner);

    // Only the outermost view is resized. The middle one fills it and passes its own change on:
    // the inner margins become (800 - 100) / 2 = 350.
    outer->setFrame({0, 0, 800, 1000});
    EXPECT_EQ(middle->frame(), (CGRect{0, 0, 800, 1000}));
    EXPECT_EQ(inner->frame(), (CGRect{350, 0, 100, 40}));

    // This stops the change below the middle view, not at it: the middle view still follows its
    // own superview.
    middle->setAutoresizesSubviews(false);
    outer->setFrame({0, 0, 320, 480});
    EXPECT_EQ(middle->frame(), (CGRect{0, 0, 320, 480}));
    // The inner view keeps x = 350 although its superview is only 320 wide again; nothing pulls it
    // back inside.
    EXPECT_EQ(inner->frame(), (CGRect{350, 0, 100, 40}));
}

// A list screen in a navigation stack in the key window.
class ListScreen : public UITableViewController {
public:
    ListScreen() : UITableViewController(UITableViewStyle::Plain) {}
    void viewDidLoad() override {
        setTitle(QStringLiteral("Calls"));
        tableView()->setDataSource(this);
    }
    int numberOfSectionsInTableView(UITableView*) override { return 1; }
    // Far more rows than fit in any window used here, so the number of visible rows depends on the
    // table's height and not on the data.
    int numberOfRowsInSection(UITableView*, int) override { return 1000; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView* table,
                                                           const NSIndexPath& path) override {
        // A null result means that there is no cell to reuse, and a new one is made with the same
        // identifier so that it can be reused later.
        auto cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("Cell"));
        if (!cell) {
            cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default,
                                                     QStringLiteral("Cell"));
        }
        // Set for new and reused cells alike, as a reused one still carries the text of its
        // earlier row.
        cell->textLabel()->setText(QString::number(path.row));
        return cell;
    }
};

class WindowResizeTest : public ToolkitTest {
protected:
    void SetUp() override {
        // The base fixture is set up first, before any view or window is created.
        ToolkitTest::SetUp();
        screen = std::make_shared<ListScreen>();
        navigation = std::make_shared<UINavigationController>(screen);
        window = std::make_shared<UIWindow>();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        // Lets the showing of the window take effect, so each test starts from a settled layout at
        // the opening size.
        UITestSupport::processEvents();
    }
    // The desktop resizes the window's widget, in points.
    void resizeWindow(double width, double height) {
        // Views are measured in points and the widget in pixels; the scale converts between them,
        // and the casts drop any fraction of a pixel.
        const double s = UIScreen::scale();
        window->widget()->resize(static_cast<int>(width * s), static_cast<int>(height * s));
        UITestSupport::processEvents();
    }

    // Members are destroyed in reverse order: the window first, then the navigation controller,
    // then the list screen.
    std::shared_ptr<ListScreen> screen;
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<UIWindow> window;
};

TEST_F(WindowResizeTest, OpensAtThePhoneSizeAndNeverGoesSmaller) {
    const double s = UIScreen::scale();
    EXPECT_EQ(window->frame().size(), (CGSize{320, 480}));
    QWidget* widget = window->widget();
    EXPECT_EQ(widget->size(), QSize(qRound(320 * s), qRound(480 * s)));
    EXPECT_EQ(widget->minimumSize(), QSize(qRound(320 * s), qRound(480 * s)));
    // A large maximum leaves the desktop free to enlarge the window; the exact limit does not
    // matter.
    EXPECT_GT(widget->maximumWidth(), 10000);
    EXPECT_GT(widget->maximumHeight(), 10000);

    // Qt holds a resize to the widget's minimum size, so asking for 200 by 300 leaves the window
    // at 320 by 480.
    resizeWindow(200, 300);
    EXPECT_EQ(window->frame().size(), (CGSize{320, 480}));
}

TEST_F(WindowResizeTest, TheScreenBarAndTableStretchWithTheWindow) {
    // Taken before the resize, as the later checks compare against the opening state.
    const std::size_t rowsBefore = screen->tableView()->indexPathsForVisibleRows().size();
    const double rowHeight = screen->tableView()->rowHeight();

    resizeWindow(800, 1000);

    EXPECT_EQ(window->frame().size(), (CGSize{800, 1000}));
    // The navigation view starts 20 points down, which leaves 1000 - 20 = 980. The bar takes 44 of
    // these, and the table gets the other 936.
    EXPECT_EQ(navigation->view()->frame(), (CGRect{0, 20, 800, 980}));
    EXPECT_EQ(navigation->navigationBar()->frame(), (CGRect{0, 0, 800, 44}));
    EXPECT_EQ(screen->tableView()->frame(), (CGRect{0, 0, 800, 936}));
    // More rows, not bigger ones.
    EXPECT_EQ(screen->tableView()->rowHeight(), rowHeight);
    // The table grows from 480 - 20 - 44 = 416 points to 936, 2.25 times as high, so at an
    // unchanged row height more than twice as many rows show.
    EXPECT_GT(screen->tableView()->indexPathsForVisibleRows().size(), rowsBefore * 2);
    for (UITableViewCell* cell : screen->tableView()->visibleCells()) {
        EXPECT_EQ(cell->frame().width, 800);
        EXPECT_EQ(cell->frame().height, rowHeight);
    }

    // A screen pushed now opens at the window's size; the one below follows
    // the window while it waits.
    auto next = std::make_shared<ListScreen>();
    // Pushed without animation, so the new screen's frame can be checked as soon as the events
    // have run.
    navigation->pushViewController(next, false);
    UITestSupport::processEvents();
    EXPECT_EQ(next->tableView()->frame(), (CGRect{0, 0, 800, 936}));
    // The window shrinks while the first screen is covered. After the pop its table must be 720 -
    // 20 - 44 = 656 high, not the 936 it had when it was covered.
    resizeWindow(360, 720);
    navigation->popViewControllerAnimated(false);
    UITestSupport::processEvents();
    EXPECT_EQ(screen->tableView()->frame(), (CGRect{0, 0, 360, 656}));
}

TEST_F(WindowResizeTest, AlertsSheetsAndTheProgressDisplayCoverTheWholeWindow) {
    auto alert = std::make_shared<UIAlertView>(QStringLiteral("Clear DB"),
                                               QStringLiteral("Database cleared"), nullptr,
                                               QStringLiteral("OK"), QStringList{});
    alert->show();
    auto hud = std::make_shared<UIProgressHUD>(window.get());
    hud->setText(QStringLiteral("Generating Report. Please wait."));
    hud->show(true);
    UITestSupport::processEvents();

    // The alert and the progress display are both showing when the window grows, so they have to
    // follow the resize and not merely open at the right size.
    resizeWindow(800, 1000);
    EXPECT_EQ(alert->frame(), window->bounds());
    EXPECT_EQ(hud->frame(), window->bounds());
    // The box stays in the middle of the larger window.
    UIView* button = alert->buttonViewAtIndex(0);
    ASSERT_NE(button, nullptr);
    // With a null target the rectangle comes out in the window's coordinates, so it can be
    // compared with the window's size: the middle of 800 is 400.
    const CGRect shown = button->convertRectToView(button->bounds(), nullptr);
    EXPECT_NEAR(shown.center().x, 400, 1);
    EXPECT_GT(shown.y, 300);
    hud->show(false);
    alert->dismissWithClickedButtonIndex(0, false);

    auto sheet = std::make_shared<UIActionSheet>(
        QStringLiteral("Call Type"), nullptr, QStringLiteral("Cancel"), QString(),
        QStringList{QStringLiteral("Both"), QStringLiteral("Incoming")});
    // Shown from the list screen's view, which is smaller than the window, yet the sheet has to
    // cover the window's full bounds.
    sheet->showInView(screen->view());
    UITestSupport::processEvents();
    // The window goes from 800 by 1000 down to 360 by 720, so this part tests shrinking where the
    // alert tested growing.
    resizeWindow(360, 720);
    EXPECT_EQ(sheet->frame(), window->bounds());
    // The buttons across the width at the bottom edge.
    UIView* cancel = sheet->buttonViewAtIndex(2);
    // Index 2 is the cancel button, after "Both" at 0 and "Incoming" at 1.
    ASSERT_NE(cancel, nullptr);
    const CGRect cancelShown = cancel->convertRectToView(cancel->bounds(), nullptr);
    EXPECT_NEAR(cancelShown.center().x, 180, 1);
    // The button's lower edge must lie within the last 30 points of the 720 and not run past them.
    EXPECT_GT(cancelShown.maxY(), 690);
    EXPECT_LE(cancelShown.maxY(), 720);
    sheet->dismissWithClickedButtonIndex(2, false);
}

// The window at a larger size leaves nothing of itself showing: every pixel
// is drawn by a view of the screen.
TEST_F(WindowResizeTest, NothingOfTheWindowIsLeftUnpainted) {
    const UIColor unpainted(QColor(255, 0, 255));
    // The window's own background becomes a marker colour, so a pixel that no view paints over
    // keeps it. The screen itself must not draw in this colour.
    window->setBackgroundColor(unpainted);
    for (const CGSize size : {CGSize{360, 720}, CGSize{800, 1000}}) {
        resizeWindow(size.width, size.height);
        const QImage image = UITestSupport::render(window.get());
        const double s = UIScreen::scale();
        // The image is in pixels, so the size in points is scaled. The check makes sure that the
        // scan below covers the whole window.
        ASSERT_EQ(image.size(), QSize(qRound(size.width * s), qRound(size.height * s)));
        int left = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Counting gives one check for the image; at 800 by 1000 points, a check for each
                // pixel could fail hundreds of thousands of times.
                left += image.pixelColor(x, y) == QColor(255, 0, 255) ? 1 : 0;
            }
        }
        EXPECT_EQ(left, 0) << size.width << "x" << size.height;
    }
}

}  // namespace

}  // namespace tollmeter::ui::test
