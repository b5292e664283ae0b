#include "platform/HistoryBulkWriter.h"

namespace tollmeter {

namespace {

// Whether the table has the column; nullopt when its columns cannot be read.
std::optional<bool> hasColumn(sqlite3* db, std::string_view table, std::string_view column) {
    SqliteStatement info(db, "PRAGMA table_info(" + std::string(table) + ")");
    bool found = false;
    const bool read = info.forEachRow([&] {
        found = info.columnText(1) == column;
        return !found;
    });
    return read ? std::optional<bool>(found) : std::nullopt;
}

}  // namespace

HistoryBulkWriter::HistoryBulkWriter() = default;

// Statements go before the connection.
HistoryBulkWriter::~HistoryBulkWriter() {
    m_batchInsert = SqliteStatement();
    m_rowInsert = SqliteStatement();
    m_db.close();
}

bool HistoryBulkWriter::open(const std::filesystem::path& path, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "no call history at " + path.string();
        return false;
    }
    if (!m_db.open(path, SqliteDatabase::Mode::ReadWrite)) {
        error = m_db.errorMessage();
        return false;
    }
    const std::optional<bool> faceTime = hasColumn(m_db.get(), "call", "face_time_data");
    if (!faceTime) {
        error = m_db.errorMessage();
        return false;
    }
    m_hasFaceTime = *faceTime;
    if (!m_db.exec("BEGIN IMMEDIATE")) {
        error = m_db.errorMessage();
        return false;
    }
    m_batchInsert = prepareInsert(kBatchRows);
    m_rowInsert = prepareInsert(1);
    if (!m_batchInsert.prepared() || !m_rowInsert.prepared()) {
        error = m_db.errorMessage();
        return false;
    }
    m_pending.reserve(kBatchRows);
    return true;
}

SqliteStatement HistoryBulkWriter::prepareInsert(size_t rows) {
    std::string sql = m_hasFaceTime
                          ? "INSERT INTO call (address, date, duration, flags, id, face_time_data) "
                            "VALUES "
                          : "INSERT INTO call (address, date, duration, flags, id) VALUES ";
    for (size_t i = 0; i < rows; ++i) {
        sql += i == 0 ? "" : ",";
        sql += m_hasFaceTime ? "(?,?,?,?,?,?)" : "(?,?,?,?,?)";
    }
    return SqliteStatement(m_db.get(), sql);
}

bool HistoryBulkWriter::append(const CallHistoryStore::Call& call, std::string& error) {
    if (!m_db.isOpen()) {
        error = "the call history is not open";
        return false;
    }
    m_pending.push_back(call);
    return m_pending.size() < kBatchRows || flush(error);
}

bool HistoryBulkWriter::flush(std::string& error) {
    // The phone keeps an opaque blob; any non-NULL value marks FaceTime.
    static const unsigned char kFaceTimeData[] = {1};
    const int columns = m_hasFaceTime ? 6 : 5;
    auto bind = [&](sqlite3_stmt* insert, int first, const CallHistoryStore::Call& call) {
        if (call.address) {
            sqlite3_bind_text(insert, first, call.address->data(),
                              static_cast<int>(call.address->size()), SQLITE_STATIC);
        } else {
            sqlite3_bind_null(insert, first);
        }
        sqlite3_bind_int64(insert, first + 1, call.date);
        if (call.duration) {
            sqlite3_bind_int64(insert, first + 2, *call.duration);
        } else {
            sqlite3_bind_null(insert, first + 2);
        }
        sqlite3_bind_int64(insert, first + 3, call.flags);
        sqlite3_bind_int64(insert, first + 4, call.id);
        if (m_hasFaceTime) {
            if (call.faceTime) {
                sqlite3_bind_blob(insert, first + 5, kFaceTimeData, sizeof kFaceTimeData,
                                  SQLITE_STATIC);
            } else {
                sqlite3_bind_null(insert, first + 5);
            }
        }
    };
    auto run = [&](SqliteStatement& insert) {
        if (!insert.run()) {
            error = insert.errorMessage();
            return false;
        }
        return true;
    };
    bool ok = true;
    if (m_pending.size() == kBatchRows) {
        for (size_t i = 0; i < m_pending.size(); ++i) {
            bind(m_batchInsert.get(), static_cast<int>(i) * columns + 1, m_pending[i]);
        }
        ok = run(m_batchInsert);
    } else {
        for (const CallHistoryStore::Call& call : m_pending) {
            bind(m_rowInsert.get(), 1, call);
            if (!(ok = run(m_rowInsert))) {
                break;
            }
        }
    }
    // The statements point into the pending rows' texts: let go of them first.
    sqlite3_clear_bindings(m_batchInsert.get());
    sqlite3_clear_bindings(m_rowInsert.get());
    m_pending.clear();
    return ok;
}

std::optional<std::int64_t> HistoryBulkWriter::nextCallId(std::string& error) const {
    if (!m_db.isOpen()) {
        error = "the call history is not open";
        return std::nullopt;
    }
    return CallHistoryStore::nextCallId(m_db.get(), error);
}

bool HistoryBulkWriter::commit(std::string& error) {
    if (!m_db.isOpen()) {
        error = "the call history is not open";
        return false;
    }
    if (!flush(error)) {
        return false;
    }
    m_batchInsert = SqliteStatement();
    m_rowInsert = SqliteStatement();
    if (!m_db.exec("COMMIT")) {
        error = m_db.errorMessage();
        return false;
    }
    m_db.close();
    return true;
}

}  // namespace tollmeter
