#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/SqliteFailure.h"

namespace tollmeter {

// How far the sync has read the system call history by the rows' arrival:
// the highest ROWID among the history rows a committed sync read, with the
// row it found there, kept in the call store's one-row table `history_mark`.
// A history row above it arrived after that sync, whatever its date.
//
// The row kept beside the ROWID tells whether the history is still the one
// that was read: a history file replaced by another (restored, new), or
// whose highest rows were pruned and their ROWIDs given out again, no longer
// holds that row there, and the whole history is then read once more.
//
// The table is written only inside the sync's own transaction, after its
// inserts, so that a sync rolled back or whose commit failed keeps the mark
// of the last sync that committed. All operations work on the caller's
// connections and transactions.
class HistoryMark {
public:
    // A history row as the sync reads it: the address as text (nullopt for
    // NULL), the other values as 64-bit integers (SQLite's conversion).
    struct Row {
        std::int64_t rowid = 0;
        std::optional<std::string> address;
        std::int64_t date = 0;
        std::int64_t duration = 0;
        std::int64_t id = 0;
        bool operator==(const Row&) const = default;
    };

    static constexpr const char* kCreateSql =
        "CREATE TABLE IF NOT EXISTS history_mark (history_rowid INTEGER NOT NULL, address TEXT, "
        "date INTEGER, duration INTEGER, id INTEGER)";

    // The store's mark; nullopt when it holds none (a store from before the
    // table, a cleared store, one whose syncs read no row yet) and when it
    // cannot be read: the sync then reads the whole history, which is never
    // wrong, only longer.
    [[nodiscard]] static std::optional<Row> read(sqlite3* store);

    // The row at `rowid` of the history table `table` ("call", or the
    // attached "hist.call"), read as the sync reads its rows; nullopt when
    // there is none or it cannot be read.
    [[nodiscard]] static std::optional<Row> rowAt(sqlite3* history, std::string_view table,
                                                  std::int64_t rowid);

    // True when the history still holds the row of `mark` at its ROWID.
    static bool heldBy(sqlite3* history, const Row& mark);

    // Replaces the store's mark with `row`, creating the table in a store
    // from before it. False with SQLite's reason in `failure` (may be null).
    [[nodiscard]] static bool write(sqlite3* store, const Row& row, SqliteFailure* failure);

    // Removes the store's mark; a store without the table has none. False
    // with SQLite's reason in `failure` (may be null).
    [[nodiscard]] static bool clear(sqlite3* store, SqliteFailure* failure);
};

}  // namespace tollmeter
