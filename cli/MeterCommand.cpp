#include "cli/MeterCommand.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <system_error>
#include <tuple>

#include "engine/CallHelper.h"
#include "platform/AddressBook.h"
#include "platform/DeviceLocale.h"
#include "platform/DevicePaths.h"
#include "platform/OwnFile.h"
#include "platform/SqliteDatabase.h"
#include "platform/SqliteStatement.h"
#include "settings/SettingsFile.h"

namespace tollmeter::cli {

namespace {

constexpr const char* kName = "tollmeter-cli";
// The value of --person that counts the calls of every person.
constexpr const char* kEveryPerson = "all";

}  // namespace

int MeterCommand::fail(std::ostream& err, int status, const std::string& message) {
    err << kName << ": " << message << '\n';
    return status;
}

int MeterCommand::storeFailure(std::ostream& err, const SqliteFailure& failure) {
    // A reader only meets "attempt to write a readonly database" where
    // SQLite would first have to undo the change of a writer that died (a
    // hot journal, a WAL to recover) in a file this user may not write.
    const std::string reason =
        (failure.code & 0xff) == SQLITE_READONLY
            ? "its last writer stopped within a change that only a writer can undo (starting "
              "Tollmeter or tollwatch once does it)"
            : failure.message;
    return fail(err, kExitFailure,
                "cannot read the call store " + DevicePaths::callStore().string() + ": " + reason);
}

int MeterCommand::run(const CliOptions& options, std::ostream& out, std::ostream& err) {
    // The region chosen for this run, given back at its end.
    struct RegionOfTheRun {
        ~RegionOfTheRun() { DeviceLocale::setPhoneRegion(std::nullopt); }
    } regionOfTheRun;
    MeterContext context;
    int status = kExitOk;
    if (!load(options, context, err, status)) {
        return status;
    }
    return execute(context, out, err);
}

bool MeterCommand::load(const CliOptions& options, MeterContext& context, std::ostream& err,
                        int& status) const {
    context.options = options;
    context.now = Clock::now();
    auto usage = [&](const std::string& message) {
        status = fail(err, kExitUsage, message);
        return false;
    };
    if (options.csv && !hasCallForms()) {
        return usage("--csv is an option of 'calls' only");
    }
    if (options.jsonl && !hasCallForms()) {
        return usage("--jsonl is an option of 'calls' only");
    }
    if (int{options.csv} + int{options.json} + int{options.jsonl} > 1) {
        return usage("--csv, --json and --jsonl cannot go together");
    }
    if ((options.at || options.id) && !hasMoment()) {
        return usage("--at and --id are options of 'explain' only");
    }
    if (hasMoment() && (options.at.has_value() == options.id.has_value())) {
        return usage(std::string(name()) +
                     " needs --at 'YYYY-MM-DD HH:MM' or --id N (one of them)");
    }
    if ((options.from || options.to) && !hasRange()) {
        return usage(std::string(name()) + " has no range: --from and --to do not apply");
    }
    if (options.type) {
        if (*options.type == "in") {
            context.messageType = CallType::Incoming;
        } else if (*options.type == "out") {
            context.messageType = CallType::Outgoing;
        } else if (*options.type == "both") {
            context.messageType = CallType::Both;
        } else {
            return usage("--type must be in, out or both, not '" + *options.type + "'");
        }
    }
    if (options.person && options.person->empty()) {
        return usage("--person needs a number");
    }
    if (options.region) {
        std::string region = *options.region;
        std::transform(region.begin(), region.end(), region.begin(), [](char c) {
            return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        });
        if (!DeviceLocale::isPhoneRegion(region)) {
            return usage(
                "--region must be a country code of phone numbers such as DE or SG, not '" +
                *options.region + "'");
        }
        DeviceLocale::setPhoneRegion(region);
    }
    std::optional<LocalDates::Day> from;
    std::optional<LocalDates::Day> to;
    for (const auto& [text, day, option] :
         {std::tuple{&options.from, &from, "--from"}, std::tuple{&options.to, &to, "--to"}}) {
        if (*text) {
            *day = context.dates.parseDate(**text);
            if (!*day) {
                return usage(std::string(option) + " must be a date YYYY-MM-DD, not '" + **text +
                             "'");
            }
        }
    }

    // The device's files: the call store must be there and readable.
    const std::filesystem::path storePath = DevicePaths::callStore();
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(storePath, ec))) {
        if (ec && ec != std::errc::no_such_file_or_directory) {
            // A folder on the way that this user may not enter.
            const std::string problem = OwnFile::accessProblem(storePath);
            status = storeFailure(err, {SQLITE_CANTOPEN, problem.empty() ? ec.message() : problem});
            return false;
        }
        status = fail(err, kExitFailure,
                      "no call store at " + storePath.string() +
                          " (the application and the daemon make it when they first start)");
        return false;
    }
    {
        SqliteDatabase store;
        if (!store.open(storePath, SqliteDatabase::Mode::Reading)) {
            status = storeFailure(err, {SQLITE_CANTOPEN, store.errorMessage()});
            return false;
        }
        SqliteStatement probe(store.get(),
                              "select rowid, address, date, duration, flags from call limit 0");
        if (!probe.prepared()) {
            status = storeFailure(err, SqliteFailure::of(probe));
            return false;
        }
    }
    // The numbers of the address book are read in the region of this run,
    // when the first count looks one up (a book read by an earlier run in
    // this process may be of another region).
    AddressBook::resetShared();
    const SettingsFile settings = SettingsFile::load();
    if (!settings.readable() && !settings.failure().empty()) {
        err << kName << ": warning: cannot read the settings file "
            << DevicePaths::settingsFile().string() << ": " << settings.failure()
            << "; using the defaults\n";
    }
    context.state.load(settings);
    context.state.loadRange(settings, context.now);
    context.from = from ? from->first : context.state.from.value_or(context.now);
    context.to = to ? to->last : context.now;
    if (context.from > context.to) {
        return usage("the range is empty: it starts " + context.dates.isoTime(context.from) +
                     " and ends " + context.dates.isoTime(context.to));
    }
    if (!options.type && followsSavedFilters()) {
        context.messageType = context.state.messageType;
    }
    if (!options.person) {
        if (followsSavedFilters()) {
            context.person = context.state.selectedPerson;
        }
        return true;
    }
    if (*options.person == kEveryPerson) {
        return true;
    }
    // The person of the store, as the contact screen lists them, that a
    // call from the number would be counted to: for a number of the
    // address book (in any writing) the contact's person whose numbers
    // overlap it, otherwise the person that holds the number.
    std::vector<Person> persons;
    SqliteFailure failure;
    if (!CallHelper::getUniquePerson(persons, &failure)) {
        status = storeFailure(err, failure);
        return false;
    }
    const std::string& number = *options.person;
    std::optional<Person> contactCaller;
    if (const ABRecord* record =
            CallHelper::initAddressBook().findPersonMatchingPhoneNumber(number)) {
        if (std::optional<std::string> name = CallHelper::contactName(*record, true)) {
            contactCaller.emplace();
            contactCaller->setName(std::move(*name));
            contactCaller->setRecordID(record->recordID);
            contactCaller->addNumber(number);
        }
    }
    const auto found = std::find_if(persons.begin(), persons.end(), [&](const Person& person) {
        return contactCaller ? contactCaller->isEqual(person) : person.containsNumber(number);
    });
    if (found != persons.end()) {
        context.person = *found;
    } else {
        err << kName << ": warning: the call store has no calls of " << number << '\n';
        Person bare;
        bare.setName(number);
        bare.setRecordID(Person::kNoRecord);
        bare.addNumber(number);
        context.person = std::move(bare);
    }
    return true;
}

}  // namespace tollmeter::cli
