#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace tollmeter::test {

// What one run of a command of the device tool (or of the tool as a whole)
// gave: its exit status and everything it wrote to each stream.
struct CommandOutcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a fresh `Runner` (a command, or the tool) on `args`, capturing both
// streams.
template <typename Runner>
CommandOutcome runCommand(const std::vector<std::string>& args) {
    Runner runner;
    std::ostringstream out;
    std::ostringstream err;
    const int status = runner.run(args, out, err);
    return {status, out.str(), err.str()};
}

}  // namespace tollmeter::test
