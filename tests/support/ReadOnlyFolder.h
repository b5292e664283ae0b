#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace tollmeter::test {

// Runs a program of the build with a folder it may not write: the folder is
// bound read-only over itself in a mount namespace of the program's own
// (unshare), which holds for root too, whom no file mode keeps out.
class ReadOnlyFolder {
public:
    // Whether this machine lets a process make such a namespace.
    static bool available();

    static ChildProcess::Finished run(const std::filesystem::path& folder,
                                      const std::filesystem::path& program,
                                      const std::vector<std::string>& arguments);
};

// Leaves `database` as a writer killed within its transaction does, once its
// change outgrew its page cache and went into the file: with a hot journal
// beside it. The change adds one second to every `column` of `table`.
void leaveHotJournal(const std::filesystem::path& database, const std::string& table,
                     const std::string& column);

}  // namespace tollmeter::test
