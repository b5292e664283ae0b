#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/CallHistoryStore.h"
#include "platform/SqliteDatabase.h"
#include "platform/SqliteStatement.h"

namespace tollmeter {

// Appends many calls to an existing system call history in one transaction,
// into the table that CallHistoryStore::create makes (face_time_data only
// where the table has it). Rows go in through prepared statements of
// kBatchRows rows each, which spares the per-statement work (the history's
// AUTOINCREMENT bookkeeping above all) of one statement per row. Nothing is
// visible to readers before commit(); a writer destroyed without commit()
// adds nothing. Use from one thread.
class HistoryBulkWriter {
public:
    static constexpr size_t kBatchRows = 64;

    HistoryBulkWriter();
    ~HistoryBulkWriter();
    HistoryBulkWriter(const HistoryBulkWriter&) = delete;
    HistoryBulkWriter& operator=(const HistoryBulkWriter&) = delete;

    // False with `error` set when the history is missing or cannot be
    // written.
    bool open(const std::filesystem::path& path, std::string& error);

    bool append(const CallHistoryStore::Call& call, std::string& error);

    // Writes what is pending and commits.
    bool commit(std::string& error);

    bool hasFaceTime() const { return m_hasFaceTime; }

    // The writer's connection, inside its transaction until commit(): what
    // else is read or written through it is part of the same transaction.
    sqlite3* connection() const { return m_db.get(); }

    // An `id` for the next call, read in the writer's transaction (see
    // CallHistoryStore::nextCallId): the ids of the calls appended from it
    // on are the history's own. Nullopt with `error` set.
    std::optional<std::int64_t> nextCallId(std::string& error) const;

private:
    SqliteStatement prepareInsert(size_t rows);
    bool flush(std::string& error);

    SqliteDatabase m_db;
    SqliteStatement m_batchInsert;  // kBatchRows rows
    SqliteStatement m_rowInsert;    // one row, for the rest
    std::vector<CallHistoryStore::Call> m_pending;
    bool m_hasFaceTime = false;
};

}  // namespace tollmeter
