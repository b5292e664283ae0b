#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tollmeter::importers {

// Points in time written in ISO 8601 with their offset from UTC, as GLib
// writes a GDateTime (g_date_time_format_iso8601, which libgom stores):
// "2026-03-05T14:05:09Z", "2026-03-05T14:05:09.120034Z",
// "2026-03-05T22:05:09+08:00" (also "+0800" and "+08"). A blank may stand
// for the "T"; the fraction has 1 to 9 digits.
class IsoTime {
public:
    // Microseconds since 1970-01-01 00:00 UTC (fractions beyond a
    // microsecond are dropped), or nullopt for any other text, a date that
    // does not exist or a text without an offset.
    static std::optional<std::int64_t> parseMicroseconds(std::string_view text);

    static constexpr std::int64_t kMicrosPerSecond = 1000000;

    // Whole seconds of a microsecond count, rounded down.
    static std::int64_t floorSeconds(std::int64_t micros);
};

}  // namespace tollmeter::importers
