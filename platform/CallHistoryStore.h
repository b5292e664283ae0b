#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tollmeter {

// The phone's side of the system call history: where the operating system
// keeps it for a version, and how it creates it and records a call. The
// programs themselves only read it; the device tool and tests write it.
class CallHistoryStore {
public:
    struct Call {
        std::optional<std::string> address;  // nullopt stores NULL
        std::int64_t date = 0;
        std::optional<std::int64_t> duration = 0;  // nullopt stores NULL
        std::int64_t flags = 0;                    // raw value of the version
        std::int64_t id = -1;
        bool faceTime = false;  // 7.0 and later: face_time_data not NULL
    };

    // The history's device path for a version text (the path changes at 4.0).
    static std::string_view devicePathFor(std::string_view version);
    static std::filesystem::path pathFor(std::string_view version);

    // Raw flag values of a version for an incoming or outgoing call.
    static std::int64_t rawFlags(std::string_view version, bool outgoing);

    // Creates an empty history with the columns that version has. Returns
    // false with `error` set when it cannot.
    static bool create(const std::filesystem::path& path, std::string_view version,
                       std::string& error);

    // Appends one call; returns its ROWID, or nullopt with `error` set.
    static std::optional<std::int64_t> append(const std::filesystem::path& path, const Call& call,
                                              std::string& error);
};

}  // namespace tollmeter
