#pragma once

#include <string>

#include "engine/DayTime.h"

namespace tollmeter {

// A weekly window from `start` to `end`, both ends inclusive to the minute.
class Period {
public:
    Period() = default;
    Period(DayTime start, DayTime end) : m_start(start), m_end(end) {}

    const DayTime& start() const { return m_start; }
    const DayTime& end() const { return m_end; }
    void setStart(DayTime start) { m_start = start; }
    void setEnd(DayTime end) { m_end = end; }

    // "Mon 0900 hrs - Fri 1730 hrs".
    std::string description() const;

    bool isEqual(const Period& other) const {
        return m_start.isEqual(other.m_start) && m_end.isEqual(other.m_end);
    }

private:
    DayTime m_start;
    DayTime m_end;
};

}  // namespace tollmeter
