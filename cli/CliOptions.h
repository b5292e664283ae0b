#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tollmeter::cli {

// The command line of tollmeter-cli: one command and its options, in any
// order ("--from 2026-03-01" or "--from=2026-03-01"). Read with the C
// library's getopt_long; nothing is checked here beyond the options' form.
struct CliOptions {
    std::string command;  // empty with --help or --version alone
    std::optional<std::string> from;
    std::optional<std::string> to;
    std::optional<std::string> person;
    std::optional<std::string> type;
    std::optional<std::string> at;
    std::optional<std::string> id;
    std::optional<std::string> region;
    bool json = false;
    bool jsonl = false;
    bool csv = false;
    bool help = false;
    bool version = false;

    // False with `error` set to one line naming the fault ("unknown option
    // '--x'", "option '--from' needs a value", "unexpected argument 'x'").
    static bool parse(const std::vector<std::string>& args, CliOptions& out, std::string& error);
};

}  // namespace tollmeter::cli
