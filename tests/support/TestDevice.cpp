/*
 * Builds and fills a phone's folder tree under a temporary root and looks into its databases
 * afterwards. The constructor sets TOLLMETER_DEVICE_ROOT before install() asks DevicePaths for a
 * place. The version string is shared state: it picks the history's path and the raw flags of a
 * call. Failed setup steps end as exceptions, while storeRows() and queryInt() answer a failed
 * read with an empty list or -1. ScopedTimeZone and localTime() work on ICU's default zone and
 * need no device.
 */
#include "tests/support/TestDevice.h"

#include <sqlite3.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "engine/CallStoreSchema.h"
#include "engine/DataFolder.h"
#include "platform/AddressBook.h"
#include "platform/DevicePaths.h"
#include "platform/SystemTimeZone.h"

namespace tollmeter::test {

namespace {

// mkdtemp replaces the six X's in the buffer itself with a name not yet in use and creates the
// folder, so the same string is then the path to return.
std::filesystem::path makeTempRoot() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tollmeter-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    return pattern;
}

// `what` is taken by reference, so a call like require(create(path, error), error) reads the
// message after create() has filled it in, whichever argument is evaluated first.
void require(bool ok, const std::string& what) {
    if (!ok) {
        throw std::runtime_error(what);
    }
}

}  // namespace

// The variable belongs to the whole process and the destructor removes it, so two devices must not
// live at the same time.
TestDevice::TestDevice(std::string version, bool install)
    : m_root(makeTempRoot()), m_version(std::move(version)) {
    ::setenv("TOLLMETER_DEVICE_ROOT", m_root.c_str(), 1);
    AddressBook::resetShared();
    if (install) {
        this->install();
    }
}

TestDevice::~TestDevice() {
    AddressBook::resetShared();
    ::unsetenv("TOLLMETER_DEVICE_ROOT");
    // The overload with an error code does not report a failed removal by throwing; an exception
    // leaving a destructor would end the program.
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
}

std::filesystem::path TestDevice::historyPath() const {
    return CallHistoryStore::pathFor(m_version);
}
std::filesystem::path TestDevice::storePath() const {
    return DevicePaths::callStore();
}
std::filesystem::path TestDevice::settingsPath() const {
    return DevicePaths::settingsFile();
}

// Moves no files: where the history's path depends on the version, a history made by install()
// stays at the path of the earlier one.
void TestDevice::setVersion(const std::string& version) {
    m_version = version;
    writeFile(DevicePaths::systemVersion(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
              "<key>ProductVersion</key><string>" +
                  version + "</string>\n</dict>\n</plist>\n");
}

// Makes the seed store and the seed settings, not the program's own copies; seed() brings those
// into the data folder.
void TestDevice::install() {
    setVersion(m_version);
    std::filesystem::create_directories(DevicePaths::dataFolder());
    std::filesystem::create_directories(DevicePaths::seedCallStore().parent_path());
    std::string error;
    require(CallStoreSchema::createStore(DevicePaths::seedCallStore(), error), error);
    writeFile(DevicePaths::seedSettingsFile(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict/>\n"
              "</plist>\n");
    require(CallHistoryStore::create(historyPath(), m_version, error), error);
    require(AddressBookWriter::create(DevicePaths::addressBook(), error), error);
}

void TestDevice::seed() {
    DataFolder::copyIfNeeded();
}

std::int64_t TestDevice::addCall(const std::string& address, std::int64_t date,
                                 std::int64_t duration, bool outgoing, bool faceTime) {
    CallHistoryStore::Call call;
    call.address = address;
    call.date = date;
    call.duration = duration;
    call.flags = CallHistoryStore::rawFlags(m_version, outgoing);
    call.faceTime = faceTime;
    return addRawCall(call);
}

std::int64_t TestDevice::addRawCall(const CallHistoryStore::Call& call) {
    CallHistoryStore::Call copy = call;
    // An id of -1 asks for the next number of this device's own counter, 1, 2, 3 and so on.
    // Another id is kept and does not move the counter, so a test that mixes both can produce the
    // same id twice.
    if (copy.id == -1) {
        copy.id = m_nextId++;
    }
    std::string error;
    std::optional<std::int64_t> row = CallHistoryStore::append(historyPath(), copy, error);
    require(row.has_value(), error);
    return *row;
}

void TestDevice::addStoredCall(const std::string& address, std::int64_t date, std::int64_t duration,
                               std::int32_t flags) {
    sqlite3* db = nullptr;
    sqlite3_open(storePath().c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into call (address, date, duration, flags, id) values (?,?,?,?,1)",
                       -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, address.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(stmt, 2, date);
    sqlite3_bind_int64(stmt, 3, duration);
    sqlite3_bind_int64(stmt, 4, flags);
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    // The earlier results are not checked one by one: without a prepared statement the step cannot
    // return SQLITE_DONE, so a missing table ends here too.
    require(rc == SQLITE_DONE, "cannot store a call in " + storePath().string());
}

std::int32_t TestDevice::addContact(std::optional<std::string> first,
                                    std::optional<std::string> last,
                                    std::optional<std::string> organization,
                                    std::vector<std::string> phones) {
    AddressBookWriter::Contact contact{std::move(first), std::move(last), std::move(organization),
                                       std::move(phones)};
    std::string error;
    std::optional<std::int32_t> id =
        AddressBookWriter::add(DevicePaths::addressBook(), contact, error);
    require(id.has_value(), error);
    AddressBook::resetShared();
    return *id;
}

// Keys and values are put in as they are, so a text with an ampersand has to come escaped already.
// The file is replaced as a whole: entries of an earlier call are gone.
void TestDevice::writeSettings(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [key, value] : entries) {
        xml += "<key>" + key + "</key>" + value + "\n";
    }
    xml += "</dict>\n</plist>\n";
    writeFile(settingsPath(), xml);
}

// The period reads day, hour, minute twice: 5 0 0 is Saturday 00:00 and 6 23 59 is Sunday 23:59,
// so days count from Monday as 0. The period and the excluded number are each numbered from 0 and
// go with a count of 1.
void TestDevice::writeOwnersChoices() {
    writeSettings({{"billingplan", "<integer>4</integer>"},
                   {"callquota", "<integer>100</integer>"},
                   {"cyclemode", "<string>Y</string>"},
                   {"cycleday", "<string>1</string>"},
                   {"eperiodcount", "<integer>1</integer>"},
                   {"eperiod0", "<string>5 0 0 6 23 59</string>"},
                   {"epersoncountNA", "<integer>1</integer>"},
                   {"epersonNA0", "<string>5550009</string>"}});
}

void TestDevice::writeFile(const std::filesystem::path& path, const std::string& contents) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    require(static_cast<bool>(out), "cannot write " + path.string());
}

// A call stored with 5550001, 1000, 60 and 5 reads back as 5550001|1000|60|5; a missing address
// becomes the word NULL.
std::vector<std::string> TestDevice::storeRows() const {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    sqlite3_open_v2(storePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "select address, date, duration, flags from call order by rowid", -1,
                           &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const unsigned char* address = sqlite3_column_text(stmt, 0);
            rows.push_back(std::string(address ? reinterpret_cast<const char*>(address) : "NULL") +
                           "|" + std::to_string(sqlite3_column_int64(stmt, 1)) + "|" +
                           std::to_string(sqlite3_column_int64(stmt, 2)) + "|" +
                           std::to_string(sqlite3_column_int64(stmt, 3)));
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

void TestDevice::exec(const std::filesystem::path& dbPath, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(dbPath.c_str(), &db);
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    std::string error = message != nullptr ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    require(rc == SQLITE_OK, "sql failed: " + error + " in " + sql);
}

std::int64_t TestDevice::queryInt(const std::filesystem::path& dbPath, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    // The -1 stays when the query fails or has no row; an SQL NULL comes out as 0.
    std::int64_t value = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        value = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

ScopedTimeZone::ScopedTimeZone(const char* zoneID) {
    // adoptDefault takes ownership of the zone, hence the release().
    icu::TimeZone::adoptDefault(SystemTimeZone::forId(zoneID).release());
}

// No earlier default is remembered, so the end of an inner scope does not go back to the zone of
// an outer one.
ScopedTimeZone::~ScopedTimeZone() {
    SystemTimeZone::applyToProcess();
}

std::int64_t localTime(int year, int month, int day, int hour, int minute, int second) {
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(icu::TimeZone::createDefault(), status);
    // A new calendar holds the present moment; clearing it keeps the present milliseconds out of
    // the result.
    calendar.clear();
    // ICU counts months from 0, so January goes in as 0: in UTC, the date 1970, 1, 2 gives 86400.
    calendar.set(year, month - 1, day, hour, minute, second);
    UDate ms = calendar.getTime(status);
    require(U_SUCCESS(status), "calendar");
    return static_cast<std::int64_t>(std::floor(ms / 1000.0));
}

}  // namespace tollmeter::test
