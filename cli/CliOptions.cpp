/*
 * Turns the argument list into a CliOptions with getopt_long: a table gives each long option a
 * code, a loop over the codes fills the fields, and what is left over gives the command. Parsing
 * stops at the first fault, and fields filled before it keep their values. The scan runs through
 * getopt's global variables, so two parses must not run at the same time.
 */
#include "cli/CliOptions.h"

#include <getopt.h>

namespace tollmeter::cli {

namespace {

// The codes start above the range of a char, so none can be mistaken for 'h' or for the '?' that
// getopt_long returns on a fault.
enum Option {
    kFrom = 1000,
    kTo,
    kPerson,
    kType,
    kAt,
    kId,
    kRegion,
    kJson,
    kJsonLines,
    kCsv,
    kHelp,
    kVersion,
};

// With a null flag pointer getopt_long returns the code in the last column. The row of nulls ends
// the table, both for getopt_long and for the search in the default branch below.
const struct option kOptions[] = {
    {"from", required_argument, nullptr, kFrom},
    {"to", required_argument, nullptr, kTo},
    {"person", required_argument, nullptr, kPerson},
    {"type", required_argument, nullptr, kType},
    {"at", required_argument, nullptr, kAt},
    {"id", required_argument, nullptr, kId},
    {"region", required_argument, nullptr, kRegion},
    {"json", no_argument, nullptr, kJson},
    {"jsonl", no_argument, nullptr, kJsonLines},
    {"csv", no_argument, nullptr, kCsv},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

}  // namespace

bool CliOptions::parse(const std::vector<std::string>& args, CliOptions& out, std::string& error) {
    // getopt_long wants writable C strings and permutes the pointers to
    // them (the arguments that are not options end up last): it works on a
    // copy, and everything is read through `argv` afterwards.
    std::vector<std::string> copies;
    copies.reserve(args.size() + 1);
    // getopt_long takes the first entry for the program's name and starts at the second; without
    // this one the first real argument would be skipped.
    copies.emplace_back("tollmeter-cli");
    copies.insert(copies.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : copies) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const int argc = static_cast<int>(copies.size());

    opterr = 0;  // the messages are ours
    optind = 0;  // 0: a fresh scan (glibc), so that a process may parse twice
    // Stores the value of an option and refuses a second one: "--from a --from b" fails at the
    // second, with a still in the field. Options without a value do not pass through here and may
    // be repeated.
    auto once = [&](std::optional<std::string>& field, const char* name) {
        if (field) {
            error = std::string("option '--") + name + "' given twice";
            return false;
        }
        field = optarg;
        return true;
    };
    for (;;) {
        // The position before the call, needed by the default branch to find the faulty argument.
        const int index = optind;
        const int option = getopt_long(argc, argv.data(), "h", kOptions, nullptr);
        if (option == -1) {
            break;
        }
        switch (option) {
            case kFrom:
                if (!once(out.from, "from"))
                    return false;
                break;
            case kTo:
                if (!once(out.to, "to"))
                    return false;
                break;
            case kPerson:
                if (!once(out.person, "person"))
                    return false;
                break;
            case kType:
                if (!once(out.type, "type"))
                    return false;
                break;
            case kAt:
                if (!once(out.at, "at"))
                    return false;
                break;
            case kId:
                if (!once(out.id, "id"))
                    return false;
                break;
            case kRegion:
                if (!once(out.region, "region"))
                    return false;
                break;
            case kJson:
                out.json = true;
                break;
            case kJsonLines:
                out.jsonl = true;
                break;
            case kCsv:
                out.csv = true;
                break;
            case 'h':
            case kHelp:
                out.help = true;
                break;
            case kVersion:
                out.version = true;
                break;
            default: {
                // getopt_long has moved past the faulty argument: name it as
                // it was written.
                const int at = optind > index ? optind - 1 : index;
                std::string arg = at < argc ? argv[static_cast<std::size_t>(at)] : "";
                // For an unknown short option optopt holds its letter. For a known long option
                // with a value fault it holds the table's code, which is no character, so an
                // argument that begins with "--" is kept as written.
                if (optopt != 0 && arg.rfind("--", 0) != 0) {
                    arg = std::string("-") + static_cast<char>(optopt);
                }
                // Cuts off "=value" for the search: "--json=1" becomes "--json", which is in the
                // table and takes no argument, so the message is "option '--json' takes no value".
                const std::string name = arg.substr(0, arg.find('='));
                for (const struct option* known = kOptions; known->name != nullptr; ++known) {
                    if (name == std::string("--") + known->name) {
                        error = "option '" + name +
                                (known->has_arg == required_argument ? "' needs a value"
                                                                     : "' takes no value");
                        return false;
                    }
                }
                error = "unknown option '" + arg + "'";
                return false;
            }
        }
    }
    // The arguments that are not options now start at optind. The first is the command and a
    // second is a fault: "calls extra" stops at 'extra'. With none, the command stays empty and
    // the parse still succeeds.
    for (int i = optind; i < argc; ++i) {
        if (out.command.empty()) {
            out.command = argv[static_cast<std::size_t>(i)];
        } else {
            error = "unexpected argument '" + std::string(argv[static_cast<std::size_t>(i)]) + "'";
            return false;
        }
    }
    return true;
}

}  // namespace tollmeter::cli
