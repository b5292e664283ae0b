#pragma once

#include <filesystem>
#include <string>

namespace tollmeter {

// The layout of the call store: table `call` with its five columns, and an
// index on `date` that keeps a count over one billing cycle in proportion to
// the calls of the cycle. The index also holds the other columns the counts
// read, so that a count never goes from the index to the table row by row.
class CallStoreSchema {
public:
    static constexpr const char* kCreateSql =
        "CREATE TABLE IF NOT EXISTS call (address TEXT, date INTEGER, duration INTEGER, "
        "flags INTEGER, id INTEGER);"
        "CREATE INDEX IF NOT EXISTS call_date ON call (date, flags, duration, address);";

    // Creates an empty call store at `path` (the seed of the bundle), with
    // the sync's empty history mark (HistoryMark). False
    // with `error` set when it cannot.
    [[nodiscard]] static bool createStore(const std::filesystem::path& path, std::string& error);
};

}  // namespace tollmeter
