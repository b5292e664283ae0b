#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace tollmeter {

// Owns one prepared statement; finalised when it goes out of scope.
//
// Rows are read only through forEachRow, and a statement without rows runs
// through run(): both tell a statement that ran to its end (SQLITE_DONE) from
// one that failed on the way (a damaged page, an I/O error, a lock held past
// the busy timeout), so that a failed read can never pass for a shorter
// result. After a failure errorCode() and errorMessage() say why.
class SqliteStatement {
public:
    SqliteStatement() = default;
    // Prepares `sql` on `db`. When SQLite refuses it, prepared() is false and
    // errorCode() and errorMessage() give SQLite's reason.
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement() { sqlite3_finalize(m_stmt); }
    SqliteStatement(SqliteStatement&& other) noexcept;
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

    // Steps through the rows, calling onRow() for each with the statement
    // positioned on it (read it with the column functions). onRow may return
    // false to stop early. True when every row was read or onRow stopped;
    // false when the statement is not prepared or a step failed, in which
    // case the rows seen were not all of them and the caller's result is a
    // failure. The statement is reset afterwards, so it can run again.
    template <typename OnRow>
    [[nodiscard]] bool forEachRow(OnRow&& onRow) {
        if (m_stmt == nullptr) {
            return false;
        }
        int stepped = SQLITE_ROW;
        while ((stepped = sqlite3_step(m_stmt)) == SQLITE_ROW) {
            if constexpr (std::is_void_v<std::invoke_result_t<OnRow&>>) {
                onRow();
            } else if (!onRow()) {
                stepped = SQLITE_DONE;
                break;
            }
        }
        return finish(stepped);
    }

    // Runs a statement that returns no rows (an insert, a delete, an
    // attach) to its end; a row it returns anyway is ignored. True when it
    // completed. Resets the statement and clears its bindings afterwards.
    [[nodiscard]] bool run();

    std::int64_t columnInt64(int column) const { return sqlite3_column_int64(m_stmt, column); }
    double columnDouble(int column) const { return sqlite3_column_double(m_stmt, column); }
    int columnType(int column) const { return sqlite3_column_type(m_stmt, column); }
    // The column as text; a NULL column gives an empty view and isNull true.
    std::string_view columnText(int column, bool* isNull = nullptr) const;

    // SQLite's result code and message of the last failure (the preparation
    // or a step); SQLITE_OK and an empty text when there was none.
    int errorCode() const { return m_errorCode; }
    const std::string& errorMessage() const { return m_errorMessage; }

private:
    // Ends a run of steps: true for SQLITE_DONE, otherwise records the
    // failure. Resets the statement either way.
    bool finish(int stepped);

    sqlite3_stmt* m_stmt = nullptr;
    int m_errorCode = SQLITE_OK;
    std::string m_errorMessage;
};

}  // namespace tollmeter
