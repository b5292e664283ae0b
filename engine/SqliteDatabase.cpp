#include "SqliteDatabase.h"

#include "PrivateFile.h"

namespace tollmeter {

bool SqliteDatabase::open(const std::filesystem::path& path, Mode mode) {
    close();
    int flags = SQLITE_OPEN_READONLY;
    if (mode == Mode::ReadWriteCreate) {
        // URI names let a read-only database be attached to this one.
        flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI;
        // SQLite gives its journals the database file's mode.
        PrivateFile::createIfAbsent(path);
    }
    if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        close();
        return false;
    }
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // Every operation opens a fresh connection with a cold page cache:
    // reading through a memory map spares a system call per page.
    exec("PRAGMA mmap_size=1073741824");
    return true;
}

void SqliteDatabase::close() {
    if (m_db != nullptr) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

bool SqliteDatabase::exec(const char* sql) {
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace tollmeter
