#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace tollmeter::test {

// Runs a program of the build in a mount namespace of its own (unshare), to
// give it a folder it may not write (which holds for root too, whom no file
// mode keeps out) or a small disk.
class MountNamespace {
public:
    // Whether this machine lets a process make such a namespace and mount in it.
    static bool available();

    // With `folder` bound read-only over itself.
    static ChildProcess::Finished runReadOnly(const std::filesystem::path& folder,
                                              const std::filesystem::path& program,
                                              const std::vector<std::string>& arguments);

    // With the device at `deviceRoot` on a file system of `kilobytes` (a
    // tmpfs holding a copy of it, written back when the program ends).
    static ChildProcess::Finished runOnSmallDisk(const std::filesystem::path& deviceRoot,
                                                 std::int64_t kilobytes,
                                                 const std::filesystem::path& program,
                                                 const std::vector<std::string>& arguments);
};

// Whether `journal` (a database's "-journal") holds a change to play back.
bool isHotJournal(const std::filesystem::path& journal);

// Leaves `database` as a writer killed within its transaction does, once its
// change outgrew its page cache and went into the file: with a hot journal
// beside it. `change` is the SQL of the change.
void leaveHotJournal(const std::filesystem::path& database, const std::string& change);

}  // namespace tollmeter::test
