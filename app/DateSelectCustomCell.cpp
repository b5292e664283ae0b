/*
 * Builds a cell with two lines, each a caption and a value. The captions are filled here; the
 * value labels start without text, and the code that shows the cell sets them through the
 * accessors.
 */
#include "app/DateSelectCustomCell.h"

#include <QString>

#include "toolkit/LocalizedString.h"
#include "toolkit/UIColor.h"
#include "toolkit/UIFont.h"

namespace tollmeter {

namespace {

std::shared_ptr<ui::UILabel> makeLabel(const ui::CGRect& frame, bool caption) {
    auto label = std::make_shared<ui::UILabel>(frame);
    if (caption) {
        label->setFont(ui::UIFont::boldSystemFontOfSize(14));
    } else {
        label->setFont(ui::UIFont::systemFontOfSize(14));
        label->setTextAlignment(ui::UITextAlignment::Right);
        label->setTextColor(ui::UIColor::tableValueColor());
    }
    return label;
}

}  // namespace

// The captions span x 10 to 100, where the values begin and run to 265. The lines start at y 8 and
// 30 and are 20 high, which leaves a gap of 2.
DateSelectCustomCell::DateSelectCustomCell()
    : ui::UITableViewCell(ui::UITableViewCellStyle::Default, QString::fromUtf8(kReuseIdentifier)),
      m_fromCaption(makeLabel({10, 8, 90, 20}, true)),
      m_toCaption(makeLabel({10, 30, 90, 20}, true)),
      m_fromDateString(makeLabel({100, 8, 165, 20}, false)),
      m_toDateString(makeLabel({100, 30, 165, 20}, false)) {
    m_fromCaption->setText(ui::tr_("From"));
    m_toCaption->setText(ui::tr_("To"));
    contentView()->addSubview(m_fromCaption);
    contentView()->addSubview(m_toCaption);
    contentView()->addSubview(m_fromDateString);
    contentView()->addSubview(m_toDateString);
    setBackgroundColor(ui::UIColor::whiteColor());
    setAccessoryType(ui::UITableViewCellAccessoryType::DisclosureIndicator);
}

DateSelectCustomCell::~DateSelectCustomCell() = default;

}  // namespace tollmeter
