/*
 * Prepares one SQL statement, runs it and reads text from its rows. A failed preparation leaves
 * the handle null, which run() checks before stepping. run() and the header's forEachRow both end
 * in finish(), which records a failed step and resets the statement.
 */
#include "platform/SqliteStatement.h"

#include <utility>

namespace tollmeter {

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) {
    if (db == nullptr) {
        m_errorCode = SQLITE_MISUSE;
        m_errorMessage = "no database";
        return;
    }
    // The length is passed because a string_view need not end in a zero byte; only the first
    // statement in `sql` is compiled.
    const int prepared =
        sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_stmt, nullptr);
    if (prepared != SQLITE_OK) {
        m_errorCode = prepared;
        m_errorMessage = sqlite3_errmsg(db);
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

// The source keeps a null handle, so its destructor finalises nothing.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : m_stmt(std::exchange(other.m_stmt, nullptr)),
      m_errorCode(other.m_errorCode),
      m_errorMessage(std::move(other.m_errorMessage)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_errorCode = other.m_errorCode;
        m_errorMessage = std::move(other.m_errorMessage);
    }
    return *this;
}

bool SqliteStatement::run() {
    if (m_stmt == nullptr) {
        return false;
    }
    int stepped = SQLITE_ROW;
    while ((stepped = sqlite3_step(m_stmt)) == SQLITE_ROW) {
    }
    const bool done = finish(stepped);
    // forEachRow keeps its bindings; after run() they must be bound again, even when it failed.
    sqlite3_clear_bindings(m_stmt);
    return done;
}

bool SqliteStatement::finish(int stepped) {
    // Success leaves an earlier failure's code and message in place.
    if (stepped == SQLITE_DONE) {
        sqlite3_reset(m_stmt);
        return true;
    }
    // With sqlite3_prepare_v2 the step's own result is the specific code;
    // the message is taken before reset() could replace it.
    m_errorCode = stepped;
    m_errorMessage = sqlite3_errmsg(sqlite3_db_handle(m_stmt));
    sqlite3_reset(m_stmt);
    return false;
}

std::string_view SqliteStatement::columnText(int column, bool* isNull) const {
    const unsigned char* text = sqlite3_column_text(m_stmt, column);
    if (isNull != nullptr) {
        *isNull = text == nullptr;
    }
    if (text == nullptr) {
        return {};
    }
    // The length is read after the text, which may first be converted to UTF-8. The view points
    // into SQLite's memory and dies with the next step or reset, so callers copy what they keep.
    return {reinterpret_cast<const char*>(text),
            static_cast<size_t>(sqlite3_column_bytes(m_stmt, column))};
}

}  // namespace tollmeter
