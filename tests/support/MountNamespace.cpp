/*
 * Runs programs through unshare and a small shell script that prepares the mounts first, and makes
 * databases with an unfinished transaction. Both run functions build one argument list for sh, in
 * which the folder is $0, and hand back what ChildProcess reports. The mounts are made inside the
 * new namespace, so they vanish with it. leaveHotJournal forks a writer that ends in
 * mid-transaction and then uses isHotJournal to confirm the result.
 */
#include "tests/support/MountNamespace.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace tollmeter::test {

namespace {

const char* const kUnshare = "/usr/bin/unshare";

// $0 is the folder, the rest the program and its arguments.
const char* const kReadOnly =
    "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && exec \"$@\"";

// $0 the device root, $1 the size in kilobytes, the rest the program and its
// arguments. The program's status is the script's.
const char* const kSmallDisk =
    "disk=$(mktemp -d) && size=$1 && shift && mount -t tmpfs -o size=${size}k tmpfs \"$disk\" "
    "&& cp -a \"$0\"/. \"$disk\"/ || exit 125; "
    "TOLLMETER_DEVICE_ROOT=\"$disk\" \"$@\"; status=$?; "
    "find \"$0\" -mindepth 1 -delete && cp -a \"$disk\"/. \"$0\"/ || exit 125; "
    "umount \"$disk\"; rmdir \"$disk\"; exit $status";

}  // namespace

bool MountNamespace::available() {
    std::error_code ec;
    if (!std::filesystem::exists(kUnshare, ec)) {
        return false;
    }
    const std::filesystem::path probe = std::filesystem::temp_directory_path();
    // Runs the same script as runReadOnly, with true as the program, so status 0 means that the
    // unshare, the bind and the remount all worked.
    const ChildProcess::Finished finished =
        ChildProcess::run(kUnshare, {"-m", "sh", "-c", kReadOnly, probe.string(), "true"});
    return finished.status == 0;
}

ChildProcess::Finished MountNamespace::runReadOnly(const std::filesystem::path& folder,
                                                   const std::filesystem::path& program,
                                                   const std::vector<std::string>& arguments) {
    // The first word after the script becomes $0 and the rest "$@", so the folder must come
    // directly before the program.
    std::vector<std::string> all{"-m", "sh", "-c", kReadOnly, folder.string(), program.string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return ChildProcess::run(kUnshare, all);
}

ChildProcess::Finished MountNamespace::runOnSmallDisk(const std::filesystem::path& deviceRoot,
                                                      std::int64_t kilobytes,
                                                      const std::filesystem::path& program,
                                                      const std::vector<std::string>& arguments) {
    // The size is $1, which the script shifts away before it runs "$@"; 64 here becomes the mount
    // option size=64k.
    std::vector<std::string> all{"-m",
                                 "sh",
                                 "-c",
                                 kSmallDisk,
                                 deviceRoot.string(),
                                 std::to_string(kilobytes),
                                 program.string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return ChildProcess::run(kUnshare, all);
}

bool isHotJournal(const std::filesystem::path& journal) {
    // The header SQLite writes before it changes the database; a journal
    // without it (a writer killed sooner) is not played back.
    static const unsigned char kMagic[] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    std::ifstream in(journal, std::ios::binary);
    char header[sizeof kMagic] = {};
    in.read(header, sizeof header);
    // A missing, empty or shorter file gives fewer than eight bytes and so counts as not hot.
    return in.gcount() == sizeof header && std::memcmp(header, kMagic, sizeof kMagic) == 0;
}

void leaveHotJournal(const std::filesystem::path& database, const std::string& change) {
    const pid_t writer = ::fork();
    if (writer < 0) {
        throw std::runtime_error("cannot fork");
    }
    if (writer == 0) {
        sqlite3* db = nullptr;
        sqlite3_open(database.c_str(), &db);
        // With two pages of cache, a change that touches more pages spills into the database file
        // before any commit, and SQLite must write the journal header first. No COMMIT follows.
        const std::string sql = "PRAGMA cache_size = 2; BEGIN; " + change + ";";
        // The result is not looked at here; the parent judges by the journal. Leaving by _exit
        // without sqlite3_close matters, since closing would roll back and remove the journal.
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(writer, &status, 0);
    // Appends to the file name itself: x.db gives x.db-journal, where the / operator would name a
    // child of x.db.
    std::filesystem::path journal = database;
    journal += "-journal";
    if (!isHotJournal(journal)) {
        throw std::runtime_error("the writer left no journal beside " + database.string());
    }
}

}  // namespace tollmeter::test
