#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "importers/CallSink.h"
#include "platform/HistoryBulkWriter.h"
#include "platform/SqliteStatement.h"

namespace tollmeter::importers {

// Writes the calls of one import into the device's system call history, as
// the phone records them: the raw flags of the device's version, the next
// free ids, face_time_data for FaceTime calls where the history has it.
// A call that the history already holds (the same number, start, length and
// direction, numbers compared by their digits and dialling signs when they
// are phone numbers) is skipped and counted, and so is a second copy within
// the same import. Everything goes into one transaction: nothing is visible
// to readers before commit(), and an import that is destroyed without
// commit() (a reader that failed halfway) leaves the history as it was.
//
// Memory does not grow with the size of an import: the calls already seen
// are kept in a temporary table of the connection (on disk), not in memory.
// Use from one thread.
class HistoryImport : public CallSink {
public:
    static constexpr std::size_t kProblemsKept = 5;

    struct Problem {
        std::string place;
        std::string reason;
    };
    struct Summary {
        std::size_t added = 0;
        std::size_t alreadyThere = 0;
        std::size_t unreadable = 0;
        std::vector<Problem> firstProblems;  // the first kProblemsKept
        // Each kind of record left out, with its count, in the order first met.
        std::vector<std::pair<std::string, std::size_t>> leftOut;
    };

    HistoryImport() = default;
    HistoryImport(const HistoryImport&) = delete;
    HistoryImport& operator=(const HistoryImport&) = delete;

    // Opens the history at `path` of a device of `version` and starts the
    // transaction. False with `error` set when the history is missing or
    // cannot be written. An importer that knows beforehand between which
    // starts its calls lie gives them as `from` and `to`: only the calls of
    // the history in that range are then looked at for duplicates (a few
    // new calls into a big history).
    bool open(const std::filesystem::path& path, std::string_view version, std::string& error,
              std::optional<std::pair<std::int64_t, std::int64_t>> range = std::nullopt);

    bool take(const ImportedCall& call) override;
    void unreadable(std::string place, std::string reason) override;
    void leftOut(std::string_view kind) override;

    // Writes what is pending and commits. False with `error` set when it
    // cannot; then nothing was added.
    bool commit(std::string& error);

    const Summary& summary() const { return m_summary; }
    // Why take() returned false.
    const std::string& writeError() const { return m_writeError; }
    // The connection of the transaction, for what belongs in it too.
    sqlite3* connection() const { return m_writer.connection(); }
    // Whether the device's history keeps FaceTime calls (from 7.0 on).
    bool keepsFaceTime() const { return m_writer.hasFaceTime(); }

    // "added 3 calls, skipped 1 already in the history, could not read 2",
    // followed by "; left out 4 blocked calls" when any were.
    static std::string describe(const Summary& summary);

    // What compares two addresses: a phone number by its digits, '*', '#'
    // and a leading '+', without the blanks, dashes, dots, slashes and
    // brackets that lay it out; any other text (a SIP address) as it is.
    static std::string numberKey(std::string_view address);

private:
    bool loadKnownCalls(std::optional<std::pair<std::int64_t, std::int64_t>> range,
                        std::string& error);

    HistoryBulkWriter m_writer;
    SqliteStatement m_remember;  // into the temporary table of calls seen
    std::string m_version;
    std::int64_t m_nextId = 1;
    Summary m_summary;
    std::string m_writeError;
};

}  // namespace tollmeter::importers
