#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/ExitStatus.h"

namespace tollmeter::cli {

class MeterCommand;

// tollmeter-cli: the figures of the application over the device's call
// store and settings, for a terminal or a script. It reads the files and
// never writes them (it does not sync: the daemon keeps the store current).
// Commands: totals, report, calls, plans, forecast, explain, one
// MeterCommand each; --json (and for calls --jsonl, --csv) for scripts,
// whose output does not depend on the locale but for the display texts it
// names so. The calls and the report are written as they are read, in
// constant memory. Errors as one line "tollmeter-cli: ..." on `err` with a
// status other than 0. One object per run; one thread.
class TollmeterCli {
public:
    TollmeterCli();
    ~TollmeterCli();

    // Reads the command line, answers --help and --version, and runs the
    // command it names.
    int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

    void printHelp(std::ostream& out) const;

private:
    MeterCommand* find(std::string_view name) const;

    std::vector<std::unique_ptr<MeterCommand>> m_commands;
};

}  // namespace tollmeter::cli
