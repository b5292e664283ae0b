#include "tools/GenerateCommand.h"

#include <ostream>

#include "platform/AddressBookBulkWriter.h"
#include "platform/DevicePaths.h"
#include "platform/HistoryBulkWriter.h"
#include "platform/IntegerText.h"
#include "platform/TimeText.h"
#include "tools/Device.h"
#include "tools/HistoryGenerator.h"
#include "tools/OptionParser.h"

namespace tollmeter::tools {

std::string_view GenerateCommand::summary() const {
    return "add a realistic address book and call history (demonstrations, benchmarks)";
}

std::string_view GenerateCommand::usage() const {
    return "generate --calls N --contacts M [--months K] [--seed S]\n"
           "    Adds M contacts (one to three Singapore numbers each, some organisations)\n"
           "    and N calls over the last K months up to now: both directions, unknown\n"
           "    and withheld callers, missed calls, day and night, long-tailed durations.\n"
           "    The same seed gives the same contacts and calls for the same now.\n"
           "    --calls N      number of calls (0 to 20000000)\n"
           "    --contacts M   number of contacts (0 to 1000000)\n"
           "    --months K     length of the period in months (1 to 120, default 3)\n"
           "    --seed S       seed of the random numbers (default 1)\n";
}

int GenerateCommand::run(const std::vector<std::string>& args, std::ostream& out,
                         std::ostream& err) {
    OptionParser options;
    options.option("--calls").option("--contacts").option("--months").option("--seed");
    if (std::optional<int> done = parseOptions(options, args, out, err)) {
        return *done;
    }
    std::string error;
    const std::optional<std::string> callsText = options.value("--calls");
    const std::optional<std::string> contactsText = options.value("--contacts");
    if (!callsText) {
        return failure(err, kExitUsage, "missing --calls N");
    }
    if (!contactsText) {
        return failure(err, kExitUsage, "missing --contacts M");
    }
    HistoryGenerator::Options settings;
    const std::optional<std::int64_t> calls = IntegerText::parse(*callsText, 0, kMaxCalls);
    if (!calls) {
        return failure(err, kExitUsage,
                       "bad count " + quote(*callsText) + " for --calls (0 to " +
                           std::to_string(kMaxCalls) + ")");
    }
    const std::optional<std::int64_t> contacts =
        IntegerText::parse(*contactsText, 0, HistoryGenerator::kMaxContacts);
    if (!contacts) {
        return failure(err, kExitUsage,
                       "bad count " + quote(*contactsText) + " for --contacts (0 to " +
                           std::to_string(HistoryGenerator::kMaxContacts) + ")");
    }
    settings.calls = *calls;
    settings.contacts = *contacts;
    if (std::optional<std::string> monthsText = options.value("--months")) {
        const std::optional<std::int64_t> months = IntegerText::parse(*monthsText, 1, kMaxMonths);
        if (!months) {
            return failure(err, kExitUsage,
                           "bad count " + quote(*monthsText) + " for --months (1 to " +
                               std::to_string(kMaxMonths) + ")");
        }
        settings.months = static_cast<int>(*months);
    } else {
        settings.months = kDefaultMonths;
    }
    settings.seed = kDefaultSeed;
    if (std::optional<std::string> seedText = options.value("--seed")) {
        const std::optional<std::uint64_t> seed = IntegerText::parseUnsigned(*seedText);
        if (!seed) {
            return failure(err, kExitUsage,
                           "bad seed " + quote(*seedText) + " (a whole number, 0 or more)");
        }
        settings.seed = *seed;
    }

    std::optional<Device> device = Device::open(name(), Device::Need::History, err);
    if (!device) {
        return kExitFailure;
    }
    settings.version = device->version();
    settings.now = Clock::now();
    const HistoryGenerator generator(settings);

    HistoryBulkWriter history;
    if (!history.open(device->historyPath(), error)) {
        return failure(err, kExitFailure, "cannot write the call history: " + error);
    }
    std::optional<std::int64_t> firstId = history.nextCallId(error);
    if (!firstId) {
        return failure(err, kExitFailure, "cannot read the call history: " + error);
    }
    const bool written = generator.generateCalls(
        *firstId, [&](const CallHistoryStore::Call& call) { return history.append(call, error); });
    if (!written) {
        return failure(err, kExitFailure, "cannot write the call history: " + error);
    }

    // The book is written before the history commits, so that a failure of
    // either leaves no calls of contacts that were never added.
    if (!generator.contacts().empty() &&
        !AddressBookBulkWriter::addAll(DevicePaths::addressBook(), generator.contacts(), error)) {
        return failure(err, kExitFailure, "cannot write the address book: " + error);
    }
    size_t numbers = 0;
    for (const AddressBookWriter::Contact& contact : generator.contacts()) {
        numbers += contact.phoneNumbers.size();
    }
    if (!history.commit(error)) {
        return failure(err, kExitFailure, "cannot write the call history: " + error);
    }
    out << "Generated " << generator.contacts().size() << " contacts with " << numbers
        << " numbers and " << *calls << " calls from " << TimeText::format(generator.from())
        << " to " << TimeText::format(generator.to()) << " (seed " << settings.seed << ")\n";
    return kExitOk;
}

}  // namespace tollmeter::tools
