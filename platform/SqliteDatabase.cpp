#include "platform/SqliteDatabase.h"

#include <system_error>

#include "platform/OwnFile.h"
#include "platform/PrivateFile.h"

namespace tollmeter {

bool SqliteDatabase::open(const std::filesystem::path& path, Mode mode) {
    close();
    m_openError.clear();
    // One thread per connection: SQLite need not lock the connection itself.
    int flags = SQLITE_OPEN_NOMUTEX;
    const bool kept = OwnFile::isKept(path);
    // A reader may roll back a hot journal: a file it may not change is read
    // read-only.
    OwnFile::Use use = mode == Mode::ReadOnly ? OwnFile::Use::Read : OwnFile::Use::Write;
    std::string writeRefusal;
    if (kept) {
        m_openError = OwnFile::refusal(path, use);
        if (!m_openError.empty() && use == OwnFile::Use::Write &&
            OwnFile::refusal(path, OwnFile::Use::Read).empty()) {
            // Root on another user's device: it reads the file as it is, and
            // every write fails.
            writeRefusal = std::move(m_openError);
            m_openError.clear();
            use = OwnFile::Use::Read;
            mode = Mode::ReadOnly;
        }
        if (!m_openError.empty()) {
            return false;
        }
        // A link in its place (also a dangling one, whose target SQLite
        // would create) is refused.
        flags |= SQLITE_OPEN_NOFOLLOW;
    }
    switch (mode) {
        case Mode::ReadWriteCreate:
            // URI names let a read-only database be attached to this one.
            flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI;
            // SQLite gives its journals the database file's mode.
            PrivateFile::createIfAbsent(path);
            break;
        case Mode::ReadWrite:
        case Mode::Reading:
            // SQLite opens a file it may not write read-only instead.
            flags |= SQLITE_OPEN_READWRITE;
            break;
        case Mode::ReadOnly:
            flags |= SQLITE_OPEN_READONLY;
            break;
    }
    if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        m_openError = m_db != nullptr ? sqlite3_errmsg(m_db) : "out of memory";
        if (!writeRefusal.empty()) {
            m_openError = std::move(writeRefusal);
        } else if (std::string problem = OwnFile::accessProblem(
                       path, mode == Mode::ReadWriteCreate || mode == Mode::ReadWrite);
                   !problem.empty()) {
            m_openError = std::move(problem);
        } else if (kept) {
            if (std::string refusal = OwnFile::refusal(path, use); !refusal.empty()) {
                m_openError = std::move(refusal);
            }
        }
        close();
        return false;
    }
    // Another file may have been put in its place between the check and the open.
    if (kept) {
        m_openError = OwnFile::refusal(path, use);
        if (!m_openError.empty()) {
            close();
            return false;
        }
    }
    m_path = path;
    // A reader's first read rolls back a hot journal itself.
    m_writable = (mode == Mode::ReadWriteCreate || mode == Mode::ReadWrite) &&
                 sqlite3_db_readonly(m_db, "main") == 0;
    sqlite3_busy_handler(m_db, &SqliteDatabase::waitForLock, this);
    // Every operation opens a fresh connection with a cold page cache:
    // reading through a memory map spares a system call per page.
    exec("PRAGMA mmap_size=1073741824");
    // The first read of the file still rolls back a hot journal: that is
    // the pager's work, not a statement's.
    if (mode == Mode::Reading && !exec("PRAGMA query_only=1")) {
        m_openError = sqlite3_errmsg(m_db);
        close();
        return false;
    }
    return true;
}

void SqliteDatabase::close() {
    if (m_db == nullptr) {
        return;
    }
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    if (m_writable) {
        m_writable = false;
        std::filesystem::path journal = m_path;
        journal += "-journal";
        std::error_code ec;
        if (std::filesystem::file_size(journal, ec) > 0 && !ec) {
            rollBackHotJournal(m_path);
        }
    }
}

void SqliteDatabase::rollBackHotJournal(const std::filesystem::path& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) ==
        SQLITE_OK) {
        // Any read takes the shared lock, which rolls a hot journal back.
        sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(db);
}

bool SqliteDatabase::exec(const char* sql) {
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// SQLite's own busy timeout tries again after longer and longer sleeps, up to
// 100 ms: a writer that lets go of its lock only for moments (the phone
// recording calls one after another, the other program's syncs) keeps such a
// reader out for the whole timeout. Trying every millisecond finds those
// moments; the timeout is counted by the clock from the first refusal.
int SqliteDatabase::waitForLock(void* database, int attempt) {
    auto* self = static_cast<SqliteDatabase*>(database);
    const auto now = std::chrono::steady_clock::now();
    if (attempt == 0) {
        self->m_busySince = now;
    } else if (now - self->m_busySince >= std::chrono::milliseconds(kBusyTimeoutMs)) {
        return 0;
    }
    sqlite3_sleep(kBusyRetryMs);
    return 1;
}

std::string SqliteDatabase::errorMessage() const {
    return m_db != nullptr ? std::string(sqlite3_errmsg(m_db)) : m_openError;
}

}  // namespace tollmeter
