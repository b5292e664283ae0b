#pragma once

#include <sqlite3.h>

#include <filesystem>

namespace tollmeter {

// Owns one database connection: an early return never leaks it, and closing
// it with an open transaction rolls the transaction back.
class SqliteDatabase {
public:
    enum class Mode { ReadWriteCreate, ReadOnly };

    SqliteDatabase() = default;
    ~SqliteDatabase() { close(); }
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Opens the database; false when it cannot be opened (the handle is
    // closed again). A file created by ReadWriteCreate is private (0600).
    bool open(const std::filesystem::path& path, Mode mode);
    void close();

    sqlite3* get() const { return m_db; }
    bool isOpen() const { return m_db != nullptr; }

    // Runs SQL text; true on success.
    bool exec(const char* sql);

    // How long a statement waits for the other program's lock before it
    // fails with SQLITE_BUSY.
    static constexpr int kBusyTimeoutMs = 5000;

private:
    sqlite3* m_db = nullptr;
};

}  // namespace tollmeter
