/*
 * Wraps a prepared statement that can be moved but not copied. A null connection or failed
 * preparation leaves m_stmt null, which prepared() reports.
 */
#include "SqliteStatement.h"

namespace tollmeter {

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) {
    if (db != nullptr && sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_stmt,
                                            nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_stmt = other.m_stmt;
        other.m_stmt = nullptr;
    }
    return *this;
}

std::string_view SqliteStatement::columnText(int column, bool* isNull) const {
    const unsigned char* text = sqlite3_column_text(m_stmt, column);
    if (isNull != nullptr) {
        *isNull = text == nullptr;
    }
    if (text == nullptr) {
        return {};
    }
    // The length is asked for after the text, so it counts the converted UTF-8 bytes. The view
    // lasts only until the next step, reset or finalise.
    return {reinterpret_cast<const char*>(text),
            static_cast<size_t>(sqlite3_column_bytes(m_stmt, column))};
}

}  // namespace tollmeter
