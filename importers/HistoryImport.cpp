#include "importers/HistoryImport.h"

#include <algorithm>

#include "platform/CallHistoryStore.h"
#include "platform/SystemVersion.h"

namespace tollmeter::importers {

namespace {

constexpr const char* kNumberKeyFunction = "tollphone_number_key";

void numberKeyFunction(sqlite3_context* context, int, sqlite3_value** values) {
    const unsigned char* text = sqlite3_value_text(values[0]);
    if (text == nullptr) {
        sqlite3_result_null(context);
        return;
    }
    const std::string key = HistoryImport::numberKey(std::string_view(
        reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_value_bytes(values[0]))));
    sqlite3_result_text(context, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

// "3 calls", "2 FaceTime calls", "4 calls without an address": the word
// "call" of a kind takes the plural, else its last word.
std::string plural(std::size_t count, std::string_view noun) {
    std::string text(noun);
    if (count != 1) {
        std::size_t at = text.size();
        for (std::size_t i = text.find("call"); i != std::string::npos;
             i = text.find("call", i + 1)) {
            const std::size_t end = i + 4;
            if ((i == 0 || text[i - 1] == ' ') && (end == text.size() || text[end] == ' ')) {
                at = end;
                break;
            }
        }
        text.insert(at, "s");
    }
    return std::to_string(count) + " " + text;
}

}  // namespace

std::string HistoryImport::numberKey(std::string_view address) {
    const bool layout = std::all_of(address.begin(), address.end(), [](char c) {
        return (c >= '0' && c <= '9') ||
               std::string_view("+*# -().\\/").find(c) != std::string_view::npos;
    });
    if (!layout) {
        return std::string(address);
    }
    std::string key;
    key.reserve(address.size());
    for (const char c : address) {
        if ((c >= '0' && c <= '9') || c == '*' || c == '#' || (c == '+' && key.empty())) {
            key += c;
        }
    }
    return key;
}

bool HistoryImport::open(const std::filesystem::path& path, std::string_view version,
                         std::string& error,
                         std::optional<std::pair<std::int64_t, std::int64_t>> range) {
    m_version = std::string(version);
    if (!m_writer.open(path, error)) {
        return false;
    }
    std::optional<std::int64_t> next = m_writer.nextCallId(error);
    if (!next) {
        return false;
    }
    m_nextId = *next;
    return loadKnownCalls(range, error);
}

bool HistoryImport::loadKnownCalls(std::optional<std::pair<std::int64_t, std::int64_t>> range,
                                   std::string& error) {
    sqlite3* db = connection();
    auto failed = [&] {
        error = sqlite3_errmsg(db);
        return false;
    };
    if (sqlite3_create_function_v2(db, kNumberKeyFunction, 1,
                                   SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr,
                                   numberKeyFunction, nullptr, nullptr, nullptr) != SQLITE_OK) {
        return failed();
    }
    // The connection reads through a memory map (SqliteDatabase): the pages
    // of a history that an import makes big would stay mapped, and counted
    // as the tool's memory, until the end. An import reads a page at most a
    // few times.
    if (sqlite3_exec(db, "PRAGMA main.mmap_size = 0", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return failed();
    }
    // Ordered by start, which is also the order in which a history's calls
    // and most exports come, so that the table grows at its end.
    if (sqlite3_exec(db,
                     "PRAGMA temp.cache_size = -4096;"
                     "CREATE TEMP TABLE IF NOT EXISTS import_known (date INTEGER NOT NULL, "
                     "duration INTEGER NOT NULL, outgoing INTEGER NOT NULL, number TEXT NOT NULL, "
                     "PRIMARY KEY (date, duration, outgoing, number)) WITHOUT ROWID;"
                     "DELETE FROM temp.import_known;",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        return failed();
    }
    // The direction as the sync reads the raw flags of the version.
    const std::string outgoing =
        SystemVersion::leadingNumber(m_version) < 7.0f ? "flags = 5" : "flags <> 0";
    std::string load =
        "INSERT OR IGNORE INTO temp.import_known SELECT date, duration, " + outgoing + ", " +
        kNumberKeyFunction +
        "(address) FROM main.call WHERE address IS NOT NULL AND date IS NOT NULL AND "
        "duration IS NOT NULL";
    if (range) {
        load += " AND date BETWEEN " + std::to_string(range->first) + " AND " +
                std::to_string(range->second);
    }
    if (sqlite3_exec(db, load.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        return failed();
    }
    m_remember = SqliteStatement(
        db,
        "INSERT OR IGNORE INTO temp.import_known (date, duration, outgoing, number) "
        "VALUES (?, ?, ?, ?)");
    if (!m_remember.prepared()) {
        return failed();
    }
    return true;
}

bool HistoryImport::take(const ImportedCall& call) {
    if (!m_remember.prepared()) {
        m_writeError = "the call history is not open";
        return false;
    }
    if (call.faceTime && !keepsFaceTime()) {
        leftOut("FaceTime call");
        return true;
    }
    const std::string key = numberKey(call.address);
    m_remember.bindInt64(1, call.start);
    m_remember.bindInt64(2, call.duration);
    m_remember.bindInt64(3, call.outgoing ? 1 : 0);
    sqlite3_bind_text(m_remember.get(), 4, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (!m_remember.run()) {
        m_writeError = m_remember.errorMessage();
        return false;
    }
    if (sqlite3_changes(connection()) == 0) {
        ++m_summary.alreadyThere;
        return true;
    }
    CallHistoryStore::Call row;
    row.address = call.address;
    row.date = call.start;
    row.duration = call.duration;
    row.flags = CallHistoryStore::rawFlags(m_version, call.outgoing);
    row.id = m_nextId++;
    row.faceTime = call.faceTime;
    if (!m_writer.append(row, m_writeError)) {
        return false;
    }
    ++m_summary.added;
    return true;
}

void HistoryImport::unreadable(std::string place, std::string reason) {
    ++m_summary.unreadable;
    if (m_summary.firstProblems.size() < kProblemsKept) {
        m_summary.firstProblems.push_back({std::move(place), std::move(reason)});
    }
}

void HistoryImport::leftOut(std::string_view kind) {
    for (auto& [known, count] : m_summary.leftOut) {
        if (known == kind) {
            ++count;
            return;
        }
    }
    m_summary.leftOut.emplace_back(std::string(kind), 1);
}

bool HistoryImport::commit(std::string& error) {
    m_remember = SqliteStatement();
    if (!m_writer.commit(error)) {
        m_summary.added = 0;
        return false;
    }
    return true;
}

std::string HistoryImport::describe(const Summary& summary) {
    std::string text = "added " + plural(summary.added, "call") + ", skipped " +
                       std::to_string(summary.alreadyThere) +
                       " already in the history, could not read " +
                       std::to_string(summary.unreadable);
    for (std::size_t i = 0; i < summary.leftOut.size(); ++i) {
        text += i == 0 ? "; left out " : ", ";
        text += plural(summary.leftOut[i].second, summary.leftOut[i].first);
    }
    return text;
}

}  // namespace tollmeter::importers
