/*
 * Draws a settings table and an empty text field into an image and measures how well the less
 * prominent texts stand out from their background. The fixture builds the window and renders it
 * once for each test, then turns views into pixel boxes of that image. Each parameter names a text
 * and carries a function that asks the fixture for its box, and the single test body requires a
 * contrast of at least 4.5 to 1 there. The boxes are valid only for the image taken in the same
 * set-up, after layout.
 */
#include <QLineEdit>

#include <cctype>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>

#include "tests/support/TextContrast.h"
#include "tests/toolkit/ToolkitTest.h"
#include "toolkit/UIFocusSystem.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITextField.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::ui::test {

namespace {

using tollmeter::test::measureTextContrast;
using tollmeter::test::TextContrast;

// A grouped settings list as the screens build it: a row with a subtitle
// under its name, a row with its value on the right, a plan row whose
// subtitle carries its marks, a section title and a footer, and an empty
// text field showing its placeholder.
class SettingsRows : public UITableViewDataSource {
public:
    // Has to match the number of entries in the texts array below, which is indexed by row
    // unchecked.
    int numberOfRowsInSection(UITableView*, int) override { return 3; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView*,
                                                           const NSIndexPath& path) override {
        // Makes a new cell for each request without a reuse identifier, so no state is carried
        // from row to row.
        auto cell = std::make_shared<UITableViewCell>(
            path.row == 1 ? UITableViewCellStyle::Value1 : UITableViewCellStyle::Subtitle,
            QString());
        const char* texts[][2] = {{"Call Quota", "0 or blank for unlimited (mins)"},
                                  {"Billing Day", "1st"},
                                  {"Plan B", "174m 45s · your plan · cheapest"}};
        // The plan's subtitle contains middle dots, which are not ASCII, so the bytes are decoded
        // as UTF-8.
        cell->textLabel()->setText(QString::fromUtf8(texts[path.row][0]));
        cell->detailTextLabel()->setText(QString::fromUtf8(texts[path.row][1]));
        return cell;
    }
    QString titleForHeaderInSection(UITableView*, int) override {
        return QStringLiteral("Minutes");
    }
    QString titleForFooterInSection(UITableView*, int) override {
        return QStringLiteral("Counted from the billing day");
    }
};

// The members are public because the functions in the parameter list reach them from outside the
// class.
class SecondaryTextContrastTest : public ToolkitTest {
public:
    // The order matters: the window is shown and laid out, then the focus is cleared, and only
    // then is the picture taken that all measurements use.
    void SetUp() override {
        ToolkitTest::SetUp();
        window = std::make_shared<UIWindow>();
        // The table covers y 20 to 350 and the strip 350 to 480, so neither hides the other. With
        // scrolling off, the three rows, the title and the footer share 330 points.
        table = std::make_shared<UITableView>(CGRect{0, 20, 320, 330}, UITableViewStyle::Grouped);
        table->setDataSource(&rows);
        table->setScrollEnabled(false);
        window->addSubview(table);
        auto strip = std::make_shared<UIView>(CGRect{0, 350, 320, 130});
        strip->setBackgroundColor(UIColor::whiteColor());
        field = std::make_shared<UITextField>(CGRect{20, 30, 280, 31});
        field->setPlaceholder(QStringLiteral("e.g 100"));
        strip->addSubview(field);
        window->addSubview(strip);
        window->makeKeyAndVisible();
        UITestSupport::processEvents();
        // The cells, header and footer are looked up later by index, so the table has to have
        // created them by now.
        table->layoutIfNeeded();
        // Neither a ring nor a caret over the placeholder.
        UIFocusSystem::clearFocus();
        shown = UITestSupport::render(window.get());
        // Pixels per point, taken from the picture itself: 640 pixels for a window 320 points wide
        // give 2.
        scale = shown.width() / window->bounds().width;
    }

    // The pixels of a view's bounds in the render.
    QRect pixelsOf(const UIView* view) const {
        // A null target means window coordinates, which are the ones the picture uses. The origin
        // is rounded up and the size down, to leave out pixels only partly covered at the left and
        // top. At a scale of 1.5, x 11 becomes 17 and a width of 101 becomes 151.
        const CGRect r = view->convertRectToView(view->bounds(), nullptr);
        return QRect(static_cast<int>(std::ceil(r.x * scale)),
                     static_cast<int>(std::ceil(r.y * scale)),
                     static_cast<int>(std::floor(r.width * scale)),
                     static_cast<int>(std::floor(r.height * scale)));
    }

    QRect rowDetail(int row) const {
        return pixelsOf(table->cellForRowAtIndexPath({0, row})->detailTextLabel());
    }
    QRect header() const { return pixelsOf(table->headerViewForSection(0)); }
    QRect footer() const { return pixelsOf(table->footerViewForSection(0)); }
    // The placeholder is drawn by the Qt editor inside the field, so the box comes from that
    // widget. Two pixels are taken off each side to keep its edge out of the measurement: 100 by
    // 30 becomes 96 by 26.
    QRect placeholder() const {
        QLineEdit* editor = field->lineEdit();
        const QPoint at = editor->mapTo(window->widget(), QPoint(0, 0));
        return QRect(at, editor->size()).adjusted(2, 2, -2, -2);
    }

    // The table gets a plain pointer to this object. It is declared before the window and the
    // table, so it is destroyed after them.
    SettingsRows rows;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UITableView> table;
    std::shared_ptr<UITextField> field;
    QImage shown;
    double scale = 1;
};

// The box is given as a function because the parameters are created before any fixture, and so any
// picture, exists.
struct SecondaryText {
    const char* what;
    std::function<QRect(const SecondaryTextContrastTest&)> where;
};

// GoogleTest finds this by the argument's namespace and prints the name in failures instead of the
// raw bytes of the struct.
void PrintTo(const SecondaryText& text, std::ostream* out) {
    *out << text.what;
}

class SecondaryTextIsReadable : public SecondaryTextContrastTest,
                                public ::testing::WithParamInterface<SecondaryText> {};

TEST_P(SecondaryTextIsReadable, AtLeastFourAndAHalfToOne) {
    ASSERT_FALSE(shown.isNull());
    const QRect box = GetParam().where(*this);
    ASSERT_FALSE(box.isEmpty());
    const TextContrast measured = measureTextContrast(shown, box);
    // Equal colours mean that the box holds no text. Checking this first gives a message that
    // tells a missing text from a faint one.
    ASSERT_NE(measured.ink, measured.background) << "no text drawn in " << GetParam().what;
    EXPECT_GE(measured.ratio, 4.5)
        << GetParam().what << ": ink " << measured.ink.name().toStdString() << " on "
        << measured.background.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SecondaryTextIsReadable,
    ::testing::Values(
        SecondaryText{"a row's subtitle",
                      [](const SecondaryTextContrastTest& screen) { return screen.rowDetail(0); }},
        SecondaryText{"a row's value",
                      [](const SecondaryTextContrastTest& screen) { return screen.rowDetail(1); }},
        SecondaryText{"a plan's marks",
                      [](const SecondaryTextContrastTest& screen) { return screen.rowDetail(2); }},
        SecondaryText{"a section title",
                      [](const SecondaryTextContrastTest& screen) { return screen.header(); }},
        SecondaryText{"a section footer",
                      [](const SecondaryTextContrastTest& screen) { return screen.footer(); }},
        SecondaryText{
            "a field's placeholder",
            [](const SecondaryTextContrastTest& screen) { return screen.placeholder(); }}),
    [](const ::testing::TestParamInfo<SecondaryText>& param) {
        // GoogleTest accepts only letters, digits and underscores in these names, so the rest is
        // dropped: "a row's subtitle" becomes "arowssubtitle". What remains has to differ between
        // parameters.
        std::string name;
        for (const char* c = param.param.what; *c != '\0'; ++c) {
            // isalnum is undefined for negative values, which a plain char may hold, hence the
            // cast.
            if (std::isalnum(static_cast<unsigned char>(*c)) != 0) {
                name += *c;
            }
        }
        return name;
    });

}  // namespace

}  // namespace tollmeter::ui::test
