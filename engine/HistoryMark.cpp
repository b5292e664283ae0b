/*
 * Keeps a copy of one history row, with its ROWID, in a table of the store, and tells later
 * whether the history still has that same row. read and rowAt both build their result through
 * rowOf, so a stored mark and a live row can be compared directly. write and clear run their
 * statements without opening a transaction, so a caller that needs all or nothing must hold one.
 */
#include "engine/HistoryMark.h"

#include "platform/SqliteStatement.h"

namespace tollmeter {

namespace {

// Columns from `first` on: address, date, duration, id.
HistoryMark::Row rowOf(const SqliteStatement& statement, std::int64_t rowid, int first) {
    HistoryMark::Row row;
    row.rowid = rowid;
    bool isNull = false;
    std::string_view address = statement.columnText(first, &isNull);
    // A NULL address stays an empty optional, distinct from an empty text, and write binds it as
    // NULL again.
    if (!isNull) {
        row.address.emplace(address);
    }
    row.date = statement.columnInt64(first + 1);
    row.duration = statement.columnInt64(first + 2);
    row.id = statement.columnInt64(first + 3);
    return row;
}

}  // namespace

std::optional<HistoryMark::Row> HistoryMark::read(sqlite3* store) {
    // A store from before the table refuses the statement: no mark.
    SqliteStatement select(
        store, "select history_rowid, address, date, duration, id from main.history_mark limit 1");
    std::optional<Row> mark;
    const bool read = select.forEachRow([&] {
        // A mark whose history_rowid is not an integer counts as no mark.
        if (select.columnType(0) == SQLITE_INTEGER) {
            mark = rowOf(select, select.columnInt64(0), 1);
        }
        return false;
    });
    return read ? mark : std::nullopt;
}

std::optional<HistoryMark::Row> HistoryMark::rowAt(sqlite3* history, std::string_view table,
                                                   std::int64_t rowid) {
    // SQL parameters cannot stand for a table name, so it is joined into the text: pass only names
    // fixed in the code. The ROWID is bound.
    SqliteStatement select(history, "select address, date, duration, id from " +
                                        std::string(table) + " where ROWID = ?");
    select.bindInt64(1, rowid);
    std::optional<Row> row;
    const bool read = select.forEachRow([&] {
        row = rowOf(select, rowid, 0);
        return false;
    });
    return read ? row : std::nullopt;
}

bool HistoryMark::heldBy(sqlite3* history, const Row& mark) {
    // A missing or unreadable row comes back as nullopt, which never equals a mark, so the answer
    // is false.
    return rowAt(history, "call", mark.rowid) == mark;
}

bool HistoryMark::write(sqlite3* store, const Row& row, SqliteFailure* failure) {
    // The table has to exist before the delete and insert below can be prepared.
    SqliteStatement create(store, kCreateSql);
    if (!create.run()) {
        SqliteFailure::report(failure, SqliteFailure::of(create));
        return false;
    }
    // Emptying the table first leaves the new row as the only one, which read relies on with its
    // "limit 1".
    SqliteStatement remove(store, "delete from main.history_mark");
    if (!remove.run()) {
        SqliteFailure::report(failure, SqliteFailure::of(remove));
        return false;
    }
    SqliteStatement insert(store,
                           "insert into main.history_mark (history_rowid, address, date, "
                           "duration, id) values (?,?,?,?,?)");
    insert.bindInt64(1, row.rowid);
    if (row.address) {
        insert.bindText(2, *row.address);
    } else {
        insert.bindNull(2);
    }
    insert.bindInt64(3, row.date);
    insert.bindInt64(4, row.duration);
    insert.bindInt64(5, row.id);
    if (!insert.run()) {
        SqliteFailure::report(failure, SqliteFailure::of(insert));
        return false;
    }
    return true;
}

bool HistoryMark::clear(sqlite3* store, SqliteFailure* failure) {
    // A delete from a missing table would fail, so the schema is asked first; no table means
    // nothing to clear, which is success.
    SqliteStatement exists(store,
                           "select 1 from main.sqlite_master where type = 'table' and name = "
                           "'history_mark'");
    bool found = false;
    if (!exists.forEachRow([&] {
            found = true;
            return false;
        })) {
        SqliteFailure::report(failure, SqliteFailure::of(exists));
        return false;
    }
    if (!found) {
        return true;
    }
    SqliteStatement remove(store, "delete from main.history_mark");
    if (!remove.run()) {
        SqliteFailure::report(failure, SqliteFailure::of(remove));
        return false;
    }
    return true;
}

}  // namespace tollmeter
