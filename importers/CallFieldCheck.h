#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tollmeter::importers {

// The rules every source's calls meet before they reach the history, and
// the texts of the messages about them. A reason is a few words that follow
// the place of the record ("line 12: negative length -5").
class CallFieldCheck {
public:
    // The longest address kept: a number, or a SIP address of a VoIP call.
    static constexpr std::size_t kMaxAddressBytes = 256;
    // The history keeps starts and lengths as 32-bit seconds: no start
    // before 1970-01-01 00:00 UTC or after 2038-01-19 03:14:07 UTC.
    static constexpr std::int64_t kLatestStart = 2147483647;
    static constexpr std::int64_t kLongestDuration = 2147483647;

    // The address without surrounding blanks, or nullopt with `reason` set:
    // text that is not UTF-8, holds a control character or is longer than
    // kMaxAddressBytes. An empty address is a withheld number.
    static std::optional<std::string> address(std::string_view text, std::string& reason);

    static bool start(std::int64_t seconds, std::string& reason);
    static bool duration(std::int64_t seconds, std::string& reason);

    // A decimal integer: an optional sign and digits, nothing else; nullopt
    // also when it does not fit 64 bits.
    static std::optional<std::int64_t> decimal(std::string_view text);

    static bool isUtf8(std::string_view text);
    // The text without leading and trailing blanks (spaces and tabs).
    static std::string_view trimmed(std::string_view text);

    // "2026-03-05 14:05:09 UTC", for messages; "@SECONDS" (since 1970)
    // outside the years 1 to 9999.
    static std::string utcText(std::int64_t seconds);
    // A text of the source in single quotes for a message: control
    // characters escaped, and cut after 40 characters, so that a damaged
    // record of any size gives one short line.
    static std::string shown(std::string_view text);
};

}  // namespace tollmeter::importers
