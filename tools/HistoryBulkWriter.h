#pragma once

#include <filesystem>
#include <string>

#include "CallHistoryStore.h"
#include "SqliteDatabase.h"
#include "SqliteStatement.h"

namespace tollmeter::tools {

// Appends many calls to an existing system call history in one transaction
// with one prepared statement, into the table that CallHistoryStore::create
// makes (face_time_data only where the table has it). Nothing is visible to
// readers before commit(); a writer destroyed without commit() adds nothing.
class HistoryBulkWriter {
public:
    // False with `error` set when the history is missing or cannot be
    // written.
    bool open(const std::filesystem::path& path, std::string& error);

    bool append(const CallHistoryStore::Call& call, std::string& error);

    bool commit(std::string& error);

    bool hasFaceTime() const { return m_hasFaceTime; }

private:
    SqliteDatabase m_db;
    SqliteStatement m_insert;
    bool m_hasFaceTime = false;
};

}  // namespace tollmeter::tools
