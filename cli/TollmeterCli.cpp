#include "cli/TollmeterCli.h"

#include <algorithm>
#include <ostream>

#include "cli/CallsCommand.h"
#include "cli/ExplainCommand.h"
#include "cli/ForecastCommand.h"
#include "cli/MeterCommand.h"
#include "cli/PlansCommand.h"
#include "cli/ReportCommand.h"
#include "cli/TotalsCommand.h"

namespace tollmeter::cli {

TollmeterCli::TollmeterCli() {
    m_commands.push_back(std::make_unique<TotalsCommand>());
    m_commands.push_back(std::make_unique<ReportCommand>());
    m_commands.push_back(std::make_unique<CallsCommand>());
    m_commands.push_back(std::make_unique<PlansCommand>());
    m_commands.push_back(std::make_unique<ForecastCommand>());
    m_commands.push_back(std::make_unique<ExplainCommand>());
}

TollmeterCli::~TollmeterCli() = default;

MeterCommand* TollmeterCli::find(std::string_view name) const {
    for (const std::unique_ptr<MeterCommand>& command : m_commands) {
        if (command->name() == name) {
            return command.get();
        }
    }
    return nullptr;
}

void TollmeterCli::printHelp(std::ostream& out) const {
    out << "Usage: tollmeter-cli COMMAND [OPTIONS]\n"
           "The figures of Tollmeter from the device's call store and settings (read, never\n"
           "written). The device lives under TOLLMETER_DEVICE_ROOT, or\n"
           "$XDG_DATA_HOME/tollmeter/device.\n"
           "\n"
           "Commands:\n";
    for (const std::unique_ptr<MeterCommand>& command : m_commands) {
        std::string name(command->name());
        name.resize(std::max<std::size_t>(name.size(), 10), ' ');
        out << "  " << name << command->summary() << '\n';
    }
    out << "\n"
           "Options:\n"
           "  --from DATE     first day of the range (YYYY-MM-DD, local time)\n"
           "  --to DATE       last day of the range, included\n"
           "                  (default: the application's range: the fixed start date, or\n"
           "                  the billing cycle's start, to now)\n"
           "  --person NUMBER|all\n"
           "                  only the calls of this person's numbers, or of every person\n"
           "  --type in|out|both\n"
           "                  only incoming or outgoing calls, or both\n"
           "                  (default for totals and calls: the contact and the call type\n"
           "                  saved by the application, as its main screen counts them;\n"
           "                  for the other commands: every person, both directions)\n"
           "  --region CC     the country of numbers written without a country code\n"
           "                  (default: the locale's: LC_ALL, LC_TELEPHONE, LANG)\n"
           "  --json          JSON for scripts (times in ISO 8601 with the offset,\n"
           "                  durations in seconds)\n"
           "  --jsonl         calls: one JSON object per line\n"
           "  --csv           calls: the CSV of the application's \"Email Data\"\n"
           "  --at 'YYYY-MM-DD HH:MM[:SS]'\n"
           "                  explain: the calls starting in that local minute (or second),\n"
           "                  or at an ISO 8601 time with its offset\n"
           "  --id N          explain: the call of that row of the call store\n"
           "  --help          this text\n"
           "  --version       the name and version of the tool\n"
           "\n"
           "Exit status: 0 done, 1 the device's files could not be read (a part of the\n"
           "output may have been written) or no call was found, 2 wrong use. See\n"
           "tollmeter-cli(1).\n";
}

int TollmeterCli::run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CliOptions options;
    std::string error;
    if (!CliOptions::parse(args, options, error)) {
        return MeterCommand::fail(err, kExitUsage, error + " (try 'tollmeter-cli --help')");
    }
    if (options.help) {
        printHelp(out);
        return kExitOk;
    }
    if (options.version) {
        if (!options.command.empty()) {
            return MeterCommand::fail(err, kExitUsage, "--version takes no command");
        }
        out << "tollmeter-cli " TOLLMETER_VERSION "\n";
        return kExitOk;
    }
    if (options.command.empty()) {
        return MeterCommand::fail(err, kExitUsage, "no command given (try 'tollmeter-cli --help')");
    }
    MeterCommand* command = find(options.command);
    if (command == nullptr) {
        return MeterCommand::fail(
            err, kExitUsage,
            "unknown command '" + options.command + "' (try 'tollmeter-cli --help')");
    }
    return command->run(options, out, err);
}

}  // namespace tollmeter::cli
