#include "tools/Tollphone.h"

#include <ostream>

#include "tools/BadgeCommand.h"
#include "tools/BridgeCommand.h"
#include "tools/CallCommand.h"
#include "tools/ContactsCommand.h"
#include "tools/GenerateCommand.h"
#include "tools/HistoryCommand.h"
#include "tools/ImportCommand.h"
#include "tools/InitCommand.h"

namespace tollmeter::tools {

// The order here is the order of the help listing. `find` returns the first match, so a second
// command with the same name would be listed but never run.
Tollphone::Tollphone() {
    m_commands.push_back(std::make_unique<InitCommand>());
    m_commands.push_back(std::make_unique<CallCommand>());
    m_commands.push_back(std::make_unique<ContactsCommand>());
    m_commands.push_back(std::make_unique<HistoryCommand>());
    m_commands.push_back(std::make_unique<GenerateCommand>());
    m_commands.push_back(std::make_unique<ImportCommand>());
    m_commands.push_back(std::make_unique<BridgeCommand>());
    m_commands.push_back(std::make_unique<BadgeCommand>());
}

Tollphone::~Tollphone() = default;

// Compares the whole name, case included, and gives nullptr when nothing matches. The pointer
// stays owned by `m_commands`; callers must not delete it or keep it beyond this object.
Command* Tollphone::find(std::string_view name) const {
    for (const std::unique_ptr<Command>& command : m_commands) {
        if (command->name() == name) {
            return command.get();
        }
    }
    return nullptr;
}

void Tollphone::printHelp(std::ostream& out) const {
    out << "Usage: tollphone COMMAND [OPTIONS]\n"
           "The simulated phone: makes a device and uses it as its owner would. The device\n"
           "lives under TOLLMETER_DEVICE_ROOT, or $XDG_DATA_HOME/tollmeter/device.\n"
           "\n"
           "Commands:\n";
    for (const std::unique_ptr<Command>& command : m_commands) {
        std::string name(command->name());
        // Pads short names to a common column: a name of four letters gets six spaces. The maximum
        // matters because a plain resize to 10 would cut longer names.
        name.resize(std::max<size_t>(name.size(), 10), ' ');
        out << "  " << name << command->summary() << '\n';
    }
    // These two have no command object, since `run` handles them itself, so their lines are
    // written by hand.
    out << "  help      this text; 'tollphone help COMMAND' shows one command\n"
           "  --version the name and version of the tool\n"
           "\n";
    for (const std::unique_ptr<Command>& command : m_commands) {
        out << command->usage() << '\n';
    }
    out << "Exit status: 0 done, 1 the command failed, 2 wrong use.\n";
}

int Tollphone::run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Must come first: `front()` below is undefined on an empty vector.
    if (args.empty()) {
        return Command::fail(err, kExitUsage, "no command given (try 'tollphone --help')");
    }
    const std::string& name = args.front();
    // Built-in names are tested before the lookup, so a registered command could not take them
    // over.
    if (name == "--version") {
        if (args.size() > 1) {
            return Command::fail(err, kExitUsage,
                                 "--version: unexpected argument " + Command::quote(args[1]));
        }
        out << "tollphone " TOLLMETER_VERSION "\n";
        return kExitOk;
    }
    if (name == "help" || name == "--help" || name == "-h") {
        if (args.size() == 1) {
            printHelp(out);
            return kExitOk;
        }
        Command* command = find(args[1]);
        // An unknown command is reported before a surplus argument. `args[2]` is read only when
        // the command was found, and then this condition guarantees that it exists.
        if (command == nullptr || args.size() > 2) {
            return Command::fail(err, kExitUsage,
                                 command == nullptr
                                     ? "help: unknown command " + Command::quote(args[1])
                                     : "help: unexpected argument " + Command::quote(args[2]));
        }
        out << command->usage();
        return kExitOk;
    }
    Command* command = find(name);
    if (command == nullptr) {
        // A leading dash changes only the wording of the message; the status is the same.
        return Command::fail(err, kExitUsage,
                             (name.starts_with('-') ? "unknown option " : "unknown command ") +
                                 Command::quote(name) + " (try 'tollphone --help')");
    }
    return command->run(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
}

}  // namespace tollmeter::tools
