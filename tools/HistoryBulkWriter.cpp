#include "HistoryBulkWriter.h"

namespace tollmeter::tools {

bool HistoryBulkWriter::open(const std::filesystem::path& path, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "no call history at " + path.string();
        return false;
    }
    if (!m_db.open(path, SqliteDatabase::Mode::ReadWriteCreate)) {
        error = "cannot open " + path.string();
        return false;
    }
    {
        SqliteStatement info(m_db.get(), "PRAGMA table_info(call)");
        while (info.prepared() && info.step() == SQLITE_ROW) {
            if (info.columnText(1) == "face_time_data") {
                m_hasFaceTime = true;
            }
        }
    }
    if (!m_db.exec("BEGIN IMMEDIATE")) {
        error = sqlite3_errmsg(m_db.get());
        return false;
    }
    m_insert = SqliteStatement(
        m_db.get(), m_hasFaceTime ? "INSERT INTO call (address, date, duration, flags, id, "
                                    "face_time_data) VALUES (?, ?, ?, ?, ?, ?)"
                                  : "INSERT INTO call (address, date, duration, flags, id) "
                                    "VALUES (?, ?, ?, ?, ?)");
    if (!m_insert.prepared()) {
        error = sqlite3_errmsg(m_db.get());
        return false;
    }
    return true;
}

bool HistoryBulkWriter::append(const CallHistoryStore::Call& call, std::string& error) {
    sqlite3_stmt* insert = m_insert.get();
    if (call.address) {
        m_insert.bindText(1, *call.address);
    } else {
        sqlite3_bind_null(insert, 1);
    }
    m_insert.bindInt64(2, call.date);
    if (call.duration) {
        m_insert.bindInt64(3, *call.duration);
    } else {
        sqlite3_bind_null(insert, 3);
    }
    m_insert.bindInt64(4, call.flags);
    m_insert.bindInt64(5, call.id);
    if (m_hasFaceTime) {
        // The phone keeps an opaque blob; any non-NULL value marks FaceTime.
        static const unsigned char kFaceTimeData[] = {1};
        if (call.faceTime) {
            sqlite3_bind_blob(insert, 6, kFaceTimeData, sizeof kFaceTimeData, SQLITE_STATIC);
        } else {
            sqlite3_bind_null(insert, 6);
        }
    }
    const int done = m_insert.step();
    sqlite3_reset(insert);
    if (done != SQLITE_DONE) {
        error = sqlite3_errmsg(m_db.get());
        return false;
    }
    return true;
}

bool HistoryBulkWriter::commit(std::string& error) {
    m_insert = SqliteStatement();
    if (!m_db.exec("COMMIT")) {
        error = sqlite3_errmsg(m_db.get());
        return false;
    }
    m_db.close();
    return true;
}

}  // namespace tollmeter::tools
