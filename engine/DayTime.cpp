/*
 * Builds the display text of a point in the week from a localised day name and zero-padded hour
 * and minute.
 */
#include "engine/DayTime.h"

#include "platform/Localization.h"

namespace tollmeter {

namespace {

std::string twoDigits(std::int32_t value) {
    std::string text = std::to_string(value);
    if (value <= 9) {
        text.insert(0, 1, '0');
    }
    return text;
}

}  // namespace

std::string DayTime::description() const {
    static const char* const kDayNames[] = {"Mon", "Tue", "Wed", "Thur", "Fri", "Sat", "Sun"};
    std::string day;
    // The check keeps the index within the seven names; day 7 gives " 0930 hrs", leading space
    // included.
    if (m_day >= 0 && m_day <= 6) {
        day = Localization::localizedString(kDayNames[m_day]);
    }
    return day + " " + twoDigits(m_hour) + twoDigits(m_min) + " hrs";
}

}  // namespace tollmeter
