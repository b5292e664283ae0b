#include "tests/importers/ImportTestSupport.h"

#include <sqlite3.h>

#include <stdexcept>

namespace tollmeter::test {

// Opens the database read-only, so looking at the history cannot create or change it.
std::vector<std::string> historyRows(const TestDevice& device) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(device.historyPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, so it has to be closed
        // before the throw.
        sqlite3_close(db);
        throw std::runtime_error("cannot open the history");
    }
    sqlite3_stmt* stmt = nullptr;
    // Preparing the statement is the whole test: it fails when the table lacks the column. The
    // statement is never stepped, and finalizing a null statement does nothing.
    const bool faceTime = sqlite3_prepare_v2(db, "SELECT face_time_data FROM call LIMIT 0", -1,
                                             &stmt, nullptr) == SQLITE_OK;
    sqlite3_finalize(stmt);
    // Without the column a constant 0 takes its place, so there are five result columns either way
    // and index 4 below stays valid.
    const std::string sql = std::string("SELECT address, date, duration, flags, ") +
                            (faceTime ? "face_time_data IS NOT NULL" : "0") +
                            " FROM call ORDER BY ROWID";
    // When the query cannot be prepared, the result is an empty list, the same as for an empty
    // history.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // An SQL NULL comes back as a null pointer, which must not reach the std::string
            // constructor.
            const unsigned char* address = sqlite3_column_text(stmt, 0);
            rows.push_back(std::string(address ? reinterpret_cast<const char*>(address) : "NULL") +
                           "|" + std::to_string(sqlite3_column_int64(stmt, 1)) + "|" +
                           std::to_string(sqlite3_column_int64(stmt, 2)) + "|" +
                           std::to_string(sqlite3_column_int64(stmt, 3)) + "|" +
                           std::to_string(sqlite3_column_int64(stmt, 4)));
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

std::string historyRow(const std::string& address, std::int64_t date, std::int64_t duration,
                       bool outgoing, const std::string& version, bool faceTime) {
    // Field order and separators mirror historyRows(): address "555", date 100 and duration 60
    // give "555|100|60|", then the raw flags, then "|0" for an ordinary call.
    return address + "|" + std::to_string(date) + "|" + std::to_string(duration) + "|" +
           std::to_string(CallHistoryStore::rawFlags(version, outgoing)) + "|" +
           (faceTime ? "1" : "0");
}

// An empty file and an unreadable one both give "", so a comparison of two results does not show
// that either file exists.
std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

std::filesystem::path writeInput(const TestDevice& device, const std::string& name,
                                 const std::string& contents) {
    const std::filesystem::path folder = device.root() / "inputs";
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / name;
    // Truncating lets a test write the same name twice: the second contents replace the first.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
    return path;
}

std::vector<std::string> linesWith(const std::string& text, std::string_view fragment) {
    std::vector<std::string> found;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find(fragment) != std::string::npos) {
            found.push_back(line);
        }
    }
    return found;
}

bool onlyToolLines(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.starts_with("tollphone: ")) {
            return false;
        }
    }
    // Text without any line, "" included, also ends here, so a caller who expects a message must
    // check for one separately.
    return true;
}

}  // namespace tollmeter::test
