#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tollmeter {

// A time zone written as a POSIX TZ text, as the footer of a zone file or the
// TZ variable give it: "CET-1CEST,M3.5.0,M10.5.0/3" (with the extensions of
// RFC 8536: transition hours from −167 to 167). Offsets here are seconds east
// of UTC, the other way round from the text.
class PosixZoneRule {
public:
    // The day of a change of time.
    struct Day {
        enum class Kind {
            MonthWeekDay,  // Mm.w.d: day d (0 Sunday) of week w (5 the last) of month m
            JulianNoLeap,  // Jn: day n from 1 to 365, 29 February never counted
            ZeroBased,     // n: day n from 0 to 365, 29 February counted
        };
        Kind kind = Kind::MonthWeekDay;
        std::int32_t month = 0;  // 1 to 12
        std::int32_t week = 0;   // 1 to 5
        std::int32_t weekday = 0;
        std::int32_t number = 0;       // of Jn and n
        std::int32_t time = 2 * 3600;  // local seconds after the day's midnight
    };

    std::string standardName;
    std::int32_t standardOffset = 0;
    // Without daylight saving time the fields below are not used.
    bool hasDst = false;
    std::string dstName;
    std::int32_t dstOffset = 0;
    Day dstStart;  // the change to daylight saving time, in standard time
    Day dstEnd;    // and back, in daylight saving time

    // nullopt for a text that is not such a zone.
    [[nodiscard]] static std::optional<PosixZoneRule> parse(std::string_view text);
};

}  // namespace tollmeter
