/*
 * Builds sample screens from the toolkit's views, shows them in a window and saves each one as a
 * PNG in a directory named by the build. The fixture puts a main screen at the root of a
 * navigation controller, and the tests stack further screens and overlays on it, taking pictures
 * as they go. Only the main screen's picture is read back and sampled by pixel; elsewhere the
 * tests check that saving succeeded, plus a few texts and frames. Screens act as data source and
 * delegate of their own tables, so the sizes and texts they return decide the coordinates and
 * strings the tests expect.
 */
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <memory>

#include "tests/toolkit/ToolkitTest.h"
#include "toolkit/UIActionSheet.h"
#include "toolkit/UIAlertView.h"
#include "toolkit/UIButton.h"
#include "toolkit/UIDatePicker.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UIProgressHUD.h"
#include "toolkit/UIScreen.h"
#include "toolkit/UITableView.h"
#include "toolkit/UIViewController.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::ui::test {

namespace {

// QStringLiteral works on literals alone, so the build has to define the macro as a quoted string
// and not as a bare path.
QString screensDir() {
    return QStringLiteral(TOLLMETER_SCREENS_DIR);
}

// A gear for the preferences button, drawn at double density.
std::shared_ptr<UIImage> gearImage() {
    // 60 pixels at the scale of 2.0 passed below make 30 points, the size of the bar button that
    // shows the gear. A new QImage has undefined contents, hence the transparent fill before
    // painting.
    QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // With the origin in the middle of the image, rotating about it carries the teeth around the
    // gear's centre.
    p.translate(30, 30);
    QPainterPath gear;
    for (int i = 0; i < 8; ++i) {
        QPainterPath tooth;
        // One tooth points up from y -25 to -11 and reaches 6 units into the disc of radius 17, so
        // no gap shows between them. Eight turns of 45 degrees, from 0 to 315, complete the
        // circle.
        tooth.addRoundedRect(QRectF(-5, -25, 10, 14), 2, 2);
        gear.addPath(QTransform().rotate(45.0 * i).map(tooth));
    }
    gear.addEllipse(QPointF(0, 0), 17, 17);
    QPainterPath hole;
    hole.addEllipse(QPointF(0, 0), 7, 7);
    // The hole is subtracted from the shape and not painted over it, so the centre keeps the
    // transparent fill and the bar shows through.
    p.fillPath(gear.simplified().subtracted(hole), QColor(255, 255, 255));
    return std::make_shared<UIImage>(image, 2.0);
}

// A screen laid out like the application's main screen: the filter table
// over two buttons, a gear on the left of the bar and the info button on the
// right.
class SampleScreen : public UIViewController,
                     public UITableViewDataSource,
                     public UITableViewDelegate {
public:
    // The root is 416 points high, which is the 480 of the screen less 20 for the status bar and
    // 44 for the navigation bar.
    void loadView() override {
        auto root = std::make_shared<UIView>(CGRect{0, 0, 320, 416});
        root->setBackgroundColor(UIColor::groupTableViewBackgroundColor());
        table = std::make_shared<UITableView>(CGRect{0, 0, 320, 340}, UITableViewStyle::Grouped);
        table->setDataSource(this);
        table->setDelegate(this);
        // Without scrolling everything has to fit in 340 points. The delegate's heights add up to
        // 324: 47 + 60 + 5 for the first section, 1 + 120 + 5 for the second and 1 + 80 + 5 for
        // the third. Adding a row of 40 would push the last one out of sight.
        table->setScrollEnabled(false);
        root->addSubview(table);
        for (int i = 0; i < 2; ++i) {
            // The buttons start at x 20 and 170 and are 130 wide, which leaves 20 points at both
            // edges and between them. They end at y 394, inside the root's 416.
            auto button = std::make_shared<UIButton>(UIButtonType::RoundedRect,
                                                     CGRect{20.0 + i * 150, 350, 130, 44});
            button->setTitle(i == 0 ? QStringLiteral("Chart") : QStringLiteral("Report"));
            root->addSubview(button);
        }
        setView(root);
    }

    // Fills the navigation item that the bar draws from. The title is also what the tests expect
    // on the back button of a screen pushed on top of this one.
    void viewDidLoad() override {
        setTitle(QStringLiteral("Voxtally"));
        auto gears = std::make_shared<UIButton>(UIButtonType::Custom, CGRect{0, 0, 30, 30});
        gears->setImage(gearImage());
        gears->setShowsTouchWhenHighlighted(true);
        navigationItem()->setLeftBarButtonItem(std::make_shared<UIBarButtonItem>(gears));
        navigationItem()->setRightBarButtonItem(
            std::make_shared<UIBarButtonItem>(UIButton::buttonWithType(UIButtonType::InfoLight)));
    }

    int numberOfSectionsInTableView(UITableView*) override { return 3; }
    // These counts must stay in step with the text tables in cellForRowAtIndexPath, which are
    // indexed by row without a range check.
    int numberOfRowsInSection(UITableView*, int section) override {
        return section == 0 ? 1 : section == 1 ? 3 : 2;
    }
    QString titleForHeaderInSection(UITableView*, int section) override {
        return section == 0 ? QStringLiteral("Filter By") : QString();
    }
    // Only the first section has a title and needs room for it; the others keep a header of 1
    // point. The pixel positions in MainScreenLayoutRendersAsAPhoneScreen are sums of these
    // heights, so a change here has to be made there too.
    double heightForHeaderInSection(UITableView*, int section) override {
        return section == 0 ? 47 : 1;
    }
    double heightForFooterInSection(UITableView*, int) override { return 5; }
    // The first section's single row holds two lines of text, at y 8 and 30, the second ending at
    // 50, so it is taller than the others.
    double heightForRowAtIndexPath(UITableView*, const NSIndexPath& path) override {
        return path.section == 0 ? 60 : 40;
    }

    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView* tableView,
                                                           const NSIndexPath& path) override {
        auto cell = tableView->dequeueReusableCellWithIdentifier(QStringLiteral("Cell"));
        if (!cell) {
            cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default,
                                                     QStringLiteral("Cell"));
        }
        // addPair adds new labels for each row, so those left in a reused cell have to go first,
        // or the texts of two rows would lie over each other.
        for (const auto& view : cell->contentView()->subviews()) {
            view->removeFromSuperview();
        }
        // Both settings are written for each row because a reused cell may come from the last row,
        // which turns them off.
        cell->setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
        cell->setSelectionStyle(UITableViewCellSelectionStyle::Blue);
        if (path.section == 0) {
            addPair(cell.get(), 8, QStringLiteral("From"), QStringLiteral("1 Mar 2024"));
            addPair(cell.get(), 30, QStringLiteral("To"), QStringLiteral("25 Mar 2024"));
            return cell;
        }
        // Indexed by section less one, then by row, since section 0 has returned already. Section
        // 2, row 0 gives s = 1 and r = 0, hence "Call Duration" with "125 mins 5 secs". The third
        // entry of section 2 only pads the array, as that section reports two rows.
        static const char* const kLeft[2][3] = {{"Call Type", "Person", "Exclusions"},
                                                {"Call Duration", "Duration Left", ""}};
        static const char* const kRight[2][3] = {{"Both", "All", "Mon 0900 hrs - Fri 1730 hrs"},
                                                 {"125 mins 5 secs", "74 mins 55 secs", ""}};
        const auto s = static_cast<std::size_t>(path.section - 1);
        const auto r = static_cast<std::size_t>(path.row);
        addPair(cell.get(), 10, QString::fromUtf8(kLeft[s][r]), QString::fromUtf8(kRight[s][r]));
        // "Duration Left" is shown as information: no arrow and no highlight when touched.
        if (path.section == 2 && path.row == 1) {
            cell->setAccessoryType(UITableViewCellAccessoryType::None);
            cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        }
        return cell;
    }

    // Public so that the tests can read the table. It is null until loadView has run.
    std::shared_ptr<UITableView> table;

private:
    // Puts a bold name at the left and its value, aligned right, at the same height y. The value's
    // frame runs from x 100 to 265 and the name's from 10 to 120, so they share 20 points and long
    // names can meet long values.
    static void addPair(UITableViewCell* cell, double y, const QString& left,
                        const QString& right) {
        auto name = std::make_shared<UILabel>(CGRect{10, y, 110, 20});
        name->setFont(UIFont::boldSystemFontOfSize(14));
        name->setText(left);
        auto value = std::make_shared<UILabel>(CGRect{100, y, 165, 20});
        value->setFont(UIFont::systemFontOfSize(14));
        value->setTextAlignment(UITextAlignment::Right);
        value->setTextColor(UIColor::tableValueColor());
        value->setText(right);
        cell->contentView()->addSubview(name);
        cell->contentView()->addSubview(value);
    }
};

class ScreenRenderTest : public ToolkitTest {
protected:
    // The controllers are in place before the window is shown, and the pending events are handled
    // last, so each test starts with the main screen on display.
    void SetUp() override {
        ToolkitTest::SetUp();
        screen = std::make_shared<SampleScreen>();
        navigation = std::make_shared<UINavigationController>(screen);
        window = std::make_shared<UIWindow>();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        UITestSupport::processEvents();
    }

    // Takes a position in points and reads the pixel there, cutting off fractions. At a scale of 2
    // the point (160, 42) is the pixel (320, 84).
    QColor pixelAt(const QImage& image, double x, double y) const {
        const double s = UIScreen::scale();
        return image.pixelColor(static_cast<int>(x * s), static_cast<int>(y * s));
    }

    std::shared_ptr<SampleScreen> screen;
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<UIWindow> window;
};

TEST_F(ScreenRenderTest, MainScreenLayoutRendersAsAPhoneScreen) {
    const QString path = QDir(screensDir()).filePath(QStringLiteral("toolkit-sample.png"));
    ASSERT_TRUE(UITestSupport::saveScreenshot(window.get(), path));
    // The saved file is loaded again, so the checks below cover what was written to disk and not
    // just the picture in memory.
    const QImage image(path);
    ASSERT_FALSE(image.isNull());
    const double s = UIScreen::scale();
    // Rounded because a fractional scale need not give whole pixels, and a plain cast could come
    // out one too small.
    EXPECT_EQ(image.width(), static_cast<int>(std::lround(320 * s)));
    EXPECT_EQ(image.height(), static_cast<int>(std::lround(480 * s)));

    // The blue-grey bar under the status bar, a white row on the pin
    // stripes, and the stripes themselves between the rows.
    const QColor bar = pixelAt(image, 160, 42);
    // The sample at y 42 is 22 points into the bar, which runs from 20 to 64.
    EXPECT_GT(bar.blue(), bar.red());
    // Adds up to 197: status bar 20, navigation bar 44, first header 47, first row 60, its footer
    // 5, second header 1, and 20 to the middle of the "Call Type" row. At x 160 the row is blank,
    // because the name ends before it and the short value "Both" is aligned to the right.
    const QColor row = pixelAt(image, 160, 20 + 44 + 47 + 60 + 5 + 1 + 20);
    EXPECT_EQ(row, QColor(255, 255, 255));
    // x 4 lies in the margin to the left of the grouped rows, where the table's background shows.
    const QColor stripes = pixelAt(image, 4, 20 + 44 + 200);
    EXPECT_NE(stripes, QColor(255, 255, 255));
    EXPECT_GT(stripes.blue(), stripes.red());

    EXPECT_EQ(UITestSupport::navigationTitle(navigation.get()), QStringLiteral("Voxtally"));
    // The texts are counted across sections: the first section's one row is entry 0, so entry 1 is
    // the first row of the second section.
    EXPECT_EQ(UITestSupport::visibleCellTexts(screen->table.get())[1],
              QStringLiteral("Call Type | Both"));
}

// Takes four pictures of one window in turn. The alert and the sheet are dismissed without
// animation before the next part, so that they do not cover it.
TEST_F(ScreenRenderTest, AlertSheetPickerAndProgressDisplayRender) {
    auto alert = std::make_shared<UIAlertView>(
        QStringLiteral("Confirm Action"),
        QStringLiteral(
            "Do you want to clear the database maintained by Voxtally?\n\nTake note that "
            "this will not clear the default iPhone Recent Call database"),
        nullptr, QStringLiteral("Cancel"), QStringList{QStringLiteral("OK")});
    alert->show();
    const QString alertPath = QDir(screensDir()).filePath(QStringLiteral("toolkit-alert.png"));
    EXPECT_TRUE(UITestSupport::saveScreenshot(window.get(), alertPath));
    alert->dismissWithClickedButtonIndex(0, false);

    auto sheet = std::make_shared<UIActionSheet>(
        QStringLiteral("Call Type"), nullptr, QStringLiteral("Cancel"), QString(),
        QStringList{QStringLiteral("Both"), QStringLiteral("Incoming"),
                    QStringLiteral("Outgoing")});
    sheet->showInView(screen->view());
    EXPECT_TRUE(UITestSupport::saveScreenshot(
        window.get(), QDir(screensDir()).filePath(QStringLiteral("toolkit-sheet.png"))));
    sheet->dismissWithClickedButtonIndex(3, false);

    auto periods = std::make_shared<UIViewController>();
    periods->setTitle(QStringLiteral("Call Period"));
    periods->navigationItem()->setLeftBarButtonItem(
        std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::Cancel, nullptr));
    periods->navigationItem()->setRightBarButtonItem(
        std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::Done, nullptr));
    periods->view()->setBackgroundColor(UIColor::groupTableViewBackgroundColor());
    // The picker starts at 200 and is 216 high, so it ends exactly at the bottom of the 416 points
    // below the bar.
    auto picker = std::make_shared<UIDatePicker>(CGRect{0, 200, 320, 216});
    // Seconds since 1970: 19807 whole days, so midnight UTC.
    picker->setDate(1711324800);  // 25 Mar 2024
    periods->view()->addSubview(picker);
    navigation->pushViewController(periods, true);
    EXPECT_TRUE(UITestSupport::saveScreenshot(
        window.get(), QDir(screensDir()).filePath(QStringLiteral("toolkit-picker.png"))));

    // The display is laid over the window while the picker's screen is still on top, so this
    // picture shows both.
    auto hud = std::make_shared<UIProgressHUD>(window.get());
    hud->setText(QStringLiteral("Generating Report. Please wait."));
    hud->show(true);
    EXPECT_TRUE(UITestSupport::saveScreenshot(
        window.get(), QDir(screensDir()).filePath(QStringLiteral("toolkit-hud.png"))));
    hud->show(false);
}

// A list screen: plain or grouped rows of the subtitle kind.
class ListScreen : public UIViewController,
                   public UITableViewDataSource,
                   public UITableViewDelegate {
public:
    // The outer vector holds sections, the inner one rows, and each pair is a row's text and its
    // subtitle. The arguments are taken by value and moved, so the screen owns its data for as
    // long as its table asks for it.
    ListScreen(UITableViewStyle style, std::vector<std::vector<std::pair<QString, QString>>> rows,
               QStringList titles)
        : m_style(style), m_rows(std::move(rows)), m_titles(std::move(titles)) {}

    // The table is the whole view here. The member stays null until the view is loaded, so the
    // tests push the screen before they touch it.
    void loadView() override {
        table = std::make_shared<UITableView>(CGRect{0, 0, 320, 416}, m_style);
        table->setDataSource(this);
        table->setDelegate(this);
        setView(table);
    }
    int numberOfSectionsInTableView(UITableView*) override {
        return static_cast<int>(m_rows.size());
    }
    int numberOfRowsInSection(UITableView*, int section) override {
        return static_cast<int>(m_rows[static_cast<std::size_t>(section)].size());
    }
    // QStringList::value gives an empty string for an index out of range, so a list without titles
    // can pass an empty list.
    QString titleForHeaderInSection(UITableView*, int section) override {
        return m_titles.value(section);
    }
    // The last row of each section is the one for adding an entry and gets the insert control; the
    // rest can be deleted. With three rows, row 2 inserts while 0 and 1 delete. The row count
    // ignores its table argument, so null will do.
    UITableViewCellEditingStyle editingStyleForRowAtIndexPath(UITableView*,
                                                              const NSIndexPath& path) override {
        return path.row + 1 == numberOfRowsInSection(nullptr, path.section)
                   ? UITableViewCellEditingStyle::Insert
                   : UITableViewCellEditingStyle::Delete;
    }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView* tableView,
                                                           const NSIndexPath& path) override {
        auto cell = tableView->dequeueReusableCellWithIdentifier(QStringLiteral("Cell"));
        if (!cell) {
            cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle,
                                                     QStringLiteral("Cell"));
        }
        const auto& row =
            m_rows[static_cast<std::size_t>(path.section)][static_cast<std::size_t>(path.row)];
        // Both texts are set even when the subtitle is empty, or a reused cell would keep the
        // subtitle of its earlier row.
        cell->textLabel()->setText(row.first);
        cell->detailTextLabel()->setText(row.second);
        return cell;
    }

    std::shared_ptr<UITableView> table;

private:
    UITableViewStyle m_style;
    std::vector<std::vector<std::pair<QString, QString>>> m_rows;
    QStringList m_titles;
};

TEST_F(ScreenRenderTest, PlainListAndEditingTableRender) {
    auto people = std::make_shared<ListScreen>(
        UITableViewStyle::Plain,
        std::vector<std::vector<std::pair<QString, QString>>>{{{"All", ""},
                                                               {"Ann Lee", "+6591234567"},
                                                               {"Bob Tan", "+6598765432"},
                                                               {"+6581112222", ""}}},
        QStringList{});
    people->setTitle(QStringLiteral("Select Person"));
    navigation->pushViewController(people, false);
    // Row 1 is "Ann Lee", so the picture has a selected row next to plain ones.
    people->table->selectRowAtIndexPath(NSIndexPath{0, 1}, false, UITableViewScrollPosition::None);
    UITestSupport::processEvents();
    // The table hands out its cell for a row already on display, so events are handled first and
    // the result is checked for null before use.
    UITableViewCell* bob = people->table->cellForRowAtIndexPath({0, 2});
    ASSERT_NE(bob, nullptr);
    bob->imageView()->setImage(gearImage());
    bob->setAccessoryType(UITableViewCellAccessoryType::Checkmark);
    // The image was set after the cell had been laid out; the frames compared next are current
    // only after another layout.
    bob->layoutIfNeeded();
    EXPECT_GT(bob->textLabel()->frame().x, bob->imageView()->frame().maxX());
    EXPECT_TRUE(UITestSupport::saveScreenshot(
        window.get(), QDir(screensDir()).filePath(QStringLiteral("toolkit-plain.png"))));
    // Back to the main screen, so that the next list is pushed directly on it and its back button
    // carries the main screen's title.
    navigation->popViewControllerAnimated(false);

    auto exclusions = std::make_shared<ListScreen>(
        UITableViewStyle::Grouped,
        std::vector<std::vector<std::pair<QString, QString>>>{
            {{"Mon 0900 hrs - Fri 1730 hrs", ""}, {"Add a excluded period", ""}},
            {{"Ann Lee", "+6591234567"}, {"*1800", ""}, {"Add a excluded number", ""}}},
        QStringList{QStringLiteral("Excluded Periods"), QStringLiteral("Excluded Numbers")});
    exclusions->setTitle(QStringLiteral("Exclusions"));
    navigation->pushViewController(exclusions, false);
    exclusions->navigationItem()->setRightBarButtonItem(
        std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::Done, nullptr));
    UITestSupport::processEvents();
    exclusions->table->setEditing(true, false);
    // Section 1, row 1 is "*1800", the second of three rows and so one with a delete control. The
    // tap comes after editing was switched on, since the control belongs to that mode.
    UITestSupport::tapEditingControl(exclusions->table.get(), 1, 1);
    EXPECT_TRUE(UITestSupport::saveScreenshot(
        window.get(), QDir(screensDir()).filePath(QStringLiteral("toolkit-editing.png"))));
    EXPECT_EQ(UITestSupport::backButtonTitle(navigation.get()), QStringLiteral("Voxtally"));
}

}  // namespace

}  // namespace tollmeter::ui::test
