#include "tools/HistoryCommand.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <ostream>

#include "platform/IntegerText.h"
#include "platform/SqliteDatabase.h"
#include "platform/SqliteStatement.h"
#include "platform/TimeText.h"
#include "tools/Device.h"
#include "tools/OptionParser.h"

namespace tollmeter::tools {

namespace {

// Taking the smaller of the two lengths keeps the unsigned subtraction from wrapping: "42" in
// width 5 gets three spaces, and a text longer than the width comes back whole. Lengths are
// counted in bytes.
std::string padLeft(const std::string& text, size_t width) {
    return std::string(width - std::min(width, text.size()), ' ') + text;
}

std::string padRight(const std::string& text, size_t width) {
    return text + std::string(width - std::min(width, text.size()), ' ');
}

// The failure of a statement on the history, with SQLite's reason.
int statementFailure(std::ostream& err, const SqliteDatabase& db, const std::string& what) {
    return Command::fail(err, kExitFailure, "history: " + what + ": " + sqlite3_errmsg(db.get()));
}

int prune(const Device& device, std::int64_t keep, std::ostream& out, std::ostream& err) {
    SqliteDatabase db;
    if (!db.open(device.historyPath(), SqliteDatabase::Mode::ReadWriteCreate)) {
        return Command::fail(err, kExitFailure,
                             "history: cannot open " + device.historyPath().string());
    }
    SqliteStatement remove(db.get(),
                           "DELETE FROM call WHERE ROWID NOT IN "
                           "(SELECT ROWID FROM call ORDER BY ROWID DESC LIMIT ?)");
    if (!remove.prepared()) {
        return statementFailure(err, db, "cannot prune");
    }
    remove.bindInt64(1, keep);
    if (!remove.run()) {
        return statementFailure(err, db, "cannot prune");
    }
    const std::int64_t removed = sqlite3_changes(db.get());
    SqliteStatement count(db.get(), "SELECT COUNT(*) FROM call");
    std::int64_t kept = 0;
    if (!count.forEachRow([&] { kept = count.columnInt64(0); })) {
        return statementFailure(err, db, "pruned, but cannot count the calls kept");
    }
    out << "Removed " << removed << (removed == 1 ? " call" : " calls") << ", kept " << kept
        << (kept == 1 ? " call" : " calls") << '\n';
    return kExitOk;
}

// Whether the history has the FaceTime column; nullopt when its columns
// cannot be read.
std::optional<bool> hasFaceTimeColumn(const SqliteDatabase& db) {
    SqliteStatement info(db.get(), "PRAGMA table_info(call)");
    bool found = false;
    const bool read = info.forEachRow([&] {
        found = info.columnText(1) == "face_time_data";
        return !found;
    });
    return read ? std::optional<bool>(found) : std::nullopt;
}

int list(const Device& device, std::ostream& out, std::ostream& err) {
    SqliteDatabase db;
    if (!db.open(device.historyPath(), SqliteDatabase::Mode::Reading)) {
        return Command::fail(err, kExitFailure,
                             "history: cannot open " + device.historyPath().string());
    }
    const std::optional<bool> faceTime = hasFaceTimeColumn(db);
    if (!faceTime) {
        return statementFailure(err, db, "cannot read the call history");
    }
    const char* sql = *faceTime ? "SELECT ROWID, date, duration, flags, address, "
                                  "face_time_data IS NOT NULL FROM call ORDER BY ROWID"
                                : "SELECT ROWID, date, duration, flags, address, 0 FROM call "
                                  "ORDER BY ROWID";
    SqliteStatement rows(db.get(), sql);
    SqliteStatement widest(db.get(), "SELECT MAX(ROWID) FROM call");
    std::optional<std::int64_t> widestRow;
    const bool widestRead = widest.forEachRow([&] {
        if (widest.columnType(0) != SQLITE_NULL) {
            widestRow = widest.columnInt64(0);
        }
    });
    if (!rows.prepared() || !widestRead) {
        return statementFailure(err, db, "cannot read the call history");
    }
    if (!widestRow) {
        out << "(no calls)\n";
        return kExitOk;
    }
    const size_t rowidWidth = std::max<size_t>(5, std::to_string(*widestRow).size());
    constexpr size_t kDateWidth = 19;
    constexpr size_t kDirectionWidth = 19;  // "incoming (FaceTime)"
    constexpr size_t kDurationWidth = 8;
    out << padLeft("ROWID", rowidWidth) << "  " << padRight("DATE", kDateWidth) << "  "
        << padRight("DIRECTION", kDirectionWidth) << "  " << padLeft("DURATION", kDurationWidth)
        << "  ADDRESS\n";
    TimeText::Formatter formatter;
    const bool read = rows.forEachRow([&] {
        std::string direction = device.isOutgoing(rows.columnInt64(3)) ? "outgoing" : "incoming";
        if (rows.columnInt64(5) != 0) {
            direction += " (FaceTime)";
        }
        const std::string duration = rows.columnType(2) == SQLITE_NULL
                                         ? std::string("-")
                                         : TimeText::formatDuration(rows.columnInt64(2));
        bool nullAddress = false;
        const std::string_view address = rows.columnText(4, &nullAddress);
        out << padLeft(std::to_string(rows.columnInt64(0)), rowidWidth) << "  "
            << padRight(formatter.format(rows.columnInt64(1)), kDateWidth) << "  "
            << padRight(direction, kDirectionWidth) << "  " << padLeft(duration, kDurationWidth)
            << "  "
            << (nullAddress       ? "(none)"
                : address.empty() ? "(withheld)"
                                  : address)
            << '\n';
        return true;
    });
    if (!read) {
        return statementFailure(err, db, "cannot read the call history");
    }
    return kExitOk;
}

}  // namespace

std::string_view HistoryCommand::summary() const {
    return "list the system call history, or prune it to its newest calls";
}

std::string_view HistoryCommand::usage() const {
    return "history [--prune N]\n"
           "    Lists the system call history in ROWID order: ROWID, start in local time,\n"
           "    direction, duration, address.\n"
           "    --prune N   keep only the newest N calls (by ROWID), as the phone does\n";
}

int HistoryCommand::run(const std::vector<std::string>& args, std::ostream& out,
                        std::ostream& err) {
    OptionParser options;
    options.option("--prune");
    if (std::optional<int> done = parseOptions(options, args, out, err)) {
        return *done;
    }
    std::optional<std::int64_t> keep;
    if (std::optional<std::string> pruneText = options.value("--prune")) {
        keep = IntegerText::parse(*pruneText, 0, std::numeric_limits<std::int64_t>::max());
        if (!keep) {
            return failure(err, kExitUsage,
                           "bad count " + quote(*pruneText) + " for --prune (0 or more)");
        }
    }
    std::optional<Device> device = Device::open(name(), Device::Need::History, err);
    if (!device) {
        return kExitFailure;
    }
    return keep ? prune(*device, *keep, out, err) : list(*device, out, err);
}

}  // namespace tollmeter::tools
