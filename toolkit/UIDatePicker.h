#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/Clock.h"
#include "toolkit/UIControl.h"

namespace tollmeter::ui {

class UIPickerView;

enum class UIDatePickerMode { Time, Date, DateAndTime, CountDownTimer };

// Wheels for a day: month, day and year, in the order of the locale's dates,
// in the process's time zone (ICU's default, taken at each use) and the
// device's date locale (DeviceLocale::dates, LC_TIME), which names the
// months. Every change the owner makes sends UIControlEventValueChanged;
// the new date keeps the time of day of the old one. setDate moves the wheels
// without an event. Only the date mode is drawn; the other modes show the
// date wheels too.
class UIDatePicker : public UIControl {
public:
    explicit UIDatePicker(const CGRect& frame = {0, 0, 320, 216});
    ~UIDatePicker() override;

    UIDatePickerMode datePickerMode() const { return m_mode; }
    void setDatePickerMode(UIDatePickerMode mode) { m_mode = mode; }
    TimePoint date() const { return m_date; }
    void setDate(TimePoint date, bool animated = false);
    std::optional<TimePoint> minimumDate() const { return m_minimum; }
    void setMinimumDate(std::optional<TimePoint> date);
    std::optional<TimePoint> maximumDate() const { return m_maximum; }
    void setMaximumDate(std::optional<TimePoint> date);

    // What the owner's turning the wheels to a day does (month 1 to 12): the
    // date changes and the event is sent. A day past the month's end is
    // taken back to the last day.
    void chooseDay(int year, int month, int day);
    UIPickerView* pickerView() const { return m_picker.get(); }

    void layoutSubviews() override;
    // The wheels take the focus, not the picker.
    bool canBecomeFocused() const override { return false; }
    bool accessibilityActivate() override { return false; }

private:
    class Wheels;
    enum class Part { Month, Day, Year };

    void showDate(bool animated);
    void wheelsTurned();
    int firstYear() const;
    int lastYear() const;

    std::unique_ptr<Wheels> m_wheels;
    std::shared_ptr<UIPickerView> m_picker;
    std::vector<Part> m_order;
    UIDatePickerMode m_mode = UIDatePickerMode::Date;
    TimePoint m_date;
    std::optional<TimePoint> m_minimum;
    std::optional<TimePoint> m_maximum;
};

}  // namespace tollmeter::ui
