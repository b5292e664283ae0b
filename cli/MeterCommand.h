#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "cli/CliOptions.h"
#include "cli/ExitStatus.h"
#include "cli/MeterContext.h"
#include "platform/SqliteFailure.h"

namespace tollmeter::cli {

// One command of tollmeter-cli over the device's files. run() checks the
// options against what the command takes, loads the context (the call
// store found readable, the settings, the range, the call type and the
// person) and gives it to execute(); every problem is one line
// "tollmeter-cli: ..." on `err` and the exit status. The command line is
// read once, by TollmeterCli, as its options may stand before the command's
// name. Never throws for bad input; one thread.
class MeterCommand {
public:
    virtual ~MeterCommand() = default;

    // The word that selects the command ("totals").
    virtual std::string_view name() const = 0;
    // One line for the list of commands.
    virtual std::string_view summary() const = 0;

    int run(const CliOptions& options, std::ostream& out, std::ostream& err);

    // Writes "tollmeter-cli: <message>" as one line and returns `status`.
    static int fail(std::ostream& err, int status, const std::string& message);

protected:
    // What the command takes beyond the options of every command.
    // --from and --to (forecast and explain have none).
    virtual bool hasRange() const { return true; }
    // --csv and --jsonl.
    virtual bool hasCallForms() const { return false; }
    // --at or --id, one of them.
    virtual bool hasMoment() const { return false; }
    // True where the application applies its saved call type and contact
    // filter (the main screen's figures and its call list): without --type
    // or --person the command counts those. Otherwise it counts both
    // directions of every person, as the report, the charts and the plan
    // comparison do.
    virtual bool followsSavedFilters() const { return false; }

    virtual int execute(MeterContext& context, std::ostream& out, std::ostream& err) = 0;

    // "cannot read the call store PATH: SQLite's reason", status 1; a store
    // that only a writer can recover says so.
    static int storeFailure(std::ostream& err, const SqliteFailure& failure);

private:
    bool load(const CliOptions& options, MeterContext& context, std::ostream& err,
              int& status) const;
};

}  // namespace tollmeter::cli
