#include <cmath>
#include <memory>
#include <ostream>
#include <string>

#include "tests/toolkit/ToolkitTest.h"
#include "toolkit/UILabel.h"
#include "toolkit/UITableViewCell.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::ui::test {

namespace {

// The caption of the main screen that German makes long.
const QString kCaption = QStringLiteral("Gespr\u00e4chsdauer");

// The minimum scale is set even when adjusts is false, so the case without shrinking shows that
// the factor alone does not shrink anything.
std::shared_ptr<UILabel> captionLabel(bool adjusts) {
    auto label = std::make_shared<UILabel>();
    label->setFont(UIFont::boldSystemFontOfSize(14));
    label->setText(kCaption);
    label->setAdjustsFontSizeToFitWidth(adjusts);
    label->setMinimumScaleFactor(0.8);
    return label;
}

struct FitCase {
    // Becomes part of the generated test name, so it must be unique within the suite and hold only
    // letters and digits.
    const char* name;
    bool adjusts;
    double widthFactor;  // of the text's own width
    bool shrinks;
    bool truncated;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of FitCase;
// without it a failure would print the raw bytes of the struct.
void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.name;
}

class LabelFitTest : public ToolkitTest, public ::testing::WithParamInterface<FitCase> {};

// A label shrinks its font a little (down to 0.8 of its size here) before it
// cuts the text off.
TEST_P(LabelFitTest, ShrinksSlightlyBeforeCuttingOff) {
    const FitCase& c = GetParam();
    auto label = captionLabel(c.adjusts);
    const double natural = label->textWidth();
    // Guards the table's factors against rounding: from 50 points up, 1.2 times the width leaves
    // at least 10 spare, far more than floor can take away.
    ASSERT_GT(natural, 50);
    label->setFrame({0, 0, std::floor(natural * c.widthFactor), 20});

    const UIFont fitted = label->fittedFont(label->bounds().width);
    if (c.shrinks) {
        EXPECT_LT(fitted.pointSize(), 14);
        // The exact floor is 0.8 * 14 = 11.2; comparing with 11 leaves room for a size rounded
        // down to a whole point.
        EXPECT_GE(fitted.pointSize(), 11) << "no smaller than 0.8 of 14 points";
    } else {
        EXPECT_EQ(fitted.pointSize(), 14);
    }
    EXPECT_EQ(label->isTruncated(), c.truncated);
    EXPECT_EQ(label->text(), kCaption) << "the text itself stays whole";
}

// At 0.92 the text needs about 14 * 0.92 = 12.9 points, above the floor of 11.2, so shrinking is
// enough. At 0.5 it would need 7, so the label shrinks and still truncates.
INSTANTIATE_TEST_SUITE_P(Widths, LabelFitTest,
                         ::testing::Values(FitCase{"RoomToSpare", true, 1.2, false, false},
                                           FitCase{"ALittleTooNarrow", true, 0.92, true, false},
                                           FitCase{"FarTooNarrow", true, 0.5, true, true},
                                           FitCase{"TooNarrowWithoutShrinking", false, 0.92, false,
                                                   true}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

struct SideBySideCase {
    const char* name;
    const char* value;
    bool valueShrinks;
    bool valueTruncated;
};

void PrintTo(const SideBySideCase& c, std::ostream* os) {
    *os << c.name;
}

class SideBySideTest : public ToolkitTest, public ::testing::WithParamInterface<SideBySideCase> {};

// A caption and its value share a row of 255 points: each is as wide as its
// text when both fit, both shrink alike when they nearly fit, and otherwise
// the caption stays whole and the value is cut off.
TEST_P(SideBySideTest, CaptionAndValueShareTheRow) {
    const SideBySideCase& c = GetParam();
    auto caption = captionLabel(true);
    auto value = std::make_shared<UILabel>();
    value->setFont(UIFont::systemFontOfSize(14));
    value->setTextAlignment(UITextAlignment::Right);
    value->setAdjustsFontSizeToFitWidth(true);
    value->setMinimumScaleFactor(0.8);
    value->setText(QString::fromUtf8(c.value));
    const CGRect area{10, 10, 255, 20};

    // The gap of 6 leaves 255 - 6 = 249 points for both texts. A caption 100 wide would span 10 to
    // 110 and the value 116 to 265.
    UILabel::layoutSideBySide(*caption, *value, area, 6);

    EXPECT_FALSE(caption->isTruncated()) << "the caption is never cut off";
    EXPECT_EQ(value->isTruncated(), c.valueTruncated);
    EXPECT_EQ(value->fittedFont(value->bounds().width).pointSize() < 14, c.valueShrinks);
    EXPECT_DOUBLE_EQ(caption->frame().x, area.x);
    EXPECT_DOUBLE_EQ(value->frame().maxX(), area.maxX());
    EXPECT_DOUBLE_EQ(caption->frame().maxX() + 6, value->frame().x);
    // Once the value shrinks, the caption may have shrunk with it, so its natural width is
    // expected only in the other case.
    if (!c.valueShrinks) {
        EXPECT_DOUBLE_EQ(caption->frame().width, caption->textWidth());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, SideBySideTest,
    ::testing::Values(SideBySideCase{"BothFit", "130 Min. 5 Sek.", false, false},
                      SideBySideCase{"BothShrinkALittle", "Mo 0900 hrs - Fr 1730 hrs", true, false},
                      SideBySideCase{"ValueCutOff",
                                     "Mo 0900 hrs - Fr 1730 hrs and far too much more", true,
                                     true}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

using ElisionRecordTest = ToolkitTest;

// A test can ask what the toolkit cut off when it drew the window: the whole
// text of every label drawn with an ellipsis, and nothing of one that fits
// (by shrinking a little), one that is hidden, or one that wraps whole.
TEST_F(ElisionRecordTest, TheTextsCutOffInTheDrawnWindowAreRecorded) {
    auto window = std::make_shared<UIWindow>();
    window->makeKeyAndVisible();
    const double natural = captionLabel(true)->textWidth();
    auto cut = captionLabel(true);
    cut->setFrame({10, 40, std::floor(natural * 0.5), 20});
    auto shrunk = captionLabel(true);
    shrunk->setText(kCaption + QStringLiteral(" "));
    shrunk->setFrame({10, 80, std::floor(natural * 0.92), 20});
    auto hidden = captionLabel(false);
    hidden->setText(QStringLiteral("Ausgenommene Nummer hinzufügen"));
    hidden->setFrame({10, 120, 40, 20});
    hidden->setHidden(true);
    auto wrapped = captionLabel(false);
    wrapped->setText(QStringLiteral("Ausgenommenen Zeitraum hinzufügen"));
    wrapped->setNumberOfLines(2);
    wrapped->setFrame({10, 160, 200, 44});
    auto cutLines = captionLabel(false);
    cutLines->setText(QStringLiteral("Bitte denken Sie daran, das Anrufkontingent einzutragen."));
    cutLines->setNumberOfLines(2);
    cutLines->setFrame({10, 220, 120, 44});
    for (const auto& label : {cut, shrunk, hidden, wrapped, cutLines}) {
        window->addSubview(label);
    }

    UITestSupport::recordElidedTexts();
    UITestSupport::render(window.get());
    UITestSupport::render(window.get());

    EXPECT_EQ(UITestSupport::elidedTexts(), (QStringList{kCaption, cutLines->text()}));
    UITestSupport::reset();
    EXPECT_TRUE(UITestSupport::elidedTexts().isEmpty());
    UITestSupport::render(window.get());
    EXPECT_TRUE(UITestSupport::elidedTexts().isEmpty()) << "recorded only when asked";
}

using CellLabelTest = ToolkitTest;

// The value-right cell splits its row the same way, and its labels shrink.
TEST_F(CellLabelTest, ValueRightCellSplitsTheRowByItsTexts) {
    auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Value1, "Cell");
    cell->setFrame({0, 0, 300, 44});
    cell->textLabel()->setText(QStringLiteral("Feedback per E-Mail"));
    cell->detailTextLabel()->setText(QStringLiteral("Voxtally 2.3"));
    // The label frames are read below, so the layout has to run first.
    cell->layoutIfNeeded();
    const UILabel* text = cell->textLabel();
    const UILabel* detail = cell->detailTextLabel();
    EXPECT_TRUE(text->adjustsFontSizeToFitWidth());
    EXPECT_DOUBLE_EQ(text->minimumScaleFactor(), 0.8);
    EXPECT_FALSE(text->isTruncated());
    EXPECT_FALSE(detail->isTruncated());
    // The tiny tolerance absorbs floating-point error when the gap is exactly 6.
    EXPECT_LE(text->frame().maxX() + 6, detail->frame().x + 1e-9);
    EXPECT_DOUBLE_EQ(detail->frame().maxX(), cell->contentView()->bounds().width - 10);
}

}  // namespace

}  // namespace tollmeter::ui::test
