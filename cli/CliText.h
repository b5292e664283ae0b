#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tollmeter::cli {

// The texts of tollmeter-cli's tables and lines, the same in every locale.
class CliText {
public:
    // Minutes with `decimals` places ("1.2"), for a pace or a projection.
    static std::string minutesText(double seconds, int decimals);

    // True for a plan code of the table of billing plans.
    static bool isPlan(std::int32_t plan);
    // "4 (60 / 30)", or "99 (unknown plan)" for a code outside the table.
    static std::string planText(std::int32_t plan);

    // "incoming", "outgoing", or "direction code N" for a flag of neither.
    static std::string directionName(std::int32_t flags);

    // The columns UTF-8 text takes on a terminal: a wide (East Asian)
    // character two, a combining mark none, every other character one (a
    // byte that is not UTF-8 too, as it shows as one replacement).
    static std::size_t displayWidth(std::string_view text);
    // Text padded with blanks to `width` columns (a longer one as it is).
    static std::string padded(std::string text, std::size_t width);
};

}  // namespace tollmeter::cli
