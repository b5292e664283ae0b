#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/LocalDates.h"
#include "engine/Period.h"
#include "engine/Person.h"
#include "platform/Clock.h"
#include "platform/SqliteFailure.h"

namespace tollmeter::cli {

inline constexpr int kExitOk = 0;
// The device's files cannot be read (also when a read fails after part of
// a streamed output was written), no such call.
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;  // a wrong command line

// tollmeter-cli: the figures of the application over the device's call
// store and settings, for a terminal or a script. It reads the files and
// never writes them (it does not sync: the daemon keeps the store current).
// Commands: totals, report, calls, plans, forecast, explain; --json (and
// for calls --jsonl, --csv) for scripts, whose output does not depend on the
// locale but for the display texts it names so. The calls and the report
// are written as they are read, in constant memory. Errors as one line
// "tollmeter-cli: ..." on `err` with a status other than 0. One object per
// run; one thread.
class TollmeterCli {
public:
    TollmeterCli();
    ~TollmeterCli();

    int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

    static void printHelp(std::ostream& out);

    // "2m 5s", "45s", "2m", as the call list writes a length.
    static std::string lengthText(std::int64_t seconds);

private:
    struct Context;

    int fail(std::ostream& err, int status, const std::string& message);
    // "cannot read the call store PATH: SQLite's reason", status 1; a store
    // that only a writer can recover says so.
    int storeFailure(std::ostream& err, const SqliteFailure& failure);
    bool load(const CliOptions& options, Context& context, std::ostream& err, int& status);

    int totals(const Context& context, std::ostream& out, std::ostream& err);
    int report(const Context& context, std::ostream& out, std::ostream& err);
    int calls(const Context& context, std::ostream& out, std::ostream& err);
    int plans(const Context& context, std::ostream& out, std::ostream& err);
    int forecast(const Context& context, std::ostream& out, std::ostream& err);
    int explain(const Context& context, std::ostream& out, std::ostream& err);

    LocalDates m_dates;
};

}  // namespace tollmeter::cli
