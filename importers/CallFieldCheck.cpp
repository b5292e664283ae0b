/*
 * Checks and normalises single fields of a call, and words the messages about those that fail. The
 * checks for address, start and duration fill `reason` when they refuse a value, and leave it
 * untouched otherwise. They build their messages with shown() and utcText(), so a text of the
 * source is quoted and shortened before it gets into a reason. The functions keep no state and can
 * be called in any order.
 */
#include "importers/CallFieldCheck.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/MessageText.h"

namespace tollmeter::importers {

namespace {

// Counted in bytes of the source text before escaping, so 40 two-byte letters are cut to 20.
constexpr std::size_t kShownBytes = 40;

}  // namespace

bool CallFieldCheck::isUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    // U8_NEXT works with 32-bit indexes; a longer text is refused before the narrowed `length` is
    // used.
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) {
        return false;
    }
    for (std::int32_t i = 0; i < length;) {
        // ASCII needs no decoding.
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 c = 0;
        // The macro moves i past the sequence it read, so the loop always advances, and it gives a
        // negative c for an ill-formed one.
        U8_NEXT(bytes, i, length, c);
        if (c < 0) {
            return false;
        }
    }
    return true;
}

std::string_view CallFieldCheck::trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    // The second search cannot fail, since a character that is not blank was found above.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::optional<std::string> CallFieldCheck::address(std::string_view text, std::string& reason) {
    const std::string_view address = trimmed(text);
    // Measured after trimming, so surrounding blanks do not count towards the limit.
    if (address.size() > kMaxAddressBytes) {
        reason = "a number longer than the " + std::to_string(kMaxAddressBytes) +
                 " bytes the history keeps";
        return std::nullopt;
    }
    if (!isUtf8(address)) {
        reason = "number " + shown(address) + " is not UTF-8 text";
        return std::nullopt;
    }
    for (const char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        // Every byte of a multi-byte UTF-8 character is 0x80 or more, so this test on single bytes
        // cannot hit the inside of one.
        if (byte < 0x20 || byte == 0x7f) {
            reason = "number " + shown(address) + " holds a control character";
            return std::nullopt;
        }
    }
    return std::string(address);
}

bool CallFieldCheck::start(std::int64_t seconds, std::string& reason) {
    if (seconds < 0) {
        reason = "date " + utcText(seconds) + " is before 1970";
        return false;
    }
    if (seconds > kLatestStart) {
        reason = "date " + utcText(seconds) + " is after " + utcText(kLatestStart) +
                 ", the last the history keeps";
        return false;
    }
    return true;
}

bool CallFieldCheck::duration(std::int64_t seconds, std::string& reason) {
    if (seconds < 0) {
        reason = "negative length " + std::to_string(seconds);
        return false;
    }
    if (seconds > kLongestDuration) {
        reason = "length of " + std::to_string(seconds) + " seconds, longer than the history keeps";
        return false;
    }
    return true;
}

std::optional<std::int64_t> CallFieldCheck::decimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    // Summed as a negative number, which reaches INT64_MIN too.
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const int digit = c - '0';
        // Tells before multiplying whether the next step would pass INT64_MIN. With value
        // -922337203685477580, digit 8 is accepted and gives exactly INT64_MIN, while digit 9
        // makes the bound -922337203685477579 and is refused.
        if (value < (INT64_MIN + digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 - digit;
    }
    if (!negative) {
        // INT64_MIN has no positive counterpart in 64 bits, so 9223372036854775808 without a minus
        // sign does not fit.
        if (value == INT64_MIN) {
            return std::nullopt;
        }
        value = -value;
    }
    return value;
}

std::string CallFieldCheck::utcText(std::int64_t seconds) {
    // Only the years 1 to 9999 are shown as dates: the calendar's year
    // runs out at 32767 and would come back negative.
    constexpr std::int64_t kFirstShown = -62135596800;  // 0001-01-01 00:00:00
    constexpr std::int64_t kLastShown = 253402300799;   // 9999-12-31 23:59:59
    if (seconds > kLastShown || seconds < kFirstShown) {
        return "@" + std::to_string(seconds);
    }
    using namespace std::chrono;
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Division truncates towards zero, so a time before 1970 leaves a negative rest. For -1, day 0
    // and rest -1 become day -1 and rest 86399, which is 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    const year_month_day date{sys_days{std::chrono::days{days}}};
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d UTC",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(rest / 3600),
                  static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
    return text;
}

std::string CallFieldCheck::shown(std::string_view text) {
    std::size_t end = std::min(text.size(), kShownBytes);
    // A cut goes before the character it would split.
    while (end < text.size() && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    std::string quoted = MessageText::quote(text.substr(0, end));
    if (end < text.size()) {
        quoted.insert(quoted.size() - 1, "...");  // inside the closing quote
    }
    return quoted;
}

}  // namespace tollmeter::importers
