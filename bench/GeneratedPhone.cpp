/*
 * Builds, once per process, a temporary device root holding a generated call history, an address
 * book and a call store filled by the engine's own sync. The first get() runs the whole build, and
 * a failed step throws. Use then redirects the process to that root through environment variables
 * and puts the old values back when it ends. Call get() before creating a Use, because the root
 * path it reads is set only during the build.
 */
#include "bench/GeneratedPhone.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <fstream>
#include <stdexcept>

#include "bench/BenchDevice.h"
#include "engine/CallHelper.h"
#include "engine/CallStoreSchema.h"
#include "platform/AddressBook.h"
#include "platform/AddressBookBulkWriter.h"
#include "platform/CallHistoryStore.h"
#include "platform/DevicePaths.h"
#include "platform/HistoryBulkWriter.h"
#include "tools/HistoryGenerator.h"

namespace tollmeter::bench {

namespace {

// The version file, the generator's options and the history's path and creation share this one
// value, so that they describe the same system version.
constexpr const char* kVersion = "7.1";
constexpr const char* kRootVariable = "TOLLMETER_DEVICE_ROOT";

void require(bool ok, const std::string& what) {
    if (!ok) {
        throw std::runtime_error("generated phone: " + what);
    }
}

// Kept outside GeneratedPhone because the constructor itself creates a Use: going through get()
// there would re-enter the static's unfinished initialization.
std::filesystem::path& phoneRoot() {
    static std::filesystem::path root;
    return root;
}

// Yields 0 when the store cannot be opened or queried; rows with a NULL address are not counted.
std::int64_t distinctAddresses(const std::filesystem::path& store) {
    sqlite3* db = nullptr;
    std::int64_t count = 0;
    if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db, "select count(distinct address) from call", -1, &query,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(query) == SQLITE_ROW) {
            count = sqlite3_column_int64(query, 0);
        }
        sqlite3_finalize(query);
    }
    // SQLite can hand back a handle even when opening fails, so the close is outside the branch.
    sqlite3_close(db);
    return count;
}

}  // namespace

// An unset variable is saved as nullopt, apart from an empty one, so the destructor can unset it
// again. LC_ALL is cleared because it would override LC_TELEPHONE.
GeneratedPhone::Use::Use() {
    for (const char* name : {kRootVariable, "LC_ALL", "LC_TELEPHONE"}) {
        const char* value = ::getenv(name);
        m_saved.emplace_back(name,
                             value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
    ::setenv(kRootVariable, phoneRoot().c_str(), 1);
    ::unsetenv("LC_ALL");
    ::setenv("LC_TELEPHONE", "en_SG.UTF-8", 1);
    AddressBook::resetShared();
}

GeneratedPhone::Use::~Use() {
    for (const auto& [name, value] : m_saved) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
    AddressBook::resetShared();
}

GeneratedPhone& GeneratedPhone::get() {
    static GeneratedPhone phone;
    return phone;
}

GeneratedPhone::GeneratedPhone() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tollmeter-generated-XXXXXX").string();
    require(::mkdtemp(pattern.data()) != nullptr, "mkdtemp failed");
    m_root = pattern;
    phoneRoot() = m_root;
    // Must come after phoneRoot() is set and before the first DevicePaths call, so that the build
    // writes into the new root.
    const Use use;

    std::filesystem::create_directories(DevicePaths::systemVersion().parent_path());
    std::ofstream(DevicePaths::systemVersion())
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "<key>ProductVersion</key><string>"
        << kVersion << "</string>\n</dict>\n</plist>\n";

    tools::HistoryGenerator::Options options;
    options.calls = kCalls;
    options.contacts = kContacts;
    options.months = kMonths;
    options.seed = 1;
    options.now = BenchDevice::kEnd;
    options.version = kVersion;
    const tools::HistoryGenerator generator(options);
    m_from = generator.from();
    m_to = generator.to();

    std::string error;
    const std::filesystem::path history = CallHistoryStore::pathFor(kVersion);
    require(CallHistoryStore::create(history, kVersion, error), error);
    HistoryBulkWriter writer;
    require(writer.open(history, error), error);
    require(generator.generateCalls(
                1, [&](const CallHistoryStore::Call& call) { return writer.append(call, error); }),
            error);
    // Committed before the sync below, which reads the history through a path of its own.
    require(writer.commit(error), error);
    require(AddressBookBulkWriter::addAll(DevicePaths::addressBook(), generator.contacts(), error),
            error);

    std::filesystem::create_directories(DevicePaths::dataFolder());
    require(CallStoreSchema::createStore(DevicePaths::callStore(), error), error);
    std::vector<TimePoint> latest;
    require(CallHelper::copyRCallFrom(0, 0, latest) == CallHelper::kSyncOK, "the sync failed");
    m_distinctNumbers = distinctAddresses(DevicePaths::callStore());
}

GeneratedPhone::~GeneratedPhone() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
}

}  // namespace tollmeter::bench
