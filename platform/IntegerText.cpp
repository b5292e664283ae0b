#include "platform/IntegerText.h"

#include <charconv>

namespace tollmeter {

std::optional<std::int64_t> IntegerText::parse(std::string_view text, std::int64_t min,
                                               std::int64_t max) {
    if (text.empty() || (text[0] == '-' && min >= 0) || text[0] == '+') {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::uint64_t> IntegerText::parseUnsigned(std::string_view text) {
    if (text.empty() || text[0] == '-' || text[0] == '+') {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

}  // namespace tollmeter
