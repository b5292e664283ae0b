#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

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

    // Appends one call as it is; returns its ROWID, or nullopt with `error` set.
    static std::optional<std::int64_t> append(const std::filesystem::path& path, const Call& call,
                                              std::string& error);

    struct Recorded {
        std::int64_t rowid = 0;
        std::int64_t id = 0;
    };
    // Appends one call with the history's next id (its own `id` is not
    // used), as the phone records a call that ends. The id is taken in the
    // inserting transaction, so that writers in other processes never give
    // out the same one.
    static std::optional<Recorded> record(const std::filesystem::path& path, Call call,
                                          std::string& error);

    // An `id` for the next call of the history open on `db`: one more than
    // the largest `id` of the history and than the largest ROWID it ever
    // gave (1 for a new history), or nullopt with `error` set. Unique only
    // when read in the write transaction that inserts the call.
    static std::optional<std::int64_t> nextCallId(sqlite3* db, std::string& error);
};

}  // namespace tollmeter
