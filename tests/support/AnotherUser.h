#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace tollmeter::test {

// Programs of the build run as an unprivileged user, through setpriv, so that
// the faults of ownership and permissions show as on a user's machine (root
// may read and write everything). Two uids without a name stand for the
// device's user and another local user. Only root can start a program as
// another user: available() tells, skipReason() says why not.
class AnotherUser {
public:
    static constexpr uid_t kOwner = 60901;     // the user of the device
    static constexpr uid_t kStranger = 60902;  // another local user

    static bool available();
    static const char* skipReason();

    // Gives `path` and everything below it (links themselves, never their
    // targets) to `uid`, with the group of the same number.
    static void give(const std::filesystem::path& path, uid_t uid);

    // setpriv and its arguments that start `program` with `arguments` as
    // `uid` (the group of the same number, no other groups).
    static std::filesystem::path setpriv();
    static std::vector<std::string> arguments(uid_t uid, const std::filesystem::path& program,
                                              const std::vector<std::string>& arguments);

    // Runs `program` to its end as `uid`.
    static ChildProcess::Finished run(uid_t uid, const std::filesystem::path& program,
                                      const std::vector<std::string>& arguments,
                                      const std::vector<std::string>& environment = {});
};

}  // namespace tollmeter::test
