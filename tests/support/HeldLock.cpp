/*
 * Locks the database by leaving a BEGIN EXCLUSIVE transaction open on a private connection.
 * Nothing is written, so release() just rolls back.
 */
#include "tests/support/HeldLock.h"

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace tollmeter::test {

HeldLock::HeldLock(const std::filesystem::path& db) {
    if (sqlite3_open_v2(db.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle; its message must be copied before the close
        // frees it.
        const std::string message = m_db != nullptr ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        throw std::runtime_error("cannot lock " + db.string() + ": " + message);
    }
}

HeldLock::~HeldLock() {
    release();
}

void HeldLock::release() {
    if (m_db != nullptr) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
        // Makes a second release(), such as the destructor's, do nothing.
        m_db = nullptr;
    }
}

}  // namespace tollmeter::test
