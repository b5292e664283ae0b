#pragma once

#include <cstdint>
#include <memory>

#include <QString>

#include <unicode/uversion.h>
#include "platform/Clock.h"

#include "toolkit/UITableViewCell.h"

U_NAMESPACE_BEGIN
class DateFormat;
U_NAMESPACE_END

namespace tollmeter::ui {
class UIImageView;
class UILabel;
}  // namespace tollmeter::ui

namespace tollmeter {

// A row of the call list, 35 points high: the direction icon at the top
// left, the contact's name and number on the left, the date and time and the
// call's length on the right. Its views are made once, with the cell
// (prepareCell); the built-in text label and image view are not used.
// Main thread only.
class MyTableViewCell : public ui::UITableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "Cell";
    // The 12-hour date of the list.
    static constexpr const char* kDatePattern = "dd MMM yyyy hh:mm:ss a";

    MyTableViewCell(ui::UITableViewCellStyle style, const QString& reuseIdentifier);
    MyTableViewCell(const ui::CGRect& frame, const QString& reuseIdentifier);
    ~MyTableViewCell() override;

    // Fills the cell; the date is shown with `dateFormat` (kDatePattern in
    // the phone's locale and zone), or one of its own when null.
    void modCellWithNum(const QString& number, const QString& name, TimePoint date,
                        const QString& duration, std::int32_t flags,
                        const icu::DateFormat* dateFormat = nullptr);

    ui::UIImageView* imgView() const { return m_imgView.get(); }
    ui::UILabel* nameLabel() const { return m_nameLabel.get(); }
    ui::UILabel* numLabel() const { return m_numLabel.get(); }
    ui::UILabel* dateLabel() const { return m_dateLabel.get(); }
    // The length label (the cell's own, not the built-in text label).
    ui::UILabel* textLabel() const { return m_durationLabel.get(); }

    // A formatter of kDatePattern in the phone's date locale and ICU's
    // default zone.
    static std::unique_ptr<icu::DateFormat> makeDateFormat();
    static QString formatDate(const icu::DateFormat& format, TimePoint date);

protected:
    // A screen reader tells the rows apart by the contact, then the date and
    // the length ("Mei Tan, 03 Jan 2027 10:15:00 AM, 2m 5s"); the direction
    // and the number are its description.
    QString ownAccessibilityLabel() const override;
    QString ownAccessibilityHint() const override;

private:
    void prepareCell();

    std::shared_ptr<ui::UIImageView> m_imgView;
    std::shared_ptr<ui::UILabel> m_nameLabel;
    std::shared_ptr<ui::UILabel> m_numLabel;
    std::shared_ptr<ui::UILabel> m_dateLabel;
    std::shared_ptr<ui::UILabel> m_durationLabel;
};

}  // namespace tollmeter
