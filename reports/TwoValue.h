#pragma once

#include <cstdint>

namespace tollmeter {

// The angle range of one pie slice in whole degrees, each end truncated
// toward zero from the slice's own angles: what a touch is tested against.
class TwoValue {
public:
    TwoValue() = default;
    TwoValue(std::int32_t startAngle, std::int32_t endAngle)
        : m_startAngle(startAngle), m_endAngle(endAngle) {}

    std::int32_t startAngle() const { return m_startAngle; }
    void setStartAngle(std::int32_t angle) { m_startAngle = angle; }
    std::int32_t endAngle() const { return m_endAngle; }
    void setEndAngle(std::int32_t angle) { m_endAngle = angle; }

    friend bool operator==(const TwoValue&, const TwoValue&) = default;

private:
    std::int32_t m_startAngle = 0;
    std::int32_t m_endAngle = 0;
};

}  // namespace tollmeter
