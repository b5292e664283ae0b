#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tollmeter {

// Whole numbers as a user types them on a command line: decimal digits, no
// blanks, no '+'.
class IntegerText {
public:
    // A decimal integer, with a '-' only when `min` is negative, within
    // [min, max]; nullopt otherwise.
    static std::optional<std::int64_t> parse(std::string_view text, std::int64_t min,
                                             std::int64_t max);

    // A decimal integer without a sign that fits 64 bits; nullopt otherwise.
    static std::optional<std::uint64_t> parseUnsigned(std::string_view text);
};

}  // namespace tollmeter
