#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tollmeter {

// The contents of a compiled zone file of the system's time zone database
// (TZif, as zic writes it into /usr/share/zoneinfo): its transitions, the
// local time types they switch to, and the rule for the times after the last
// transition (the POSIX TZ text of the footer). Of a file of version 2 or
// later the 64-bit data is read, of a version 1 file the 32-bit data; leap
// second records are skipped (POSIX time has none).
class TzifFile {
public:
    struct Type {
        std::int32_t utcOffset = 0;  // seconds east of UTC
        bool isDst = false;
        std::string abbreviation;  // "CET", "+03"
    };
    struct Transition {
        std::int64_t at = 0;  // seconds since 1970, UTC
        std::size_t type = 0;
    };

    // Local time before the first transition is that of types[0].
    std::vector<Type> types;
    std::vector<Transition> transitions;  // ascending
    std::string footer;                   // empty when the file has none

    // The file at `path`; nullopt with `error` set for a file that cannot be
    // read, is not a zone file, or is damaged.
    [[nodiscard]] static std::optional<TzifFile> read(const std::filesystem::path& path,
                                                      std::string& error);
    [[nodiscard]] static std::optional<TzifFile> parse(std::string_view bytes, std::string& error);
};

}  // namespace tollmeter
