#pragma once

#include <cstdint>
#include <string>

namespace tollmeter {

// A point in the week: day 0 Monday to 6 Sunday, hour 0 to 23, minute 0 to 59.
class DayTime {
public:
    DayTime() = default;
    DayTime(std::int32_t day, std::int32_t hour, std::int32_t min)
        : m_day(day), m_hour(hour), m_min(min) {}

    std::int32_t day() const { return m_day; }
    std::int32_t hour() const { return m_hour; }
    std::int32_t min() const { return m_min; }

    // "Mon 0930 hrs": the localised short day name, the hour and the minute
    // with two digits each. A day outside 0 to 6 has no name.
    std::string description() const;

    bool isEqual(const DayTime& other) const {
        return m_day == other.m_day && m_hour == other.m_hour && m_min == other.m_min;
    }

private:
    std::int32_t m_day = 0;
    std::int32_t m_hour = 0;
    std::int32_t m_min = 0;
};

}  // namespace tollmeter
