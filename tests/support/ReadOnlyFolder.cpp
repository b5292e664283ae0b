/*
 * Runs a program under unshare with one folder remounted read-only, and leaves a database with an
 * interrupted update. The mount lasts only as long as the namespace, so the folder stays writable
 * for the test itself. The database part forks a writer that exits inside its transaction, and the
 * parent checks for the journal afterwards.
 */
#include "ReadOnlyFolder.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace tollmeter::test {

namespace {

const char* const kUnshare = "/usr/bin/unshare";

// $0 is the folder, the rest the program and its arguments.
const char* const kScript =
    "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && exec \"$@\"";

}  // namespace

bool ReadOnlyFolder::available() {
    std::error_code ec;
    if (!std::filesystem::exists(kUnshare, ec)) {
        return false;
    }
    const std::filesystem::path probe = std::filesystem::temp_directory_path();
    // Tries the real script on the temporary folder with true as the program, so a refused mount
    // shows as a nonzero status.
    const ChildProcess::Finished finished =
        ChildProcess::run(kUnshare, {"-m", "sh", "-c", kScript, probe.string(), "true"});
    return finished.status == 0;
}

ChildProcess::Finished ReadOnlyFolder::run(const std::filesystem::path& folder,
                                           const std::filesystem::path& program,
                                           const std::vector<std::string>& arguments) {
    // sh takes the folder as $0, which leaves the program and its arguments as "$@" for exec.
    std::vector<std::string> all{"-m", "sh", "-c", kScript, folder.string(), program.string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return ChildProcess::run(kUnshare, all);
}

void leaveHotJournal(const std::filesystem::path& database, const std::string& table,
                     const std::string& column) {
    const pid_t writer = ::fork();
    if (writer < 0) {
        throw std::runtime_error("cannot fork");
    }
    if (writer == 0) {
        sqlite3* db = nullptr;
        sqlite3_open(database.c_str(), &db);
        // The tiny cache forces changed pages into the file before a commit. The names go into the
        // SQL unquoted, so they must be plain identifiers.
        const std::string sql = "PRAGMA cache_size = 2; BEGIN; UPDATE " + table + " SET " + column +
                                " = " + column + " + 1;";
        // The process ends without closing the database, as a close would roll the update back and
        // delete the journal.
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(writer, &status, 0);
    std::filesystem::path journal = database;
    journal += "-journal";
    if (!std::filesystem::exists(journal)) {
        throw std::runtime_error("the writer left no journal beside " + database.string());
    }
}

}  // namespace tollmeter::test
