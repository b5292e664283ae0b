/*
 * Builds a simulated phone on disk: an address book, a set of exclusions and SQLite files with a
 * million generated calls each, or a recent part of them. The constructor fills the lists of
 * numbers first, because the address book, the exclusions and the calls all take their numbers
 * from them by index. Calls are drawn on demand and kept in memory; the writers then turn each
 * call's index into text and insert the rows through openForBulk, prepare, stepInsert and commit.
 * A path member stays empty until its file is finished, which is how the getters know what is
 * still to be written. The install functions copy finished files over the device's own, so they
 * can be repeated between runs.
 */
#include "bench/BenchDevice.h"

#include <sqlite3.h>
#include <stdlib.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>

#include "engine/CallStoreSchema.h"
#include "platform/AddressBookWriter.h"
#include "platform/CallHistoryStore.h"
#include "platform/DevicePaths.h"
#include "settings/ExclusionSettings.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"

namespace tollmeter::bench {

namespace {

// sqlite3_close refuses to close a connection that still has open statements. Every function here
// declares its Stmt objects after the Db, so that they are finalized first when the scope ends.
struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// Turns a failed step into an exception, so a benchmark does not go on with half-written data.
void require(bool ok, const std::string& what) {
    if (!ok) {
        throw std::runtime_error("bench data: " + what);
    }
}

// A connection for bulk writing: no journal and no syncs, since a file
// that is cut short is simply generated again on the next run.
Db openForBulk(const std::filesystem::path& path) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    // Owned before the result is checked: SQLite usually hands back a handle even when opening
    // fails, and it has to be closed then too. The open flags do not include creation, so the file
    // must already exist with its tables.
    Db db(raw);
    require(rc == SQLITE_OK, "cannot open " + path.string());
    require(sqlite3_exec(raw, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN", nullptr,
                         nullptr, nullptr) == SQLITE_OK,
            "cannot begin on " + path.string());
    return db;
}

Stmt prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    require(sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) == SQLITE_OK, sqlite3_errmsg(db));
    return Stmt(raw);
}

// Runs one insert and makes the statement ready for the next row. The reset keeps the bound
// values, so a caller has to bind every parameter again for each row, nulls included.
void stepInsert(sqlite3* db, sqlite3_stmt* stmt) {
    require(sqlite3_step(stmt) == SQLITE_DONE, sqlite3_errmsg(db));
    sqlite3_reset(stmt);
}

void commit(sqlite3* db) {
    require(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK, sqlite3_errmsg(db));
}

// SQLITE_STATIC makes SQLite keep the pointer without copying, so `text` must stay alive and
// unchanged until the row has been stepped. An empty string is bound as empty text, not as NULL.
void bindText(sqlite3_stmt* stmt, int index, const std::string& text) {
    sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

// The explicit null matters because bindings outlive a reset: without it, contact 97, which has
// only an organization, would take over the first and last name of contact 96.
void bindOptional(sqlite3_stmt* stmt, int index, const std::optional<std::string>& text) {
    if (text) {
        bindText(stmt, index, *text);
    } else {
        sqlite3_bind_null(stmt, index);
    }
}

void writeFile(const std::filesystem::path& path, const std::string& contents) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    require(static_cast<bool>(out), "cannot write " + path.string());
}

constexpr int kAreas[] = {212, 415, 650, 917};

// Ten digits of contact `c`'s number `k`: area, exchange and line together
// give every number of the book its own text.
std::string contactDigits(int c, int k) {
    // Contact 5 with k = 0 gives 415, 201 and 1050, so 4152011050. The exchange holds c / 10 and
    // the line holds c % 10 and k, which keeps the numbers distinct even without the area. With
    // 2,000 contacts the exchange runs from 201 to 400 and stays at three digits.
    return std::to_string(kAreas[c % 4]) + std::to_string(201 + c / 10) +
           std::to_string(1000 + (c % 10) * 10 + k);
}

// Area 303 is not in kAreas, so none of these can equal a contact's number. For example, u = 488
// gives 3035042088.
std::string unknownDigits(int u) {
    return "303" + std::to_string(500 + u / 100) + std::to_string(2000 + u % 100);
}

// Half of the numbers come with the country code, half without, as the
// phone records them.
std::string callForm(const std::string& digits, int which) {
    return which % 2 == 0 ? "+1" + digits : digits;
}

// Expects exactly ten digits: 4152011050 becomes (415) 201-1050.
std::string bookForm(const std::string& digits) {
    return "(" + digits.substr(0, 3) + ") " + digits.substr(3, 3) + "-" + digits.substr(6);
}

struct ContactName {
    std::optional<std::string> first;
    std::optional<std::string> last;
    std::optional<std::string> organization;
};

// Most contacts have first and last names; some only an organization; a
// few none at all (their calls are left out of the totals).
ContactName nameOf(int c) {
    // Tested before the organization case. Below 2,000 it holds for 1, 500, 999, 1498 and 1997.
    if (c % 499 == 1) {
        return {};
    }
    if (c % 97 == 0) {
        return {std::nullopt, std::nullopt, "Company " + std::to_string(c)};
    }
    return {"Given" + std::to_string(c), "Family" + std::to_string(c), std::nullopt};
}

// Gives an empty string for a contact without any name.
std::string displayName(int c) {
    const ContactName name = nameOf(c);
    if (name.first && name.last) {
        return *name.first + " " + *name.last;
    }
    return name.organization.value_or(std::string());
}

Period window(int startDay, int startHour, int startMin, int endDay, int endHour, int endMin) {
    return Period(DayTime(startDay, startHour, startMin), DayTime(endDay, endHour, endMin));
}

std::filesystem::path makeTempRoot() {
    // mkdtemp writes the chosen name over the six X's in place, so the pattern has to be a
    // writable string, and it holds the real path afterwards.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tollmeter-bench-XXXXXX").string();
    require(::mkdtemp(pattern.data()) != nullptr, "mkdtemp failed");
    return pattern;
}

}  // namespace

// A function-local static: built on the first call and destroyed at normal process exit, which
// removes the temporary root.
BenchDevice& BenchDevice::get() {
    static BenchDevice device;
    return device;
}

BenchDevice::BenchDevice() : m_root(makeTempRoot()), m_cache(m_root / "bench-cache") {
    ::setenv("TOLLMETER_DEVICE_ROOT", m_root.c_str(), 1);
    // DevicePaths is asked for paths only from here on, after the environment variable names the
    // new root.
    std::filesystem::create_directories(m_cache);
    std::filesystem::create_directories(DevicePaths::dataFolder());
    writeFile(DevicePaths::systemVersion(),
              std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
                          "<dict>\n<key>ProductVersion</key><string>") +
                  kVersion + "</string>\n</dict>\n</plist>\n");

    // Contact c's number k lands at index 2 * c + k in both lists, which writeAddressBook and
    // buildExclusions rely on. Since the form follows c + k, each contact has one number with the
    // country code and one without.
    for (int c = 0; c < kContacts; ++c) {
        for (int k = 0; k < 2; ++k) {
            const std::string digits = contactDigits(c, k);
            m_addresses.push_back(callForm(digits, c + k));
            m_bookNumbers.push_back(bookForm(digits));
        }
    }
    // Number u of nobody sits at index 2 * kContacts + u, so these take 4000 to 4999.
    for (int u = 0; u < kUnknownNumbers; ++u) {
        m_addresses.push_back(callForm(unknownDigits(u), u));
    }
    // The empty address must stay last, at index 5000, because generate() finds it as size() - 1.
    m_addresses.emplace_back();
    writeAddressBook();
    buildExclusions();
}

BenchDevice::~BenchDevice() {
    ::unsetenv("TOLLMETER_DEVICE_ROOT");
    // The overload with an error code is used so that a failed removal does not throw out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
}

void BenchDevice::writeAddressBook() {
    const std::filesystem::path path = DevicePaths::addressBook();
    std::string error;
    require(AddressBookWriter::create(path, error), error);
    Db db = openForBulk(path);
    Stmt person = prepare(
        db.get(), "INSERT INTO ABPerson (ROWID, First, Last, Organization) VALUES (?,?,?,?)");
    Stmt phone = prepare(db.get(),
                         "INSERT INTO ABMultiValue (record_id, property, identifier, value) "
                         "VALUES (?, 3, ?, ?)");
    for (int c = 0; c < kContacts; ++c) {
        const ContactName name = nameOf(c);
        // Row ids start at 1, so contact c is record c + 1. The exclusion entries and the phone
        // rows use the same shift.
        sqlite3_bind_int(person.get(), 1, c + 1);
        bindOptional(person.get(), 2, name.first);
        bindOptional(person.get(), 3, name.last);
        bindOptional(person.get(), 4, name.organization);
        stepInsert(db.get(), person.get());
        for (int k = 0; k < 2; ++k) {
            sqlite3_bind_int(phone.get(), 1, c + 1);
            sqlite3_bind_int(phone.get(), 2, k);
            // Bound without a copy, which works because the list is not changed while the rows are
            // written.
            bindText(phone.get(), 3, m_bookNumbers[static_cast<std::size_t>(c * 2 + k)]);
            stepInsert(db.get(), phone.get());
        }
    }
    commit(db.get());
}

void BenchDevice::buildExclusions() {
    // Days count from 0, with 0 to 4 as the working week and 5 and 6 as the weekend.
    const Period workWeek = window(0, 9, 0, 4, 17, 30);
    const Period weekend = window(5, 0, 0, 6, 23, 59);
    const Period evenings = window(0, 19, 0, 6, 7, 0);
    auto add = [&](std::string name, std::int32_t recordID, std::string number,
                   std::optional<Period> period) {
        Person entry;
        entry.setName(std::move(name));
        entry.setRecordID(recordID);
        entry.addNumber(number);
        entry.setPeriod(std::move(period));
        m_entries.push_back(std::move(entry));
    };
    // Contact entries: the contact's first number as the book holds it.
    for (int i = 0; i < 20; ++i) {
        // Takes contacts 5, 15 and so on up to 195. All of them have a first and last name, so no
        // entry here gets an empty name.
        const int c = 10 * i + 5;
        add(displayName(c), c + 1, m_bookNumbers[static_cast<std::size_t>(c * 2)],
            i % 3 == 0 ? std::optional<Period>(workWeek) : std::nullopt);
    }
    // Bare numbers of nobody, exactly as the phone records them.
    for (int j = 0; j < 10; ++j) {
        const std::string& number = m_addresses[static_cast<std::size_t>(2 * kContacts + 37 * j)];
        // An entry that belongs to no contact carries its number as its name too.
        add(number, Person::kNoRecord, number,
            j % 3 == 0 ? std::optional<Period>(weekend) : std::nullopt);
    }
    // Leading wildcards: the last seven digits, whatever the prefix.
    for (int j = 0; j < 10; ++j) {
        // For j = 2 this is contact 83, 9172091030, and the entry becomes *2091030. For j = 1 it
        // is unknown number 64, 3035002064, and the entry becomes *5002064.
        const std::string digits =
            j % 2 == 0 ? contactDigits(40 * j + 3, j % 2) : unknownDigits(53 * j + 11);
        const std::string number = "*" + digits.substr(3);
        add(number, Person::kNoRecord, number,
            j % 5 < 2 ? std::optional<Period>(evenings) : std::nullopt);
    }
    // Trailing wildcards: a group of numbers with the country code.
    for (int j = 0; j < 10; ++j) {
        // For j = 2 the text is +1303502202*, which spans the unknown numbers 3035022020 to
        // 3035022029 in their country-code form. For j = 1 it is +165020810*, the exchange of
        // contacts 70 to 79, of which 70, 74 and 78 have area 650.
        const std::string number =
            j % 2 == 0 ? "+130350" + std::to_string(j) + "20" + std::to_string(j) + "*"
                       : "+1650" + std::to_string(201 + j * 7) + "10*";
        add(number, Person::kNoRecord, number,
            j % 5 < 2 ? std::optional<Period>(workWeek) : std::nullopt);
    }

    for (int day = 0; day < 5; ++day) {
        m_periods.push_back(window(day, 12, 0, day, 12, 59));  // lunch hours
    }
    m_periods.push_back(window(5, 8, 0, 5, 10, 0));
    m_periods.push_back(window(6, 22, 0, 0, 6, 0));  // over the end of the week
    m_periods.push_back(window(2, 18, 0, 2, 19, 0));
    m_periods.push_back(window(3, 0, 0, 3, 0, 30));
    m_periods.push_back(window(4, 23, 0, 5, 1, 0));
}

// Draws kCalls calls spread evenly over `span` and ending at kEnd. The raw engine output is
// reduced with % instead of a standard distribution, whose results may differ between libraries.
// The number and order of the draws are part of the data: adding or moving one changes the calls
// that follow.
std::vector<BenchCall> BenchDevice::generate(TimePoint span, std::uint64_t seed) const {
    std::mt19937_64 random(seed);
    const auto contactNumbers = static_cast<std::uint64_t>(2 * kContacts);
    const TimePoint start = kEnd - span;
    const TimePoint step = span / kCalls;
    std::vector<BenchCall> calls;
    calls.reserve(static_cast<std::size_t>(kCalls));
    for (std::int64_t i = 0; i < kCalls; ++i) {
        BenchCall call;
        // Of a hundred values, 0 gives an empty address, 1 to 19 a number of nobody and 20 to 99 a
        // contact's number.
        const std::uint64_t who = random() % 100;
        if (who == 0) {
            call.address = static_cast<std::uint32_t>(m_addresses.size() - 1);  // empty
        } else if (who < 20) {
            call.address = static_cast<std::uint32_t>(
                contactNumbers + random() % static_cast<std::uint64_t>(kUnknownNumbers));
        } else {
            call.address = static_cast<std::uint32_t>(random() % contactNumbers);
        }
        // Each call gets its own slot and a random offset within it. Multiplying before dividing
        // keeps the fraction: in the year, call 1000 has its slot 31,536 seconds after the start,
        // where 1000 steps of 31 would give 31,000. The offset stays below the whole-second step,
        // so dates rise strictly and the list needs no sorting.
        call.date = start + i * span / kCalls +
                    static_cast<TimePoint>(random() % static_cast<std::uint64_t>(step));
        call.duration =
            random() % 20 == 0 ? 0 : 1 + static_cast<std::int64_t>(random() % 900);  // missed
        call.outgoing = random() % 2 == 0;
        calls.push_back(call);
    }
    return calls;
}

const std::vector<BenchCall>& BenchDevice::yearCalls() {
    // An empty list means not generated yet. It is filled once and not changed later, so
    // references handed out earlier stay valid.
    if (m_yearCalls.empty()) {
        m_yearCalls = generate(kYear, 1);
    }
    return m_yearCalls;
}

const std::vector<BenchCall>& BenchDevice::decadeCalls() {
    if (m_decadeCalls.empty()) {
        m_decadeCalls = generate(kTenYears, 10);
    }
    return m_decadeCalls;
}

TimePoint BenchDevice::lastMonthStart() {
    // A twelfth of the year is 2,628,000 seconds, a little over 30 days. The first call generates
    // the whole ten years to find the newest date.
    return decadeCalls().back().date - kYear / 12;
}

const std::filesystem::path& BenchDevice::emptyStore() {
    if (m_emptyStore.empty()) {
        const std::filesystem::path path = m_cache / "empty.db";
        std::string error;
        require(CallStoreSchema::createStore(path, error), error);
        m_emptyStore = path;
    }
    return m_emptyStore;
}

// Writes the calls that start at or after `from`, or all of them without it, into a new store.
void BenchDevice::writeStore(const std::filesystem::path& path, const std::vector<BenchCall>& calls,
                             std::optional<TimePoint> from) {
    std::string error;
    require(CallStoreSchema::createStore(path, error), error);
    Db db = openForBulk(path);
    Stmt insert = prepare(
        db.get(), "insert into call (address, date, duration, flags, id) values (?,?,?,?,?)");
    // A named static string, so that the choice below yields a reference to a lasting object. A
    // literal there would create a temporary string that is gone before the row is stepped.
    static const std::string kUnknown = "UNKNOWN";
    std::int64_t id = 0;
    for (const BenchCall& call : calls) {
        // Counted before the filter, so a call keeps its position in the full list as its id. In
        // the recent store the first row has id 900,001, the same as in the recent history.
        ++id;
        if (from && call.date < *from) {
            continue;
        }
        const std::string& address = m_addresses[call.address];
        bindText(insert.get(), 1, address.empty() ? kUnknown : address);
        sqlite3_bind_int64(insert.get(), 2, call.date);
        sqlite3_bind_int64(insert.get(), 3, call.duration);
        sqlite3_bind_int64(insert.get(), 4, call.outgoing ? 5 : 4);
        sqlite3_bind_int64(insert.get(), 5, id);
        stepInsert(db.get(), insert.get());
    }
    commit(db.get());
}

const std::filesystem::path& BenchDevice::yearHistory() {
    if (m_yearHistory.empty()) {
        // Written straight to the device path instead of the cache folder; installRecentHistory()
        // copies to the same path.
        const std::filesystem::path path = CallHistoryStore::pathFor(kVersion);
        std::string error;
        require(CallHistoryStore::create(path, kVersion, error), error);
        Db db = openForBulk(path);
        Stmt insert = prepare(
            db.get(), "INSERT INTO call (address, date, duration, flags, id) VALUES (?,?,?,?,?)");
        std::int64_t id = 0;
        for (const BenchCall& call : yearCalls()) {
            // An empty address goes in as empty text here, while writeStore() replaces it with
            // UNKNOWN.
            bindText(insert.get(), 1, m_addresses[call.address]);
            sqlite3_bind_int64(insert.get(), 2, call.date);
            sqlite3_bind_int64(insert.get(), 3, call.duration);
            sqlite3_bind_int64(insert.get(), 4,
                               CallHistoryStore::rawFlags(kVersion, call.outgoing));
            sqlite3_bind_int64(insert.get(), 5, ++id);
            stepInsert(db.get(), insert.get());
        }
        commit(db.get());
        m_yearHistory = path;
    }
    return m_yearHistory;
}

const std::filesystem::path& BenchDevice::yearStore() {
    if (m_yearStore.empty()) {
        writeStore(m_cache / "year.db", yearCalls(), std::nullopt);
        m_yearStore = m_cache / "year.db";
    }
    return m_yearStore;
}

const std::filesystem::path& BenchDevice::decadeStore() {
    if (m_decadeStore.empty()) {
        writeStore(m_cache / "decade.db", decadeCalls(), std::nullopt);
        m_decadeStore = m_cache / "decade.db";
    }
    return m_decadeStore;
}

const std::filesystem::path& BenchDevice::lastMonthStore() {
    if (m_lastMonthStore.empty()) {
        writeStore(m_cache / "last-month.db", decadeCalls(), lastMonthStart());
        m_lastMonthStore = m_cache / "last-month.db";
    }
    return m_lastMonthStore;
}

TimePoint BenchDevice::recentStart() {
    // Dates rise strictly, so keeping the calls from this date on leaves exactly kRecentCalls of
    // them.
    return yearCalls()[static_cast<std::size_t>(kCalls - kRecentCalls)].date;
}

const std::filesystem::path& BenchDevice::recentStore() {
    if (m_recentStore.empty()) {
        writeStore(m_cache / "recent.db", yearCalls(), recentStart());
        m_recentStore = m_cache / "recent.db";
    }
    return m_recentStore;
}

void BenchDevice::installRecentHistory() {
    // The history is generated once in the cache; later calls only repeat the copy below. The
    // connection is closed at the end of this block, so the copy reads a finished file.
    if (m_recentHistory.empty()) {
        const std::filesystem::path path = m_cache / "recent-history.db";
        std::string error;
        require(CallHistoryStore::create(path, kVersion, error), error);
        Db db = openForBulk(path);
        Stmt insert = prepare(
            db.get(), "INSERT INTO call (address, date, duration, flags, id) VALUES (?,?,?,?,?)");
        const TimePoint from = recentStart();
        std::int64_t id = 0;
        for (const BenchCall& call : yearCalls()) {
            ++id;
            if (call.date < from) {
                continue;
            }
            bindText(insert.get(), 1, m_addresses[call.address]);
            sqlite3_bind_int64(insert.get(), 2, call.date);
            sqlite3_bind_int64(insert.get(), 3, call.duration);
            sqlite3_bind_int64(insert.get(), 4,
                               CallHistoryStore::rawFlags(kVersion, call.outgoing));
            sqlite3_bind_int64(insert.get(), 5, id);
            stepInsert(db.get(), insert.get());
        }
        commit(db.get());
        m_recentHistory = path;
    }
    const std::filesystem::path target = CallHistoryStore::pathFor(kVersion);
    // The cached file was created elsewhere, so the folder of the device path may not exist yet.
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(m_recentHistory, target,
                               std::filesystem::copy_options::overwrite_existing);
}

void BenchDevice::installStore(const std::filesystem::path& file) {
    const std::filesystem::path store = DevicePaths::callStore();
    std::error_code ec;
    // A journal left beside the old store would belong to other contents, and SQLite could roll it
    // back into the new copy. The error code is ignored, since usually there is none to remove.
    std::filesystem::remove(store.string() + "-journal", ec);
    std::filesystem::copy_file(file, store, std::filesystem::copy_options::overwrite_existing);
}

void BenchDevice::writeCliSettings(std::int32_t plan) {
    // Starts from an empty dictionary so that no key of an earlier call survives. The stream is a
    // temporary, closed at the end of this statement, so load() below reads the complete text.
    std::ofstream(DevicePaths::settingsFile(), std::ios::trunc)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "</dict>\n</plist>\n";
    SettingsFile settings = SettingsFile::load();
    settings.setInteger(SettingsKeys::kBillingPlan, plan);
    ExclusionSettings::storeEntries(settings, excludedEntries());
    ExclusionSettings::storePeriods(settings, excludedPeriods());
    require(settings.save(), "cannot write the settings file");
}

std::string localDate(TimePoint t) {
    UErrorCode status = U_ZERO_ERROR;
    // The POSIX locale keeps the digits and the calendar independent of the user's own locale.
    icu::SimpleDateFormat format(icu::UnicodeString("yyyy-MM-dd"), icu::Locale("en_US_POSIX"),
                                 status);
    icu::UnicodeString text;
    // ICU counts time in milliseconds as a double, hence the factor on the seconds.
    format.format(static_cast<UDate>(t) * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace tollmeter::bench
