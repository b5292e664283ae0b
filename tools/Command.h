#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace tollmeter::tools {

// Exit statuses of the device tool.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the command could not do its work
inline constexpr int kExitUsage = 2;    // the command line is wrong

// One command of the device tool. A command reads its arguments (without the
// program and command names), writes its results to `out` and every problem
// as one line "tollphone: ..." to `err`, and returns the exit status. It never
// throws for bad input.
class Command {
public:
    virtual ~Command() = default;

    // The word that selects the command ("call").
    virtual std::string_view name() const = 0;
    // One line for the list of commands.
    virtual std::string_view summary() const = 0;
    // The synopsis lines and the options, as printed by help.
    virtual std::string_view usage() const = 0;

    virtual int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) = 0;

    // Writes "tollphone: <message>" as one line and returns `status`.
    static int fail(std::ostream& err, int status, std::string_view message);

    // A text given by the user, in single quotes, with control characters
    // escaped so that a message stays on one line.
    static std::string quote(std::string_view text);

protected:
    // Writes "tollphone: <name>: <message>" as one line and returns `status`.
    int failure(std::ostream& err, int status, std::string_view message) const;
    void printUsage(std::ostream& out) const;
};

}  // namespace tollmeter::tools
