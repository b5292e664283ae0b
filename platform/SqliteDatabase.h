#pragma once

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace tollmeter {

// Owns one database connection: an early return never leaks it, and closing
// it with an open transaction rolls the transaction back. Every SQLite file
// of the system (call store, call history, address book) is opened through
// it. A connection is used by one thread at a time.
class SqliteDatabase {
public:
    enum class Mode {
        ReadWriteCreate,  // created (private, 0600) when it does not exist
        ReadWrite,        // only an existing file
        ReadOnly,
    };

    SqliteDatabase() = default;
    ~SqliteDatabase() { close(); }
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Opens the database; false when it cannot be opened (the handle is
    // closed again and errorMessage() says why, naming a folder or file this
    // process may not use). The user's own files (OwnFile: the call store)
    // are opened only when they are the user's and no link; run as root on
    // another user's store, a writing mode opens it read-only.
    bool open(const std::filesystem::path& path, Mode mode);
    void close();

    sqlite3* get() const { return m_db; }
    bool isOpen() const { return m_db != nullptr; }

    // Runs SQL text; true on success.
    bool exec(const char* sql);

    // SQLite's message for the last failure on this connection, or why it
    // could not be opened.
    std::string errorMessage() const;

    // How long a statement (its preparation too, which may have to read the
    // schema) waits for another program's lock before it fails with
    // SQLITE_BUSY, and how often it tries again meanwhile.
    static constexpr int kBusyTimeoutMs = 5000;
    static constexpr int kBusyRetryMs = 1;

private:
    static int waitForLock(void* database, int attempt);

    sqlite3* m_db = nullptr;
    std::string m_openError;
    std::chrono::steady_clock::time_point m_busySince;
};

}  // namespace tollmeter
