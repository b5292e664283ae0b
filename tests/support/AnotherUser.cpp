/*
 * Starts a program under another uid by putting setpriv in front of it and handing the whole
 * command to ChildProcess. The words for setpriv are built apart from the run, so a caller can
 * also start the program itself and keep it running. Nothing here checks for root before acting:
 * available() has to be asked first, and give() has to hand over the files the program needs as
 * that uid.
 */
#include "tests/support/AnotherUser.h"

#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace tollmeter::test {

bool AnotherUser::available() {
    return ::geteuid() == 0 && ::access(setpriv().c_str(), X_OK) == 0;
}

// Means something only after available() returned false: for root it names setpriv without looking
// for it again.
const char* AnotherUser::skipReason() {
    return ::geteuid() != 0 ? "only root can run the programs as another user (setpriv --reuid)"
                            : "setpriv is not installed (util-linux)";
}

// Uses lchown so that a link changes owner and its target does not.
void AnotherUser::give(const std::filesystem::path& path, uid_t uid) {
    if (::lchown(path.c_str(), uid, static_cast<gid_t>(uid)) != 0) {
        throw std::runtime_error("cannot give " + path.string() + " to uid " + std::to_string(uid));
    }
    std::error_code ec;
    // symlink_status keeps a link to a folder from being walked as that folder. The iterator below
    // does not follow such links either.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(path, ec))) {
        return;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
        if (::lchown(entry.path().c_str(), uid, static_cast<gid_t>(uid)) != 0) {
            throw std::runtime_error("cannot give " + entry.path().string() + " to uid " +
                                     std::to_string(uid));
        }
    }
}

std::filesystem::path AnotherUser::setpriv() {
    for (const char* place : {"/usr/bin/setpriv", "/bin/setpriv"}) {
        if (::access(place, X_OK) == 0) {
            return place;
        }
    }
    // With no setpriv found, this path fails the access check in available().
    return "/usr/bin/setpriv";
}

std::vector<std::string> AnotherUser::arguments(uid_t uid, const std::filesystem::path& program,
                                                const std::vector<std::string>& arguments) {
    // Has no argv[0], which ChildProcess adds. The options come before the program; what follows
    // it is the program's own.
    std::vector<std::string> words = {"--reuid=" + std::to_string(uid),
                                      "--regid=" + std::to_string(uid), "--clear-groups",
                                      program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

ChildProcess::Finished AnotherUser::run(uid_t uid, const std::filesystem::path& program,
                                        const std::vector<std::string>& arguments,
                                        const std::vector<std::string>& environment) {
    return ChildProcess::run(setpriv(), AnotherUser::arguments(uid, program, arguments),
                             environment);
}

}  // namespace tollmeter::test
