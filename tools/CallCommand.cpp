/*
 * Builds one call record from the command line and adds it to the device's history. Arguments are
 * checked first, in the order party, direction, duration and time, and the first problem ends the
 * command with a usage error. The device is opened only after that, so a mistyped command does not
 * touch it; the FaceTime check comes last because it needs the device's version. Nothing is
 * written before the final record() call.
 */
#include "tools/CallCommand.h"

#include <ostream>

#include "platform/CallHistoryStore.h"
#include "platform/Clock.h"
#include "platform/IntegerText.h"
#include "platform/PhoneNumberText.h"
#include "platform/TimeText.h"
#include "tools/Device.h"
#include "tools/OptionParser.h"

namespace tollmeter::tools {

std::string_view CallCommand::summary() const {
    return "record a finished call in the system call history";
}

std::string_view CallCommand::usage() const {
    return "call (NUMBER | --withheld) --duration S (--incoming | --outgoing) [--at TIME]\n"
           "     [--facetime]\n"
           "    Records a call as the phone does when it ends.\n"
           "    NUMBER        the other party: digits, +, spaces, -, (, ), *, #\n"
           "    --withheld    an incoming call without caller number (empty address)\n"
           "    --duration S  length in whole seconds; 0 is a missed or unanswered call\n"
           "    --incoming    a call received\n"
           "    --outgoing    a call made\n"
           "    --at TIME     start of the call: now (default), @SECONDS since 1970, or\n"
           "                  local \"YYYY-MM-DD HH:MM[:SS]\" or YYYY-MM-DDTHH:MM[:SS]\n"
           "    --facetime    a FaceTime call (devices of version 7.0 and later)\n";
}

int CallCommand::run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    OptionParser options;
    options.option("--duration")
        .option("--at")
        .flag("--incoming")
        .flag("--outgoing")
        .flag("--facetime")
        .flag("--withheld");
    // Any number of positionals is let through here, so that the checks below can give messages
    // that fit NUMBER and --withheld.
    if (std::optional<int> done = parseOptions(options, args, out, err, kAnyPositionals)) {
        return *done;
    }

    const std::vector<std::string>& positionals = options.positionals();
    const bool withheld = options.has("--withheld");
    std::string address;
    // The address stays empty for a withheld number, and that empty text is what gets stored.
    if (withheld) {
        if (!positionals.empty()) {
            return failure(err, kExitUsage, "give either NUMBER or --withheld, not both");
        }
    } else {
        if (positionals.empty()) {
            return failure(err, kExitUsage, "missing NUMBER (or --withheld)");
        }
        if (positionals.size() > 1) {
            return failure(err, kExitUsage, "unexpected argument " + quote(positionals[1]));
        }
        std::optional<std::string> number = PhoneNumberText::plausible(positionals.front());
        if (!number) {
            return failure(err, kExitUsage,
                           "bad phone number " + quote(positionals.front()) + " (" +
                               PhoneNumberText::problem(positionals.front()) + ")");
        }
        // Takes the text returned by the check, not the argument as it was typed.
        address = *number;
    }

    const bool incoming = options.has("--incoming");
    const bool outgoing = options.has("--outgoing");
    // Equal values cover both mistakes at once: both true means that the two options were given,
    // both false that neither was.
    if (incoming == outgoing) {
        return failure(err, kExitUsage,
                       incoming ? "give only one of --incoming and --outgoing"
                                : "missing --incoming or --outgoing");
    }
    // A caller can hide a number, but whoever places a call has to know it, so this pair is
    // refused.
    if (withheld && outgoing) {
        return failure(err, kExitUsage, "--withheld is for incoming calls");
    }

    const std::optional<std::string> durationText = options.value("--duration");
    if (!durationText) {
        return failure(err, kExitUsage, "missing --duration S");
    }
    // Zero is within the range on purpose, as it stands for a missed or unanswered call. Text that
    // is not a whole number and values out of range both come back empty.
    const std::optional<std::int64_t> duration = IntegerText::parse(*durationText, 0, kMaxDuration);
    if (!duration) {
        return failure(err, kExitUsage,
                       "bad duration " + quote(*durationText) + " (whole seconds, 0 or more)");
    }

    // A missing --at goes through the same parser as a typed "now", so there is one path for the
    // default.
    const std::string atText = options.value("--at").value_or("now");
    const std::optional<TimePoint> date = TimeText::parse(atText, Clock::now());
    if (!date) {
        return failure(err, kExitUsage,
                       "bad time " + quote(atText) +
                           " (now, @SECONDS, or a local YYYY-MM-DD HH:MM[:SS] that exists)");
    }

    std::optional<Device> device = Device::open(name(), Device::Need::History, err);
    if (!device) {
        return kExitFailure;
    }
    const bool faceTime = options.has("--facetime");
    // Counts as a usage error although it depends on the device, because leaving out the option is
    // enough to make the command work.
    if (faceTime && !device->hasFaceTime()) {
        return failure(err, kExitUsage,
                       "--facetime needs a device of version 7.0 or later (this one has " +
                           device->version() + ")");
    }

    std::string error;
    CallHistoryStore::Call call;
    call.address = address;
    call.date = *date;
    call.duration = *duration;
    // The flags depend on the device's version as well as on the direction, so they are worked out
    // only once the device is open.
    call.flags = CallHistoryStore::rawFlags(device->version(), outgoing);
    call.faceTime = faceTime;
    const std::optional<CallHistoryStore::Recorded> recorded =
        CallHistoryStore::record(device->historyPath(), call, error);
    if (!recorded) {
        return failure(err, kExitFailure, "cannot record the call: " + error);
    }

    // Repeats the values as they were understood, along with the row and id given by the store, so
    // a misread time or number shows at once.
    out << "Recorded call " << recorded->rowid << ": " << (faceTime ? "FaceTime " : "")
        << (outgoing ? "outgoing to " : "incoming from ")
        << (withheld ? std::string("a withheld number") : address) << " at "
        << TimeText::format(*date) << ", " << TimeText::formatDuration(*duration) << " (flags "
        << call.flags << ", id " << recorded->id << ")\n";
    return kExitOk;
}

}  // namespace tollmeter::tools
