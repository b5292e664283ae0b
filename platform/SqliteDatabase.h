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
        // Only an existing file, read through statements only. It is opened
        // for writing where the user may write it, so that SQLite can roll
        // back what a writer killed within a change left behind (a hot
        // journal), which a read-only connection cannot; a file or folder the
        // user may not write is opened read-only.
        Reading,
        // Never written, not even to roll back a dead writer's change: for
        // files of other programs (import sources).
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
    [[nodiscard]] bool open(const std::filesystem::path& path, Mode mode);
    // Closes the connection. A transaction that failed on a full disk or an
    // I/O error leaves its journal for the next connection to roll back:
    // that is done here at once, so the file is as it was before the
    // transaction (when nobody else holds it meanwhile).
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
    // Rolls back a hot journal of `path` through a connection of its own,
    // without waiting for a lock: a journal held by another writer is not
    // hot, and that writer finishes or undoes its change itself.
    static void rollBackHotJournal(const std::filesystem::path& path);

    sqlite3* m_db = nullptr;
    std::filesystem::path m_path;
    bool m_writable = false;
    std::string m_openError;
    std::chrono::steady_clock::time_point m_busySince;
};

}  // namespace tollmeter
