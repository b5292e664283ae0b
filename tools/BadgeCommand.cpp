/*
 * Prints the badge text stored for the application, and keeps a badge that was never set, which is
 * a normal answer, apart from a store that cannot be read.
 */
#include "tools/BadgeCommand.h"

#include <ostream>

#include "platform/BadgeStore.h"
#include "platform/DevicePaths.h"
#include "tools/Device.h"
#include "tools/OptionParser.h"

namespace tollmeter::tools {

std::string_view BadgeCommand::summary() const {
    return "print the application's icon badge";
}

std::string_view BadgeCommand::usage() const {
    return "badge\n"
           "    Prints the badge text of the application (com.quillfen.voxtally), or\n"
           "    \"(no badge)\" when none was set.\n";
}

int BadgeCommand::run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    OptionParser options;
    if (std::optional<int> done = parseOptions(options, args, out, err)) {
        return *done;
    }
    // The device itself is not used further; opening it only has to succeed before the store is
    // read.
    if (!Device::open(name(), Device::Need::Version, err)) {
        return kExitFailure;
    }
    std::string error;
    const std::optional<std::string> badge =
        BadgeStore::badge(BadgeStore::kBundleIdentifier, &error);
    // No badge together with an empty error text means that none was set, so only a filled one
    // fails the command.
    if (!badge && !error.empty()) {
        return failure(
            err, kExitFailure,
            "cannot read the badge store " + DevicePaths::badgeStore().string() + ": " + error);
    }
    // A badge that is set but empty prints an empty line, not the placeholder.
    out << (badge ? *badge : std::string(kNoBadge)) << '\n';
    return kExitOk;
}

}  // namespace tollmeter::tools
