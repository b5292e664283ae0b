/*
 * Breaks one page of an SQLite file so that tests can watch a read fail halfway. The page is found
 * through SQLite itself: a read-only connection asks the dbstat table for the leaf pages of a
 * table or index, then for the page size, and is closed before the file is overwritten as plain
 * bytes. Failures on the way are thrown as std::runtime_error.
 */
#include "tests/support/StoreDamage.h"

#include <sqlite3.h>

#include <fstream>
#include <stdexcept>
#include <vector>

namespace tollmeter::test {

namespace {

// One value of a query over `db`; throws when there is none.
std::int64_t queryValue(sqlite3* db, const std::string& sql, const std::string& bound) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
    sqlite3_bind_text(stmt, 1, bound.c_str(), -1, SQLITE_TRANSIENT);
    const int stepped = sqlite3_step(stmt);
    const std::int64_t value = sqlite3_column_int64(stmt, 0);
    // sqlite3_column_int64 turns NULL into 0, so the type has to be looked at too, and before the
    // finalize that ends the row.
    const bool null = sqlite3_column_type(stmt, 0) == SQLITE_NULL;
    sqlite3_finalize(stmt);
    if (stepped != SQLITE_ROW || null) {
        throw std::runtime_error("no value for " + sql);
    }
    return value;
}

}  // namespace

int StoreDamage::zeroMiddleLeafPage(const std::filesystem::path& db, const std::string& object) {
    sqlite3* connection = nullptr;
    if (sqlite3_open_v2(db.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(connection);
        throw std::runtime_error("cannot open " + db.string());
    }
    std::int64_t page = 0;
    std::int64_t pageSize = 0;
    try {
        const std::int64_t leaves = queryValue(
            connection, "select count(*) from dbstat where name = ? and pagetype = 'leaf'", object);
        // Three leaves are the least that leave one on each side: 3 / 2 = 1 skips the first and
        // takes the second.
        if (leaves < 3) {
            throw std::runtime_error(object +
                                     " has too few leaf pages to damage one between others");
        }
        page =
            queryValue(connection,
                       "select pageno from dbstat where name = ?1 and pagetype = 'leaf' order by "
                       "path limit 1 offset " +
                           std::to_string(leaves / 2),
                       object);
        // The condition ?1 = ?1 is there to give queryValue a parameter to bind; the page size
        // does not depend on the object.
        pageSize =
            queryValue(connection, "select page_size from pragma_page_size where ?1 = ?1", object);
    } catch (...) {
        sqlite3_close(connection);
        throw;
    }
    sqlite3_close(connection);

    std::fstream file(db, std::ios::in | std::ios::out | std::ios::binary);
    // SQLite numbers pages from 1: page 5 of 4096 bytes begins at 4 * 4096 = 16384.
    file.seekp((page - 1) * pageSize);
    const std::vector<char> zeros(static_cast<std::size_t>(pageSize), 0);
    file.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    file.flush();
    if (!file) {
        throw std::runtime_error("cannot write " + db.string());
    }
    return static_cast<int>(page);
}

}  // namespace tollmeter::test
