#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SqliteStatement.h"

namespace tollmeter::importers {

// Helpers of the readers of other programs' SQLite files (an iPhone
// backup's stores, GNOME Calls' records.db): whether the expected table and
// columns are there, texts read without holding a damaged value of any
// size, and SQLite's failures said plainly.
class SqliteSource {
public:
    // The columns of `table`, empty when there is no such table. False with
    // `error` set when the file cannot be read at all (not a database,
    // damaged, encrypted).
    static bool columns(sqlite3* db, std::string_view table, std::vector<std::string>& names,
                        std::string& error);
    // The same for the table a reader reads, which must then have each of
    // the `required` columns: false with `error` ("table call has no column
    // flags") when one of them is missing. No such table is still no error
    // here (`names` empty), for the reader to say what the file is not.
    static bool columns(sqlite3* db, std::string_view table,
                        std::initializer_list<std::string_view> required,
                        std::vector<std::string>& names, std::string& error);
    static bool has(const std::vector<std::string>& names, std::string_view column);

    // The expression that reads a text column for text(): its type and its
    // first kMaxTextBytes + 1 bytes (a blob) or characters (a text), so that
    // a value of 100 MB is never read whole.
    static std::string textColumns(std::string_view column);
    // The text of the two columns that textColumns() gave, starting at
    // `first`: nullopt for NULL; a blob's bytes as they are (checked as
    // UTF-8 later); a number as its decimal text.
    static std::optional<std::string> text(const SqliteStatement& row, int first);

    // SQLite's failure on `db` in plain words ("not an SQLite database",
    // "damaged (database disk image is malformed)").
    static std::string failure(sqlite3* db);

    // A numeric column as a real number; nullopt for NULL, a text or a blob.
    static std::optional<double> number(const SqliteStatement& row, int column);
};

}  // namespace tollmeter::importers
