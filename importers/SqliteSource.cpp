#include "importers/SqliteSource.h"

#include <algorithm>
#include <cctype>

#include "importers/CallFieldCheck.h"

namespace tollmeter::importers {

bool SqliteSource::columns(sqlite3* db, std::string_view table, std::vector<std::string>& names,
                           std::string& error) {
    names.clear();
    // The schema is read by the first statement: a file that is no
    // database fails here.
    SqliteStatement check(db, "SELECT count(*) FROM sqlite_master");
    if (!check.forEachRow([] { return false; })) {
        error = failure(db);
        return false;
    }
    SqliteStatement info(db, "SELECT name FROM pragma_table_info(?)");
    if (!info.prepared()) {
        error = failure(db);
        return false;
    }
    info.bindText(1, table);
    const bool read = info.forEachRow([&] {
        names.emplace_back(info.columnText(0));
        return true;
    });
    if (!read) {
        error = failure(db);
        return false;
    }
    return true;
}

bool SqliteSource::columns(sqlite3* db, std::string_view table,
                           std::initializer_list<std::string_view> required,
                           std::vector<std::string>& names, std::string& error) {
    if (!columns(db, table, names, error)) {
        return false;
    }
    for (const std::string_view column : required) {
        if (!names.empty() && !has(names, column)) {
            error = "table " + std::string(table) + " has no column " + std::string(column);
            return false;
        }
    }
    return true;
}

// Compares without regard to ASCII case, as SQLite does for column names. The sizes are compared
// first because std::equal reads as many characters of `column` as `name` has.
bool SqliteSource::has(const std::vector<std::string>& names, std::string_view column) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
        return name.size() == column.size() &&
               std::equal(name.begin(), name.end(), column.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) ==
                          std::tolower(static_cast<unsigned char>(b));
               });
    });
}

std::string SqliteSource::textColumns(std::string_view column) {
    // SQLite may read a double-quoted name that matches no column as a string literal, so check
    // that the column exists before using this.
    const std::string name = "\"" + std::string(column) + "\"";
    // The extra unit keeps an over-long value recognisable: after the cut it is still longer than
    // the limit.
    return "typeof(" + name + "), substr(" + name + ", 1, " +
           std::to_string(CallFieldCheck::kMaxAddressBytes + 1) + ")";
}

std::optional<std::string> SqliteSource::text(const SqliteStatement& row, int first) {
    // The value follows its typeof. substr() keeps NULL and blobs as they are and turns a number
    // into text, so numbers take the default branch.
    const int value = first + 1;
    switch (row.columnType(value)) {
        case SQLITE_NULL:
            return std::nullopt;
        case SQLITE_BLOB: {
            // The blob is fetched before its size, the order in which SQLite keeps the pointer
            // valid.
            const void* bytes = sqlite3_column_blob(row.get(), value);
            const int size = sqlite3_column_bytes(row.get(), value);
            return std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
        }
        default:
            return std::string(row.columnText(value));
    }
}

std::optional<double> SqliteSource::number(const SqliteStatement& row, int column) {
    const int type = row.columnType(column);
    // sqlite3_column_double() would convert other types, reading the text "12abc" as 12.0, so they
    // are turned away first.
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) {
        return std::nullopt;
    }
    return sqlite3_column_double(row.get(), column);
}

std::string SqliteSource::failure(sqlite3* db) {
    // The low byte is the primary code: the extended code 267 (SQLITE_CORRUPT_VTAB) becomes 11,
    // SQLITE_CORRUPT.
    switch (sqlite3_errcode(db) & 0xff) {
        case SQLITE_NOTADB:
            return "not an SQLite database";
        case SQLITE_CORRUPT:
            return std::string("damaged (") + sqlite3_errmsg(db) + ")";
        default:
            return sqlite3_errmsg(db);
    }
}

}  // namespace tollmeter::importers
