#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string_view>

namespace tollmeter {

// Owns one prepared statement; finalised when it goes out of scope.
class SqliteStatement {
public:
    SqliteStatement() = default;
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement() { sqlite3_finalize(m_stmt); }
    SqliteStatement(SqliteStatement&& other) noexcept : m_stmt(other.m_stmt) {
        other.m_stmt = nullptr;
    }
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool prepared() const { return m_stmt != nullptr; }
    sqlite3_stmt* get() const { return m_stmt; }

    void bindInt64(int index, std::int64_t value) { sqlite3_bind_int64(m_stmt, index, value); }
    void bindNull(int index) { sqlite3_bind_null(m_stmt, index); }
    void bindText(int index, std::string_view text) {
        sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return sqlite3_step(m_stmt); }
    void reset() {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }

    std::int64_t columnInt64(int column) const { return sqlite3_column_int64(m_stmt, column); }
    int columnType(int column) const { return sqlite3_column_type(m_stmt, column); }
    // The column as text; a NULL column gives an empty view and isNull true.
    std::string_view columnText(int column, bool* isNull = nullptr) const;

private:
    sqlite3_stmt* m_stmt = nullptr;
};

}  // namespace tollmeter
