#include "tools/Command.h"

#include <ostream>

#include "platform/MessageText.h"
#include "tools/OptionParser.h"

namespace tollmeter::tools {

namespace {

// Keeps a message on one line whatever text it carries.
std::string oneLine(std::string_view message) {
    std::string line;
    line.reserve(message.size());
    for (char c : message) {
        line += (c == '\n' || c == '\r') ? ' ' : c;
    }
    return line;
}

}  // namespace

int Command::fail(std::ostream& err, int status, std::string_view message) {
    err << "tollphone: " << oneLine(message) << '\n';
    return status;
}

std::string Command::quote(std::string_view text) {
    return MessageText::quote(text);
}

int Command::failure(std::ostream& err, int status, std::string_view message) const {
    err << "tollphone: " << name() << ": " << oneLine(message) << '\n';
    return status;
}

std::optional<int> Command::parseOptions(OptionParser& options,
                                         const std::vector<std::string>& args, std::ostream& out,
                                         std::ostream& err, std::size_t maxPositionals) const {
    std::string error;
    if (!options.parse(args, error)) {
        return failure(err, kExitUsage, error);
    }
    if (options.helpRequested()) {
        printUsage(out);
        return kExitOk;
    }
    if (options.positionals().size() > maxPositionals) {
        // Positions count from 0, so the limit is itself the index of the first word too many:
        // with a limit of 1, the second word is named.
        return failure(err, kExitUsage,
                       "unexpected argument " + quote(options.positionals()[maxPositionals]));
    }
    return std::nullopt;
}

void Command::printUsage(std::ostream& out) const {
    out << usage();
}

}  // namespace tollmeter::tools
