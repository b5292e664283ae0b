#pragma once

#include <sqlite3.h>

#include <string>
#include <utility>

#include "platform/SqliteStatement.h"

namespace tollmeter {

// Why an operation over an SQLite file did not read or write all it had to:
// SQLite's result code and message of the preparation or step that failed.
struct SqliteFailure {
    int code = SQLITE_ERROR;
    std::string message;

    static SqliteFailure of(const SqliteStatement& statement) {
        return {statement.errorCode(), statement.errorMessage()};
    }

    // Stores the failure where the caller asked for it (`out` may be null).
    static void report(SqliteFailure* out, SqliteFailure failure) {
        if (out != nullptr) {
            *out = std::move(failure);
        }
    }

    // A statement that SQLite refused because the store's schema lacks what
    // it names (no table `call`, a missing column): a store that an earlier
    // start created empty, whose counts find no calls. Every other refusal (a
    // lock held past the busy timeout, a damaged file, a file that is no
    // database) is a failure of the read.
    static bool isSchemaMissing(const SqliteStatement& statement) {
        return !statement.prepared() && (statement.errorCode() & 0xff) == SQLITE_ERROR;
    }
};

}  // namespace tollmeter
