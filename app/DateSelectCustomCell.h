#pragma once

#include <memory>

#include "toolkit/UILabel.h"
#include "toolkit/UITableViewCell.h"

namespace tollmeter {

// The date row of the main screen: the captions "From" and "To" on the left
// and the two dates on the right, one above the other.
class DateSelectCustomCell : public ui::UITableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "DateSelectCustomCell";

    DateSelectCustomCell();
    ~DateSelectCustomCell() override;

    ui::UILabel* fromDateString() const { return m_fromDateString.get(); }
    ui::UILabel* toDateString() const { return m_toDateString.get(); }
    ui::UILabel* fromCaption() const { return m_fromCaption.get(); }
    ui::UILabel* toCaption() const { return m_toCaption.get(); }

private:
    std::shared_ptr<ui::UILabel> m_fromCaption;
    std::shared_ptr<ui::UILabel> m_toCaption;
    std::shared_ptr<ui::UILabel> m_fromDateString;
    std::shared_ptr<ui::UILabel> m_toDateString;
};

}  // namespace tollmeter
