#pragma once

#include <cstdint>
#include <string>

namespace tollmeter {

// A length of time as the programs show it: whole minutes and the seconds
// over them. The screens put the parts into their translated words; the
// command-line tool prints the compact form.
class DurationText {
public:
    struct Parts {
        std::int64_t minutes = 0;  // the length / 60, cut toward zero
        std::int64_t seconds = 0;  // the rest, with the length's sign
    };

    static Parts split(std::int64_t length);

    // "762m 30s" with both parts positive; "30s" (also "-5s") when the
    // seconds are not zero otherwise; "762m" (also "0m") without seconds.
    static std::string compact(std::int64_t length);
};

}  // namespace tollmeter
