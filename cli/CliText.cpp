/*
 * Makes the text pieces of the terminal output: minutes, plans, directions and padded columns.
 * Padding goes by display width from ICU's character data, not by bytes, so accented and East
 * Asian names still line up.
 */
#include "cli/CliText.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdio>

#include "engine/BillingPlan.h"
#include "engine/CallRecord.h"

namespace tollmeter::cli {

// 90 seconds with one decimal give "1.5".
std::string CliText::minutesText(double seconds, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, seconds / 60.0);
    return text;
}

bool CliText::isPlan(std::int32_t plan) {
    return plan >= 0 && plan < BillingPlan::kCount;
}

std::string CliText::planText(std::int32_t plan) {
    return std::to_string(plan) + " (" +
           (isPlan(plan) ? std::string(BillingPlan::label(plan)) : "unknown plan") + ")";
}

std::string CliText::directionName(std::int32_t flags) {
    return flags == CallRecord::kIncoming   ? std::string("incoming")
           : flags == CallRecord::kOutgoing ? std::string("outgoing")
                                            : "direction code " + std::to_string(flags);
}

std::size_t CliText::displayWidth(std::string_view text) {
    std::size_t width = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t at = 0; at < length;) {
        UChar32 c = 0;
        // U8_NEXT moves `at` past the bytes it reads, which is why the loop has no step of its
        // own, and sets c negative for an ill-formed sequence.
        U8_NEXT(bytes, at, length, c);
        if (c < 0) {
            ++width;
            continue;
        }
        const auto category = static_cast<UCharCategory>(u_charType(c));
        if (category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK ||
            category == U_FORMAT_CHAR) {
            continue;
        }
        const auto east = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
        width += east == U_EA_WIDE || east == U_EA_FULLWIDTH ? 2 : 1;
    }
    return width;
}

std::string CliText::padded(std::string text, std::size_t width) {
    const std::size_t columns = displayWidth(text);
    // Both values are unsigned, so without this test a text wider than the column would make the
    // subtraction wrap to a huge count. Two wide characters in a column of 9 get 5 blanks.
    if (columns < width) {
        text.append(width - columns, ' ');
    }
    return text;
}

}  // namespace tollmeter::cli
