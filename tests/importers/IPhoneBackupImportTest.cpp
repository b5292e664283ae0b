// tollphone import iphone-backup: the calls and contacts of a backup made by
// idevicebackup2, in both layouts and both call history schemas.
#include <gtest/gtest.h>
#include <plist/plist.h>
#include <sqlite3.h>

#include <cmath>
#include <functional>
#include <map>
#include <optional>

#include "importers/IPhoneBackup.h"
#include "platform/AddressBook.h"
#include "platform/AddressBookWriter.h"
#include "platform/DevicePaths.h"
#include "platform/PropertyList.h"
#include "tests/importers/ImportTestSupport.h"
#include "tests/support/NestedPropertyList.h"

namespace tollmeter::test {

namespace {

using importers::IPhoneBackup;

// Seconds from the Unix epoch to 2001-01-01 UTC, the zero point of ZDATE. The store holds Unix
// time minus this value, so kStart is stored as 1700000000 - 978307200 = 721692800.
constexpr std::int64_t kEpoch2001 = 978307200;
constexpr std::int64_t kStart = 1700000000;

// Builds an SQL text literal by doubling each single quote: Mei's becomes 'Mei''s'. Both arms of
// the conditional are std::string because it needs one common type.
std::string quoted(const std::string& text) {
    std::string sql = "'";
    for (const char c : text) {
        sql += c == '\'' ? std::string("''") : std::string(1, c);
    }
    return sql + "'";
}

// A backup folder as idevicebackup2 leaves it: FOLDER/UDID with the
// manifests and the phone's files under their SHA-1 names.
class Backup {
public:
    struct Options {
        // Goes into both Manifest.plist and Info.plist, so the two never disagree about the iOS
        // version.
        std::string version = "12.4";
        bool manifestDb = true;  // iOS 10 on: Manifest.db and folders of two characters
        bool encrypted = false;
    };

    // The folders are initialised from one another, parent first, and writeManifests() reads
    // m_options, so it can only run in the body. Tests fill Options by position: version,
    // manifestDb, encrypted.
    Backup(const TestDevice& device, const std::string& name, Options options)
        : m_parent(device.root() / "backups" / name),
          m_folder(m_parent / "00008020-0001"),
          m_options(std::move(options)) {
        std::filesystem::create_directories(m_folder);
        writeManifests();
    }

    const std::filesystem::path& parent() const { return m_parent; }
    const std::filesystem::path& folder() const { return m_folder; }

    // Where the backup keeps the phone's file, listed in Manifest.db.
    std::filesystem::path file(const std::string& relativePath,
                               const std::string& domain = "HomeDomain") {
        const std::string id = IPhoneBackup::fileID(domain, relativePath);
        std::filesystem::path path = m_folder / id;
        if (m_options.manifestDb) {
            path = m_folder / id.substr(0, 2) / id;
            std::filesystem::create_directories(path.parent_path());
            TestDevice::exec(m_folder / "Manifest.db",
                             "INSERT OR REPLACE INTO Files VALUES (" + quoted(id) + ", " +
                                 quoted(domain) + ", " + quoted(relativePath) + ", 1, NULL)");
        }
        return path;
    }

    std::filesystem::path store() { return file(std::string(IPhoneBackup::kCallHistoryStore)); }
    std::filesystem::path legacyHistory(const std::string& domain = "HomeDomain") {
        return file(std::string(IPhoneBackup::kCallHistoryBefore8), domain);
    }
    std::filesystem::path addressBook() { return file(std::string(IPhoneBackup::kAddressBook)); }

private:
    void writeManifests() {
        plist_t manifest = plist_new_dict();
        plist_dict_set_item(manifest, "IsEncrypted", plist_new_bool(m_options.encrypted));
        plist_dict_set_item(manifest, "Version", plist_new_string("10.0"));
        plist_t lockdown = plist_new_dict();
        plist_dict_set_item(lockdown, "ProductVersion",
                            plist_new_string(m_options.version.c_str()));
        plist_dict_set_item(manifest, "Lockdown", lockdown);
        EXPECT_TRUE(PropertyList::writeFile(m_folder / "Manifest.plist", manifest));
        plist_free(manifest);
        plist_t info = plist_new_dict();
        plist_dict_set_item(info, "Product Version", plist_new_string(m_options.version.c_str()));
        plist_dict_set_item(info, "Device Name", plist_new_string("Mei's iPhone"));
        EXPECT_TRUE(PropertyList::writeFile(m_folder / "Info.plist", info));
        plist_free(info);
        if (m_options.manifestDb) {
            TestDevice::exec(m_folder / "Manifest.db",
                             "CREATE TABLE Files (fileID TEXT PRIMARY KEY, domain TEXT, "
                             "relativePath TEXT, flags INTEGER, file BLOB)");
        }
    }

    // Must stay declared before m_folder: members are initialised in declaration order, and
    // m_folder is built from m_parent.
    std::filesystem::path m_parent;
    std::filesystem::path m_folder;
    Options m_options;
};

// One row of ZCALLRECORD; each text is an SQL expression.
struct StoreCall {
    // Being an expression rather than plain text, a field can also hold NULL, a CAST to BLOB, an
    // X'..' literal or a call such as replace(hex(zeroblob(50000000)), '0', '7'), which makes
    // SQLite itself produce 100,000,000 characters. Plain text needs its own quotes.
    std::string address = "'+6591234567'";
    // Evaluates to 721692800, a whole number of seconds; dateOf() gives the fractional form.
    std::string date = std::to_string(kStart - kEpoch2001);
    std::string duration = "65";
    // 0 is an incoming call, 1 an outgoing one. The tests fill this struct by position, with
    // originated before answered, so swapping the two fields would silently change what the cases
    // mean.
    std::string originated = "0";
    std::string answered = "1";
    // The cases below use 1 for a phone call, 8 for FaceTime video and 16 for FaceTime audio.
    std::string callType = "1";
};

void writeStore(const std::filesystem::path& path, const std::vector<StoreCall>& calls,
                const std::string& before = "") {
    std::string sql = before +
                      "CREATE TABLE ZCALLRECORD (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT "
                      "INTEGER, ZANSWERED INTEGER, ZCALL_CATEGORY INTEGER, ZCALLTYPE INTEGER, "
                      "ZDISCONNECTED_CAUSE INTEGER, ZFACE_TIME_DATA INTEGER, "
                      "ZNUMBER_AVAILABILITY INTEGER, ZORIGINATED INTEGER, ZREAD INTEGER, ZDATE "
                      "TIMESTAMP, ZDURATION FLOAT, ZADDRESS VARCHAR, ZDEVICE_ID VARCHAR, "
                      "ZISO_COUNTRY_CODE VARCHAR, ZNAME VARCHAR, ZSERVICE_PROVIDER VARCHAR, "
                      "ZUNIQUE_ID VARCHAR);"
                      "CREATE TABLE Z_PRIMARYKEY (Z_ENT INTEGER PRIMARY KEY, Z_NAME VARCHAR, "
                      "Z_SUPER INTEGER, Z_MAX INTEGER);";
    for (const StoreCall& call : calls) {
        // Z_PK is left out, so SQLite numbers the rows from 1 in the order of the vector. The
        // expected messages that name "ZCALLRECORD row 1" depend on this. The fields are joined in
        // unescaped because they are already SQL.
        sql +=
            "INSERT INTO ZCALLRECORD (Z_ENT, Z_OPT, ZANSWERED, ZCALLTYPE, ZORIGINATED, ZDATE, "
            "ZDURATION, ZADDRESS, ZSERVICE_PROVIDER, ZISO_COUNTRY_CODE) VALUES (2, 1, " +
            call.answered + ", " + call.callType + ", " + call.originated + ", " + call.date +
            ", " + call.duration + ", " + call.address + ", 'com.apple.Telephony', 'sg');";
    }
    // One transaction for the schema and the rows together: left to itself SQLite would commit
    // after each INSERT, which is slow for the store of 3000 calls.
    TestDevice::exec(path, "BEGIN;" + sql + "COMMIT;");
}

// The store as the phone keeps it, in WAL mode, copied into the backup while
// the phone holds it open (as idevicebackup2 copies it): with `inTheLog` the
// calls are committed to the log, not yet checkpointed, and the backup holds
// the log as a file of its own; else the log was checkpointed and is gone.
void writeStoreAsThePhoneHoldsIt(Backup& backup, const std::vector<StoreCall>& calls,
                                 bool inTheLog) {
    const std::filesystem::path phone = backup.parent() / "phone" / "CallHistory.storedata";
    std::filesystem::create_directories(phone.parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(phone.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE "
                           "Z_METADATA (Z_VERSION INTEGER PRIMARY KEY)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    writeStore(phone, calls);
    if (!inTheLog) {
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    std::filesystem::copy_file(phone, backup.store());
    const std::filesystem::path log = phone.string() + "-wal";
    if (inTheLog) {
        ASSERT_GT(std::filesystem::file_size(log), 0u);
        std::filesystem::copy_file(
            log, backup.file(std::string(IPhoneBackup::kCallHistoryStore) + "-wal"));
    }
    sqlite3_close(db);
}

// Every file below `folder` with its bytes.
std::map<std::string, std::string> filesBelow(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[std::filesystem::relative(entry.path(), folder).string()] =
                fileBytes(entry.path());
        }
    }
    return files;
}

// A ZDATE with a fraction, as the column is a float: kStart gives "721692800.25". The history
// keeps whole seconds, and a quarter comes out as kStart whether it is cut off or rounded. The
// fraction is appended as text, so the time must not lie before 2001.
std::string dateOf(std::int64_t unix) {
    return std::to_string(unix - kEpoch2001) + ".25";
}

// Goes through the command itself, so the tests see the exit status and the printed lines as a
// user would.
CommandOutcome importBackup(const std::filesystem::path& folder) {
    return tollphone({"import", "iphone-backup", folder.string()});
}

TEST(IPhoneBackupTest, FilesAreNamedByTheSha1OfDomainAndPath) {
    EXPECT_EQ(IPhoneBackup::fileID("HomeDomain", "Library/CallHistoryDB/CallHistory.storedata"),
              "5a4935c78a5255723f707230a451d79c540d2741");
    EXPECT_EQ(IPhoneBackup::fileID("HomeDomain", "Library/AddressBook/AddressBook.sqlitedb"),
              "31bb7ba8914766d4ba40d6dfb6113c8b614be442");
    EXPECT_EQ(IPhoneBackup::fileID("WirelessDomain", "Library/CallHistory/call_history.db"),
              "2b2b0084a1bc3a5ac8c27afdf14afb42c61a19ca");
}

struct LayoutCase {
    const char* name;
    bool manifestDb;
    bool giveTheParent;  // the folder idevicebackup2 was given, not the UDID one
};

class IPhoneLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(IPhoneLayoutTest, CallsAndContactsAreImported) {
    const LayoutCase& c = GetParam();
    TestDevice device("7.1");
    Backup backup(device, "b", {"12.4", c.manifestDb, false});
    // The lengths check rounding: 65.4 becomes 65 and 30.5 becomes 31. The second call is outgoing
    // with ZANSWERED 0 and still keeps its length.
    writeStore(backup.store(),
               {StoreCall{"'+6591234567'", dateOf(kStart), "65.4", "0", "1", "1"},
                StoreCall{"'+6591234568'", dateOf(kStart + 100), "30.5", "1", "0", "1"}});
    AddressBookWriter::Contact mei{"Mei", "Tan", std::nullopt, {"+65 9123 4567"}};
    std::string error;
    ASSERT_TRUE(AddressBookWriter::add(backup.addressBook(), mei, error)) << error;

    // Given the parent, the importer has to find the one backup folder inside it by itself.
    const CommandOutcome outcome =
        importBackup(c.giveTheParent ? backup.parent() : backup.folder());
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    EXPECT_NE(outcome.out.find("(iOS 12.4): added 2 calls, skipped 0 already in the history, "
                               "could not read 0; added 1 contact, skipped 0 already in the "
                               "address book"),
              std::string::npos)
        << outcome.out;
    EXPECT_EQ(historyRows(device),
              (std::vector<std::string>{historyRow("+6591234567", kStart, 65, false),
                                        historyRow("+6591234568", kStart + 100, 31, true)}));
    AddressBook::resetShared();
    const auto book = AddressBook::load(DevicePaths::addressBook(), "SG");
    // Stops the test here when the count is wrong, since the lines below index the first person.
    ASSERT_EQ(book->personCount(), 1u);
    EXPECT_EQ(book->allPeople()[0].firstName, "Mei");
    // The number arrives with its spaces, exactly as the phone had it; comparing numbers does not
    // rewrite them.
    EXPECT_EQ(book->allPeople()[0].phoneNumbers, std::vector<std::string>{"+65 9123 4567"});
}

INSTANTIATE_TEST_SUITE_P(Layouts, IPhoneLayoutTest,
                         ::testing::Values(LayoutCase{"ListedInManifestDb", true, false},
                                           LayoutCase{"FlatByTheirSha1Names", false, false},
                                           LayoutCase{"TheFolderHoldingTheBackup", true, true}),
                         CaseName());

struct KindCase {
    const char* name;
    StoreCall call;
    std::optional<std::string> row;  // on a 7.1 device; nullopt: no row
    const char* summary;
};

class IPhoneCallKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(IPhoneCallKindTest, EachRecordCountsAsItsKind) {
    const KindCase& c = GetParam();
    TestDevice device("7.1");
    Backup backup(device, "b", {});
    writeStore(backup.store(), {c.call});
    const CommandOutcome outcome = importBackup(backup.folder());
    // Output and errors are searched together because the summary of added calls and the complaint
    // about a bad row need not go to the same stream.
    EXPECT_NE((outcome.out + outcome.err).find(c.summary), std::string::npos)
        << outcome.out << outcome.err;
    // A record of an unknown type must leave the history empty, not just print its message.
    EXPECT_EQ(historyRows(device),
              c.row ? std::vector<std::string>{*c.row} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, IPhoneCallKindTest,
    ::testing::Values(KindCase{"IncomingAnswered",
                               {"'+6591234567'", dateOf(kStart), "65.4", "0", "1", "1"},
                               historyRow("+6591234567", kStart, 65, false),
                               "added 1 call,"},
                      KindCase{"IncomingMissedHasNoLength",
                               {"'+6591234567'", dateOf(kStart), "12", "0", "0", "1"},
                               historyRow("+6591234567", kStart, 0, false),
                               "added 1 call,"},
                      KindCase{"OutgoingRoundsToTheNearestSecond",
                               {"'+6591234567'", dateOf(kStart), "64.5", "1", "0", "1"},
                               historyRow("+6591234567", kStart, 65, true),
                               "added 1 call,"},
                      KindCase{"FaceTimeVideoIsNoOperatorMinute",
                               {"'+6591234567'", dateOf(kStart), "100", "0", "1", "8"},
                               std::nullopt,
                               "added 0 calls, skipped 0 already in the history, could not read "
                               "0; left out 1 FaceTime call"},
                      KindCase{"FaceTimeAudioIsNoOperatorMinute",
                               {"'a@example.org'", dateOf(kStart), "50", "1", "1", "16"},
                               std::nullopt,
                               "added 0 calls, skipped 0 already in the history, could not read "
                               "0; left out 1 FaceTime call"},
                      KindCase{"AnotherAppsCallIsNoOperatorMinute",
                               {"'+6591234567'", dateOf(kStart), "300", "1", "1", "0"},
                               std::nullopt,
                               "added 0 calls, skipped 0 already in the history, could not read "
                               "0; left out 1 call of other apps"},
                      KindCase{"NoCallTypeIsAPhoneCall",
                               {"'+6591234567'", dateOf(kStart), "5", "1", "1", "NULL"},
                               historyRow("+6591234567", kStart, 5, true),
                               "added 1 call,"},
                      KindCase{"NoAddressIsWithheld",
                               {"NULL", dateOf(kStart), "5", "0", "1", "1"},
                               historyRow("", kStart, 5, false),
                               "added 1 call,"},
                      KindCase{"AnAddressAsUtf8Bytes",
                               {"CAST('+6591234567' AS BLOB)", dateOf(kStart), "5", "0", "1", "1"},
                               historyRow("+6591234567", kStart, 5, false),
                               "added 1 call,"},
                      KindCase{"UnknownCallType",
                               {"'+6591234567'", dateOf(kStart), "5", "0", "1", "3"},
                               std::nullopt,
                               "ZCALLRECORD row 1: unknown call type '3'"}),
    CaseName());

// What is left out is counted by kind, in the order first met, whatever the
// device's version.
class IPhoneLeftOutTest : public ::testing::TestWithParam<const char*> {};

TEST_P(IPhoneLeftOutTest, FaceTimeAndOtherAppsCallsAreCountedNotImported) {
    TestDevice device(GetParam());
    Backup backup(device, "b", {});
    std::vector<StoreCall> calls;
    const char* types[] = {"16", "0", "8", "1", "0", "16", "3"};
    for (std::size_t i = 0; i < std::size(types); ++i) {
        calls.push_back(StoreCall{"'+6591234567'", dateOf(kStart + 100 * static_cast<int>(i)),
                                  "300", "1", "1", types[i]});
    }
    writeStore(backup.store(), calls);
    const CommandOutcome outcome = importBackup(backup.folder());
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("added 1 call, skipped 0 already in the history, could not read 1; "
                               "left out 3 FaceTime calls, 2 calls of other apps"),
              std::string::npos)
        << outcome.out;
    EXPECT_NE((outcome.out + outcome.err).find("ZCALLRECORD row 7: unknown call type '3'"),
              std::string::npos)
        << outcome.out << outcome.err;
    EXPECT_EQ(historyRows(device), std::vector<std::string>{historyRow("+6591234567", kStart + 300,
                                                                       300, true, GetParam())});
}

INSTANTIATE_TEST_SUITE_P(DeviceVersions, IPhoneLeftOutTest, ::testing::Values("6.1", "7.1", "9.3"));

// A call left out for this reason is reported by its own count and not as unreadable, and it does
// not stop the phone call after it from being added.
TEST(IPhoneBackupImportTest, FaceTimeCallsAreLeftOutOnADeviceThatKeepsNone) {
    TestDevice device("6.1");
    Backup backup(device, "b", {});
    writeStore(backup.store(),
               {StoreCall{"'+6591234567'", dateOf(kStart), "100", "0", "1", "8"},
                StoreCall{"'+6591234567'", dateOf(kStart + 200), "10", "1", "1", "1"}});
    const CommandOutcome outcome = importBackup(backup.folder());
    EXPECT_NE(outcome.out.find("added 1 call, skipped 0 already in the history, could not read 0; "
                               "left out 1 FaceTime call"),
              std::string::npos)
        << outcome.out;
    // The row is built for 6.1 because how a call is stored depends on the version of the device.
    EXPECT_EQ(historyRows(device),
              std::vector<std::string>{historyRow("+6591234567", kStart + 200, 10, true, "6.1")});
}

struct WalCase {
    const char* name;
    bool inTheLog;
};

class IPhoneWalTest : public ::testing::TestWithParam<WalCase> {};

// The stores are read in full, and nothing is ever written into the backup:
// no -shm or -wal beside its files, no byte of them changed.
TEST_P(IPhoneWalTest, TheStoreIsReadWholeAndTheBackupLeftAsItWas) {
    TestDevice device("7.1");
    Backup backup(device, "b", {});
    writeStoreAsThePhoneHoldsIt(
        backup,
        {StoreCall{"'+6591234567'", dateOf(kStart), "65", "0", "1", "1"},
         StoreCall{"'+6591234568'", dateOf(kStart + 100), "30", "1", "1", "1"}},
        GetParam().inTheLog);
    std::string error;
    ASSERT_TRUE(AddressBookWriter::add(backup.addressBook(),
                                       {"Mei", "Tan", std::nullopt, {"+65 9123 4567"}}, error));
    const std::map<std::string, std::string> before = filesBelow(backup.folder());

    const CommandOutcome outcome = importBackup(backup.folder());
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("added 2 calls, skipped 0 already in the history, could not read 0; "
                               "added 1 contact"),
              std::string::npos)
        << outcome.out;
    EXPECT_EQ(historyRows(device),
              (std::vector<std::string>{historyRow("+6591234567", kStart, 65, false),
                                        historyRow("+6591234568", kStart + 100, 30, true)}));
    const std::map<std::string, std::string> after = filesBelow(backup.folder());
    std::vector<std::string> names;
    for (const auto& [name, bytes] : after) {
        names.push_back(name);
    }
    std::vector<std::string> expected;
    for (const auto& [name, bytes] : before) {
        expected.push_back(name);
    }
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(before == after) << "a file of the backup changed";
}

INSTANTIATE_TEST_SUITE_P(Logs, IPhoneWalTest,
                         ::testing::Values(WalCase{"Checkpointed", false},
                                           WalCase{"CallsInTheLogOnly", true}),
                         CaseName());

struct LegacyCase {
    const char* name;
    const char* backupVersion;
    bool faceTimeColumn;
    const char* summary;
    const char* domain = "WirelessDomain";  // where iOS 4 to 7 keep it
    bool manifestDb = false;
};

class IPhoneLegacyTest : public ::testing::TestWithParam<LegacyCase> {};

TEST_P(IPhoneLegacyTest, TheOldHistoryIsReadWithItsVersionsFlags) {
    const LegacyCase& c = GetParam();
    TestDevice device("7.1");
    Backup backup(device, "b", {c.backupVersion, c.manifestDb, false});
    const std::filesystem::path history = backup.legacyHistory(c.domain);
    std::string error;
    ASSERT_TRUE(CallHistoryStore::create(history, c.faceTimeColumn ? "7.1" : "6.1", error))
        << error;
    const bool from7 = c.faceTimeColumn;
    // Raw values: below 7.0 4 in, 5 out, 1 in; from 7.0 0 in, 1 out, 5 out.
    const std::vector<std::pair<int, bool>> flags =
        from7 ? std::vector<std::pair<int, bool>>{{0, false}, {1, true}, {5, true}}
              : std::vector<std::pair<int, bool>>{{4, false}, {5, true}, {1, false}};
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < flags.size(); ++i) {
        CallHistoryStore::Call call;
        call.address = "+659123456" + std::to_string(i);
        call.date = kStart + 100 * static_cast<std::int64_t>(i);
        call.duration = 10 + static_cast<std::int64_t>(i);
        call.flags = flags[i].first;
        call.id = static_cast<std::int64_t>(i) + 1;
        call.faceTime = from7 && i == 1;
        ASSERT_TRUE(CallHistoryStore::append(history, call, error)) << error;
        if (!call.faceTime) {
            expected.push_back(
                historyRow(*call.address, call.date, *call.duration, flags[i].second, "7.1"));
        }
    }
    CallHistoryStore::Call unaddressed;
    unaddressed.address = std::nullopt;
    unaddressed.date = kStart + 900;
    ASSERT_TRUE(CallHistoryStore::append(history, unaddressed, error)) << error;

    const CommandOutcome outcome = importBackup(backup.folder());
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find(c.summary), std::string::npos) << outcome.out;
    EXPECT_EQ(historyRows(device), expected);
}

constexpr const char* kWithoutFaceTime =
    "added 3 calls, skipped 0 already in the history, could not read 0; left out 1 call "
    "without an address";
constexpr const char* kWithFaceTime =
    "added 2 calls, skipped 0 already in the history, could not read 0; left out 1 FaceTime "
    "call, 1 call without an address";

INSTANTIATE_TEST_SUITE_P(Versions, IPhoneLegacyTest,
                         ::testing::Values(LegacyCase{"iOS6", "6.1.3", false, kWithoutFaceTime},
                                           LegacyCase{"iOS7", "7.1.2", true, kWithFaceTime},
                                           LegacyCase{"UnknownVersionWithFaceTime", "", true,
                                                      kWithFaceTime},
                                           LegacyCase{"iOS6InHomeDomain", "6.1.3", false,
                                                      kWithoutFaceTime, "HomeDomain"},
                                           LegacyCase{"iOS7ListedInManifestDb", "7.1.2", true,
                                                      kWithFaceTime, "WirelessDomain", true},
                                           LegacyCase{"iOS7InHomeDomainListedInManifestDb", "7.1.2",
                                                      true, kWithFaceTime, "HomeDomain", true}),
                         CaseName());

TEST(IPhoneBackupImportTest, ImportingTwiceOrAnOverlappingBackupAddsOnlyWhatIsNew) {
    TestDevice device;
    // The same person as in the backup below, whose number is written "9123 4568". The contact
    // must be recognised despite the space, or the import would add Ah Kow twice.
    device.addContact("Ah", "Kow", std::nullopt, {"91234568"});
    Backup older(device, "older", {});
    writeStore(older.store(), {StoreCall{"'+6591234567'", dateOf(kStart), "65", "0", "1", "1"}});
    std::string error;
    ASSERT_TRUE(AddressBookWriter::add(older.addressBook(),
                                       {"Mei", "Tan", std::nullopt, {"+65 9123 4567"}}, error));
    ASSERT_TRUE(AddressBookWriter::add(older.addressBook(),
                                       {"Ah", "Kow", std::nullopt, {"9123 4568"}}, error));
    // Has a number but no name, so it is never added and is counted apart from the duplicates, on
    // the second import too.
    ASSERT_TRUE(AddressBookWriter::add(older.addressBook(),
                                       {std::nullopt, std::nullopt, std::nullopt, {"999"}}, error));
    EXPECT_EQ(importBackup(older.folder()).status, 0);
    // By now the device holds the call, Mei from the first import and Ah Kow from before it, hence
    // 1 call and 2 contacts skipped.
    const CommandOutcome again = importBackup(older.folder());
    EXPECT_NE(again.out.find("added 0 calls, skipped 1 already in the history, could not read 0; "
                             "added 0 contacts, skipped 2 already in the address book and 1 "
                             "without a name or a phone number"),
              std::string::npos)
        << again.out;

    // Repeats the older backup's call and adds one later call, as two backups of one phone would.
    // It has no address book, which does not stop the calls from being imported.
    Backup newer(device, "newer", {});
    writeStore(newer.store(),
               {StoreCall{"'+6591234567'", dateOf(kStart), "65", "0", "1", "1"},
                StoreCall{"'+6591234569'", dateOf(kStart + 500), "7", "1", "1", "1"}});
    const CommandOutcome overlap = importBackup(newer.folder());
    EXPECT_NE(overlap.out.find("added 1 call, skipped 1 already in the history"), std::string::npos)
        << overlap.out;
    // One call from each backup; the shared one is stored once.
    EXPECT_EQ(historyRows(device).size(), 2u);
}

// Damaged backups: one clear line; the history and the address book as they were.
struct BackupDamageCase {
    const char* name;
    // Receives a backup that already has its manifests and an address book, spoils or completes
    // it, and returns the folder to import, which may be the parent or another folder.
    std::function<std::filesystem::path(Backup&)> damage;  // the folder to import
    // Part of the error line; exactly one line of the error output has to contain it.
    const char* message;
};

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    // Replaces what was there, so it can overwrite a good manifest or database. The stream closes
    // on return, which puts the bytes on disk before the import reads them.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Pseudo-random bytes from a fixed seed, the same in each run, so a failure can be repeated. The
// unsigned arithmetic wraps without undefined behaviour.
std::string garbage(std::size_t size) {
    std::string bytes(size, '\0');
    unsigned seed = 5;
    for (char& c : bytes) {
        seed = seed * 1103515245 + 12345;
        // Takes higher bits because the lowest bits of such a generator repeat after a few steps.
        // With a 32-bit unsigned the first seed becomes 1222621274, and shifting by 16 gives the
        // byte 0xDF, which already differs from the "S" that opens an SQLite file.
        c = static_cast<char>(seed >> 16);
    }
    return bytes;
}

std::function<std::filesystem::path(Backup&)> withStore(std::vector<StoreCall> calls) {
    // Captures the calls by value: the function runs inside the test, long after withStore() has
    // returned and its parameter is gone.
    return [calls](Backup& backup) {
        writeStore(backup.store(), calls);
        return backup.folder();
    };
}

// Changes one field of an otherwise valid call, so that field alone can cause the error. A date of
// -1000000000, for example, is -1000000000 + 978307200 = -21692800 in Unix time, which is the
// 1969-04-24 22:13:20 in the expected message.
StoreCall withField(std::string StoreCall::*field, std::string value) {
    StoreCall call;
    call.*field = std::move(value);
    return call;
}

class IPhoneDamageTest : public ::testing::TestWithParam<BackupDamageCase> {};

TEST_P(IPhoneDamageTest, EndsWithAClearLineAndNothingChanged) {
    const BackupDamageCase& c = GetParam();
    TestDevice device;
    // The device starts with a call and a contact of its own, so the comparison at the end would
    // also notice existing data being lost.
    device.addCall("+6590000000", kStart - 1000, 42, true);
    device.addContact("Ah", "Kow", std::nullopt, {"91234568"});
    // Taken before the import and compared byte for byte afterwards, which catches even a write
    // that leaves the rows the same.
    const std::string history = fileBytes(device.historyPath());
    const std::string book = fileBytes(DevicePaths::addressBook());
    Backup backup(device, "b", {});
    std::string error;
    // A good contact that the device lacks. If contacts were saved before a fault in the calls was
    // found, the address book would change and the test would fail. It also means the case without
    // a call history still has something to import, yet must end in an error.
    AddressBookWriter::add(backup.addressBook(), {"Mei", "Tan", std::nullopt, {"91234567"}}, error);
    // Runs after the contact is added, because some cases overwrite the address book or
    // Manifest.db, and adding through a spoiled Manifest.db would not work.
    const std::filesystem::path folder = c.damage(backup);
    const CommandOutcome outcome = importBackup(folder);
    EXPECT_EQ(outcome.status, 1) << outcome.out << outcome.err;
    EXPECT_EQ(linesWith(outcome.err, c.message).size(), 1u) << outcome.err;
    EXPECT_TRUE(onlyToolLines(outcome.err)) << outcome.err;
    // Keeps the message short even when the bad value is huge: the address of 100,000,000
    // characters must not be echoed.
    EXPECT_LT(outcome.err.size(), 500u) << outcome.err;
    // Compared with == inside EXPECT_TRUE because EXPECT_EQ would print both binary databases on a
    // failure.
    EXPECT_TRUE(fileBytes(device.historyPath()) == history) << "the history changed";
    EXPECT_TRUE(fileBytes(DevicePaths::addressBook()) == book) << "the address book changed";
}

INSTANTIATE_TEST_SUITE_P(
    Damage, IPhoneDamageTest,
    ::testing::Values(
        BackupDamageCase{"Encrypted",
                         [](Backup& backup) {
                             writeStore(backup.store(), {StoreCall{}});
                             plist_t manifest = plist_new_dict();
                             plist_dict_set_item(manifest, "IsEncrypted", plist_new_bool(1));
                             EXPECT_TRUE(PropertyList::writeFile(backup.folder() / "Manifest.plist",
                                                                 manifest));
                             plist_free(manifest);
                             // An encrypted backup's Manifest.db is no database either.
                             writeBytes(backup.folder() / "Manifest.db", garbage(4096));
                             return backup.folder();
                         },
                         "is an encrypted backup, which cannot be read: turn the phone's backup "
                         "encryption off ('idevicebackup2 encryption off PASSWORD')"},
        BackupDamageCase{"NotABackup",
                         [](Backup& backup) {
                             std::filesystem::create_directories(backup.parent() / "empty");
                             return backup.parent() / "empty";
                         },
                         "is not an iPhone backup (it has no Manifest.plist)"},
        BackupDamageCase{"BackupsOfSeveralPhones",
                         [](Backup& backup) {
                             std::filesystem::create_directories(backup.parent() / "other");
                             std::filesystem::copy(backup.folder() / "Manifest.plist",
                                                   backup.parent() / "other" / "Manifest.plist");
                             return backup.parent();
                         },
                         "holds the backups of several phones"},
        BackupDamageCase{"ManifestPlistGarbage",
                         [](Backup& backup) {
                             writeBytes(backup.folder() / "Manifest.plist", garbage(300));
                             return backup.folder();
                         },
                         "Manifest.plist cannot be read as a property list"},
        BackupDamageCase{"ManifestPlistNestedPastTheLimit",
                         [](Backup& backup) {
                             writeBytes(backup.folder() / "Manifest.plist",
                                        nestedPropertyList(ListForm::Binary, 200000));
                             return backup.folder();
                         },
                         "Manifest.plist cannot be read as a property list"},
        BackupDamageCase{"ManifestDbGarbage",
                         [](Backup& backup) {
                             writeStore(backup.store(), {StoreCall{}});
                             writeBytes(backup.folder() / "Manifest.db", garbage(8192));
                             return backup.folder();
                         },
                         "Manifest.db: not an SQLite database"},
        BackupDamageCase{"AListedFileIsMissing",
                         [](Backup& backup) {
                             backup.store();  // listed, never written
                             return backup.folder();
                         },
                         "but does not hold it: the backup is incomplete"},
        BackupDamageCase{"NoCallHistory", [](Backup& backup) { return backup.folder(); },
                         "the backup holds no call history"},
        BackupDamageCase{"StoreGarbage",
                         [](Backup& backup) {
                             writeBytes(backup.store(), garbage(16384));
                             return backup.folder();
                         },
                         "CallHistory.storedata: not an SQLite database"},
        BackupDamageCase{"StoreCutOff",
                         [](Backup& backup) {
                             std::vector<StoreCall> calls(3000);
                             for (std::size_t i = 0; i < calls.size(); ++i) {
                                 calls[i].date = dateOf(kStart + 60 * static_cast<std::int64_t>(i));
                             }
                             const std::filesystem::path store = backup.store();
                             writeStore(store, calls);
                             std::filesystem::resize_file(store,
                                                          std::filesystem::file_size(store) / 2);
                             return backup.folder();
                         },
                         "CallHistory.storedata: damaged (database disk image is malformed)"},
        BackupDamageCase{"StoreOfAnotherKind",
                         [](Backup& backup) {
                             TestDevice::exec(backup.store(),
                                              "CREATE TABLE ZCONTACT (Z_PK INTEGER)");
                             return backup.folder();
                         },
                         "no table ZCALLRECORD: not a call history of iOS 8 or later"},
        BackupDamageCase{"StoreWithoutADateColumn",
                         [](Backup& backup) {
                             TestDevice::exec(backup.store(),
                                              "CREATE TABLE ZCALLRECORD (Z_PK INTEGER PRIMARY KEY, "
                                              "ZADDRESS, ZDURATION, ZORIGINATED)");
                             return backup.folder();
                         },
                         "table ZCALLRECORD has no column ZDATE"},
        BackupDamageCase{"OldHistoryWithoutFlags",
                         [](Backup& backup) {
                             TestDevice::exec(backup.legacyHistory(),
                                              "CREATE TABLE call (ROWID INTEGER PRIMARY KEY, "
                                              "address, date, duration)");
                             return backup.folder();
                         },
                         "table call has no column flags"},
        BackupDamageCase{"DateAsText", withStore({withField(&StoreCall::date, "'yesterday'")}),
                         "ZCALLRECORD row 1: date 'yesterday' is not a number of seconds"},
        BackupDamageCase{"DateBefore1970", withStore({withField(&StoreCall::date, "-1000000000")}),
                         "ZCALLRECORD row 1: date 1969-04-24 22:13:20 UTC is before 1970"},
        BackupDamageCase{"DateFarInTheFuture",
                         withStore({withField(&StoreCall::date, "3000000000")}),
                         "is after 2038-01-19 03:14:07 UTC"},
        BackupDamageCase{"DateBeyondTheCalendar", withStore({withField(&StoreCall::date, "1e12")}),
                         "ZCALLRECORD row 1: date @1000978307200 is after 2038-01-19 03:14:07 UTC"},
        BackupDamageCase{"NegativeLength", withStore({withField(&StoreCall::duration, "-5")}),
                         "ZCALLRECORD row 1: negative length -5"},
        BackupDamageCase{"NoDirection", withStore({withField(&StoreCall::originated, "NULL")}),
                         "ZCALLRECORD row 1: ZORIGINATED NULL is not 0 or 1"},
        BackupDamageCase{"AddressNotUtf8",
                         withStore({withField(&StoreCall::address, "X'2b36359a'")}),
                         "is not UTF-8 text"},
        BackupDamageCase{"AnAddressOf100MB",
                         withStore({withField(&StoreCall::address,
                                              "replace(hex(zeroblob(50000000)), '0', '7')")}),
                         "a number longer than the 256 bytes the history keeps"},
        BackupDamageCase{"AddressBookGarbage",
                         [](Backup& backup) {
                             writeStore(backup.store(), {StoreCall{}});
                             writeBytes(backup.addressBook(), garbage(8192));
                             return backup.folder();
                         },
                         "the backup's AddressBook.sqlitedb: not an SQLite database"}),
    CaseName());

}  // namespace

}  // namespace tollmeter::test
