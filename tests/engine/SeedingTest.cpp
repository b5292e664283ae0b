#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/CallHelper.h"
#include "engine/DataFolder.h"
#include "platform/DevicePaths.h"
#include "platform/DeviceRoot.h"
#include "platform/PrivateFile.h"
#include "platform/SystemVersion.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"
#include "settings/SyncCycle.h"
#include "tests/support/TestDevice.h"

namespace tollmeter::test {

namespace {

namespace fs = std::filesystem;

// Comparing the result with a plain string fails when it holds no value, so a check against ""
// also shows that the file could be read.
std::optional<std::string> bytesOf(const fs::path& path) {
    return PrivateFile::read(path);
}

// The mask drops the file type bits, so a regular file with st_mode 0100600 gives 0600. A failed
// stat gives 0, which never equals an expected 0600.
unsigned modeOf(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return 0;
    }
    return static_cast<unsigned>(info.st_mode) & 0777u;
}

// The names in the data folder, sorted.
std::vector<fs::path> dataFolderFiles() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(DevicePaths::dataFolder())) {
        files.push_back(entry.path().filename());
    }
    // A directory iterator has no fixed order, so without sorting, the comparisons with literal
    // lists could fail at random.
    std::sort(files.begin(), files.end());
    return files;
}

// One call of the report callback, with what the data folder held at that moment.
struct Report {
    bool copied;
    std::string error;
    // Both flags are taken inside the callback. Once seeding has returned, both files may be there
    // and the order of the copies can't be seen any more.
    bool storeExisted;
    bool settingsExisted;
};

class SeedingTest : public ::testing::Test {
protected:
    // The callback writes to a local vector by reference, so it has to run before copyIfNeeded
    // returns. The tests read the order of the reports as the order of the copies: store first,
    // then settings.
    std::vector<Report> seed() {
        std::vector<Report> reports;
        DataFolder::copyIfNeeded([&](bool copied, const std::string& error) {
            reports.push_back({copied, error, fs::exists(DevicePaths::callStore()),
                               fs::exists(DevicePaths::settingsFile())});
        });
        return reports;
    }

    // GoogleTest builds a new fixture object for each test, so every test starts with its own
    // device.
    TestDevice device;
};

TEST_F(SeedingTest, FirstStartCopiesTheCallStoreThenTheSettings) {
    // A plain TestDevice brings the seeds but neither target file. The test rests on that, so it
    // is asserted before anything is copied.
    ASSERT_FALSE(fs::exists(DevicePaths::callStore()));
    ASSERT_FALSE(fs::exists(DevicePaths::settingsFile()));
    ::chmod(DevicePaths::seedCallStore().c_str(), 0644);
    ::chmod(DevicePaths::seedSettingsFile().c_str(), 0644);

    const std::vector<Report> reports = seed();
    // An ASSERT, not an EXPECT, because the indexing below would read past the end of a shorter
    // vector.
    ASSERT_EQ(reports.size(), 2u);
    // The first report comes after the call store alone was copied.
    EXPECT_TRUE(reports[0].copied);
    EXPECT_TRUE(reports[0].error.empty());
    EXPECT_TRUE(reports[0].storeExisted);
    // This is what fixes the order: at the first report the settings file must not exist yet.
    EXPECT_FALSE(reports[0].settingsExisted);
    EXPECT_TRUE(reports[1].copied);
    EXPECT_TRUE(reports[1].error.empty());
    EXPECT_TRUE(reports[1].settingsExisted);

    EXPECT_EQ(bytesOf(DevicePaths::callStore()), bytesOf(DevicePaths::seedCallStore()));
    EXPECT_EQ(bytesOf(DevicePaths::settingsFile()), bytesOf(DevicePaths::seedSettingsFile()));
    // The seeds were set to 0644 above, so 0600 here shows that a copy gets its own mode and
    // doesn't take over the one of its seed.
    EXPECT_EQ(modeOf(DevicePaths::callStore()), 0600u);
    EXPECT_EQ(modeOf(DevicePaths::settingsFile()), 0600u);
    // The seeds stay where they are, and no temporary file is left behind.
    EXPECT_TRUE(fs::exists(DevicePaths::seedCallStore()));
    EXPECT_EQ(dataFolderFiles(), (std::vector<fs::path>{"properties.plist", "voxtally.db"}));
    // Equal bytes don't show that the seed is usable. The query does: it needs a valid database
    // with a call table, and that table must be empty.
    EXPECT_EQ(TestDevice::queryInt(DevicePaths::callStore(), "select count(*) from call"), 0);
}

TEST_F(SeedingTest, OnlyTheMissingSettingsFileIsCopied) {
    device.seed();
    // The seed holds no calls, so this row marks the store as used. If the seed were copied over
    // it, storeRows() would come back empty.
    TestDevice::exec(DevicePaths::callStore(),
                     "insert into call (address, date, duration, flags, id) values "
                     "('+6591234567', 1000, 60, 4, 1)");
    fs::remove(DevicePaths::settingsFile());

    const std::vector<Report> reports = seed();
    // A file that needs no copy gives no report, so the single report here belongs to the settings
    // file.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].copied);
    EXPECT_EQ(device.storeRows(), std::vector<std::string>{"+6591234567|1000|60|4"});
    EXPECT_EQ(bytesOf(DevicePaths::settingsFile()), bytesOf(DevicePaths::seedSettingsFile()));
    EXPECT_EQ(modeOf(DevicePaths::settingsFile()), 0600u);
}

TEST_F(SeedingTest, OnlyTheMissingCallStoreIsCopied) {
    device.seed();
    // Makes the settings differ from what device.seed() put there, so that an unwanted copy would
    // show up in the byte comparison.
    device.writeSettings({{"badgetype", "<integer>4</integer>"}});
    const std::optional<std::string> settings = bytesOf(DevicePaths::settingsFile());
    fs::remove(DevicePaths::callStore());

    const std::vector<Report> reports = seed();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].copied);
    EXPECT_EQ(bytesOf(DevicePaths::settingsFile()), settings);
    EXPECT_EQ(bytesOf(DevicePaths::callStore()), bytesOf(DevicePaths::seedCallStore()));
}

TEST_F(SeedingTest, BothPresentNothingIsCopiedOrReported) {
    device.seed();
    device.writeSettings({{"callquota", "<integer>100</integer>"}});
    const std::optional<std::string> store = bytesOf(DevicePaths::callStore());
    const std::optional<std::string> settings = bytesOf(DevicePaths::settingsFile());

    // No report at all is expected, not even one that says nothing was done. The bytes are
    // compared as well, since a silent copy would give no report either.
    EXPECT_TRUE(seed().empty());
    EXPECT_EQ(bytesOf(DevicePaths::callStore()), store);
    EXPECT_EQ(bytesOf(DevicePaths::settingsFile()), settings);
    // Without a callback it is just as quiet.
    DataFolder::copyIfNeeded();
    EXPECT_EQ(bytesOf(DevicePaths::settingsFile()), settings);
}

TEST_F(SeedingTest, DamagedFilesAreLeftAlone) {
    using namespace std::string_literals;
    // The s suffix keeps the whole literal, including the zero byte after "SQLite format 3". Built
    // from a plain char pointer, the string would end there and hold just 15 bytes.
    const std::string damagedStore = "SQLite format 3\0 garbage after the header\x01\x02\x03"s;
    const std::string damagedSettings = "<?xml version=\"1.0\"?><plist><dict><key>";
    device.writeFile(DevicePaths::callStore(), damagedStore);
    device.writeFile(DevicePaths::settingsFile(), damagedSettings);

    // Only emptiness counts, not whether the contents make sense: both files hold bytes, so
    // neither is replaced, even though neither can be used.
    EXPECT_TRUE(seed().empty());
    EXPECT_EQ(bytesOf(DevicePaths::callStore()), damagedStore);
    EXPECT_EQ(bytesOf(DevicePaths::settingsFile()), damagedSettings);
}

// An empty file holds nothing (a store that an operation created after its
// seeding had failed, a settings file cut short): it is seeded like a
// missing one.
TEST_F(SeedingTest, EmptyFilesAreSeededOver) {
    device.writeFile(DevicePaths::callStore(), "");
    device.writeFile(DevicePaths::settingsFile(), "");
    const std::vector<Report> reports = seed();
    ASSERT_EQ(reports.size(), 2u);
    for (const Report& report : reports) {
        EXPECT_TRUE(report.copied) << report.error;
    }
    EXPECT_EQ(bytesOf(DevicePaths::callStore()), bytesOf(DevicePaths::seedCallStore()));
    EXPECT_EQ(bytesOf(DevicePaths::settingsFile()), bytesOf(DevicePaths::seedSettingsFile()));
    EXPECT_EQ(modeOf(DevicePaths::callStore()), 0600u);
    EXPECT_EQ(modeOf(DevicePaths::settingsFile()), 0600u);
    EXPECT_EQ(dataFolderFiles(), (std::vector<fs::path>{"properties.plist", "voxtally.db"}));
    // Both files now hold something, so a second run has nothing to do.
    EXPECT_TRUE(seed().empty());
}

// A program died within a transaction on the empty store: its journal
// records an empty database, and SQLite would play it back over the seed.
TEST_F(SeedingTest, JournalBesideAnEmptyStoreIsNotPlayedBackOverTheSeed) {
    device.writeFile(DevicePaths::callStore(), "");
    // The transaction is left open in a child process, as closing the database normally would roll
    // it back and remove the journal.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sqlite3* db = nullptr;
        sqlite3_open(DevicePaths::callStore().c_str(), &db);
        // Without syncing, the journal is hot from its first write on.
        sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN; CREATE TABLE t (a)", nullptr, nullptr,
                     nullptr);
        ::_exit(0);  // dies before the commit
    }
    int status = 0;
    // The child must be gone before seeding starts. Its file locks end with it, and SQLite treats
    // a journal as left over only when no live process holds the lock for it.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const fs::path journal = DevicePaths::callStore().string() + "-journal";
    ASSERT_TRUE(fs::exists(journal));
    // The new table was still in the child's page cache when it died, so the store itself has
    // length 0 and counts as empty for the seeding.
    ASSERT_TRUE(PrivateFile::isEmptyFile(DevicePaths::callStore()));

    ASSERT_EQ(seed().size(), 2u);
    EXPECT_FALSE(fs::exists(journal));
    // Reading is the moment when SQLite would play back a leftover journal. It would cut the store
    // to its recorded size of zero pages, and the call table would be gone.
    EXPECT_EQ(TestDevice::queryInt(DevicePaths::callStore(), "select count(*) from call"), 0);
    // Compared after the query, so that a playback caused by opening the store would show here
    // too.
    EXPECT_EQ(bytesOf(DevicePaths::callStore()), bytesOf(DevicePaths::seedCallStore()));
}

// A first start on a full disk: no file of the data folder can grow. The
// seeding leaves nothing behind, the sync then opens (and so creates) an
// empty store; the next start, with room again, seeds both files and the
// sync works.
TEST_F(SeedingTest, FirstStartOnAFullDiskIsSeededAtTheNextStart) {
    device.addCall("+6591234567", 1000, 60, false);
    // The size limit holds for a whole process and a lowered hard limit can't normally be raised
    // again, so it is set in a child and ends with it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Every write that makes a file grow fails (EFBIG), as on a full disk.
        ::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit are both 0 bytes. Files can still be created and opened, but the
        // first byte written to one fails, which is how an empty store can come about.
        const rlimit noRoom{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &noRoom);
        // Failed expectations in the child would not reach the parent's test result, so the
        // findings are gathered in plain variables and passed on as exit code 0 or 1.
        int reports = 0;
        bool allFailed = true;
        DataFolder::copyIfNeeded([&](bool copied, const std::string& error) {
            ++reports;
            allFailed =
                allFailed && !copied && error.find("couldn't be written") != std::string::npos;
        });
        SettingsFile settings = SettingsFile::load();
        // An empty store has no tables, so the sync's insert can't be prepared, and the test
        // expects the code for that.
        const int code = SyncCycle::syncCallStore(settings);
        ::_exit(reports == 2 && allFailed && code == CallHelper::kSyncInsertUnprepared ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WEXITSTATUS means something only after a normal exit, so WIFEXITED is tested first. A child
    // killed by a signal fails here too, with the raw status printed.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_TRUE(PrivateFile::isEmptyFile(DevicePaths::callStore()));
    ASSERT_FALSE(fs::exists(DevicePaths::settingsFile()));
    // Just the empty store made by the sync is left: no settings file and no temporary from the
    // failed copies.
    EXPECT_EQ(dataFolderFiles(), std::vector<fs::path>{"voxtally.db"});

    const std::vector<Report> reports = seed();
    ASSERT_EQ(reports.size(), 2u);
    for (const Report& report : reports) {
        EXPECT_TRUE(report.copied) << report.error;
    }
    SettingsFile settings = SettingsFile::load();
    EXPECT_EQ(SyncCycle::syncCallStore(settings), CallHelper::kSyncOK);
    EXPECT_EQ(device.storeRows(), std::vector<std::string>{"+6591234567|1000|60|4"});
    // The settings are loaded again, so the value comes from disk. It is 1001, one more than the
    // date 1000 of the call just synced.
    EXPECT_EQ(SettingsFile::load().integerValue(SettingsKeys::kLastSyncRDate), 1001);
}

// Seeding never replaces a file that holds something, also one that the
// other program put in place (and wrote into) meanwhile.
TEST_F(SeedingTest, CopiesNeverReplaceAFileThatHoldsSomething) {
    const fs::path seedFile = DevicePaths::seedSettingsFile();
    const fs::path taken = DevicePaths::dataFolder() / "taken";
    const fs::path empty = DevicePaths::dataFolder() / "empty";
    const fs::path missing = DevicePaths::dataFolder() / "missing";
    device.writeFile(taken, "the other program's file");
    device.writeFile(empty, "");
    std::string error;

    // The two copies have opposite conditions: copyIfAbsent refuses any existing target, even an
    // empty one, while copyOverEmpty needs a target that exists and is empty. These four calls
    // cover the refusals.
    EXPECT_FALSE(PrivateFile::copyIfAbsent(seedFile, taken, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(PrivateFile::copyIfAbsent(seedFile, empty, error));
    EXPECT_FALSE(PrivateFile::copyOverEmpty(seedFile, taken, error));
    EXPECT_FALSE(PrivateFile::copyOverEmpty(seedFile, missing, error));
    EXPECT_EQ(bytesOf(taken), "the other program's file");
    EXPECT_EQ(bytesOf(empty), "");
    EXPECT_FALSE(fs::exists(missing));

    EXPECT_TRUE(PrivateFile::copyOverEmpty(seedFile, empty, error)) << error;
    EXPECT_EQ(bytesOf(empty), bytesOf(seedFile));
    // The fixture's seed() isn't called here, so the exact list shows that neither the refused
    // copies nor the successful one left a temporary behind.
    EXPECT_EQ(dataFolderFiles(), (std::vector<fs::path>{"empty", "taken"}));
}

TEST_F(SeedingTest, MissingSeedIsReportedAndLeavesTheTargetMissing) {
    fs::remove(DevicePaths::seedSettingsFile());
    const std::vector<Report> reports = seed();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_TRUE(reports[0].copied);
    EXPECT_FALSE(reports[1].copied);
    EXPECT_FALSE(reports[1].error.empty());
    EXPECT_FALSE(fs::exists(DevicePaths::settingsFile()));
    EXPECT_TRUE(fs::exists(DevicePaths::callStore()));

    // The next start tries again and still does not create the file.
    const std::vector<Report> again = seed();
    // The store was copied in the first run and is skipped now. The settings are tried again, so a
    // failure is not remembered between runs.
    ASSERT_EQ(again.size(), 1u);
    EXPECT_FALSE(again[0].copied);
    EXPECT_FALSE(fs::exists(DevicePaths::settingsFile()));
}

TEST_F(SeedingTest, FailedCallStoreCopyStillSeedsTheSettings) {
    fs::remove(DevicePaths::seedCallStore());
    const std::vector<Report> reports = seed();
    ASSERT_EQ(reports.size(), 2u);
    // The store comes first, so its failure must not end the run before the settings are copied.
    EXPECT_FALSE(reports[0].copied);
    EXPECT_FALSE(reports[0].error.empty());
    EXPECT_TRUE(reports[1].copied);
    EXPECT_FALSE(fs::exists(DevicePaths::callStore()));
    EXPECT_TRUE(fs::exists(DevicePaths::settingsFile()));
}

TEST_F(SeedingTest, MissingDataFolderIsReportedAndNotCreated) {
    fs::remove_all(DevicePaths::dataFolder());
    const std::vector<Report> reports = seed();
    ASSERT_EQ(reports.size(), 2u);
    for (const Report& report : reports) {
        EXPECT_FALSE(report.copied);
        EXPECT_FALSE(report.error.empty());
    }
    // The folder itself is a precondition: a copy fails without it and does not create it.
    EXPECT_FALSE(fs::exists(DevicePaths::dataFolder()));
}

// --- Where the system call history is -----------------------------------------

TEST(CallHistoryPathTest, PathFollowsTheSystemVersion) {
    struct Case {
        const char* version;
        const char* devicePath;
    };
    const char* mobile = "/private/var/mobile/Library/CallHistory/call_history.db";
    const char* wireless = "/private/var/wireless/Library/CallHistory/call_history.db";
    // The switch lies at 4.0, with 3.99 still on the mobile side. 10.2 shows that versions compare
    // as numbers, since as text it would sort before 4.0. An empty or unreadable version counts as
    // 0 and so takes the mobile path.
    const Case cases[] = {
        {"3.0", mobile},    {"3.1.3", mobile},   {"3.2", mobile},     {"3.99", mobile},
        {"4.0", wireless},  {"4.2.1", wireless}, {"4.3.5", wireless}, {"7.1", wireless},
        {"10.2", wireless}, {"", mobile},        {"abc", mobile},
    };
    TestDevice device;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("version \"") + c.version + "\"");
        device.setVersion(c.version);
        EXPECT_EQ(CallHelper::getDBPath(), DeviceRoot::resolve(c.devicePath));
        // Works out the path a second time without DeviceRoot. relative_path() takes off the
        // leading slash, because joining an absolute path with / would drop the root and point at
        // the real system.
        EXPECT_EQ(CallHelper::getDBPath(), device.root() / fs::path(c.devicePath).relative_path());
    }
    // No version file at all: version 0.
    fs::remove(DevicePaths::systemVersion());
    EXPECT_EQ(CallHelper::getDBPath(), DeviceRoot::resolve(mobile));
}

TEST(CallHistoryPathTest, PathDoesNotDependOnWhichFileExists) {
    TestDevice device("4.3.5");
    // Only the other version's history exists: the version still decides.
    fs::remove(device.historyPath());
    const fs::path mobile =
        DeviceRoot::resolve("/private/var/mobile/Library/CallHistory/call_history.db");
    // An empty file is enough, as only its existence could tempt the lookup away from the version.
    device.writeFile(mobile, "");
    EXPECT_EQ(CallHelper::getDBPath(),
              DeviceRoot::resolve("/private/var/wireless/Library/CallHistory/call_history.db"));
}

TEST(SystemVersionTest, LeadingNumber) {
    struct Case {
        const char* text;
        float value;
    };
    // The number ends at the first character that can't belong to it: 4.2.1 stops at the second
    // dot and gives 4.2. Leading blanks are skipped, and a text without digits, even a lone dot,
    // gives 0.
    const Case cases[] = {
        {"4.2.1", 4.2f}, {"4.0", 4.0f},  {"3.1.3", 3.1f},   {"10.2", 10.2f},
        {"7", 7.0f},     {"abc", 0.0f},  {"", 0.0f},        {".", 0.0f},
        {"4.", 4.0f},    {" 5.1", 5.1f}, {"6.1beta", 6.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_FLOAT_EQ(SystemVersion::leadingNumber(c.text), c.value);
    }
}

TEST(SystemVersionTest, ReadsTheDeviceVersionFile) {
    TestDevice device("4.3.5");
    EXPECT_EQ(SystemVersion::systemVersion(), "4.3.5");
    EXPECT_FLOAT_EQ(SystemVersion::current(), 4.3f);
    device.writeFile(DevicePaths::systemVersion(), "not a property list");
    // A version file that can't be parsed gives an empty text, and that in turn the number 0, the
    // same as for text without digits.
    EXPECT_EQ(SystemVersion::systemVersion(), "");
    EXPECT_FLOAT_EQ(SystemVersion::current(), 0.0f);
}

}  // namespace

}  // namespace tollmeter::test
