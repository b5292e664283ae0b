#pragma once

#include <cstddef>
#include <iosfwd>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tollmeter::tools {

class OptionParser;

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
    // For parseOptions(): the command checks its positional arguments itself.
    static constexpr std::size_t kAnyPositionals = std::numeric_limits<std::size_t>::max();

    // Parses `args` with `options`. Returns the exit status when the command
    // has nothing more to do: kExitUsage after writing the parse error, or the
    // first positional argument beyond `maxPositionals`, as "unexpected
    // argument"; kExitOk after printing the usage for --help. Returns nullopt
    // when the command goes on with what `options` holds.
    std::optional<int> parseOptions(OptionParser& options, const std::vector<std::string>& args,
                                    std::ostream& out, std::ostream& err,
                                    std::size_t maxPositionals = 0) const;

    // Writes "tollphone: <name>: <message>" as one line and returns `status`.
    int failure(std::ostream& err, int status, std::string_view message) const;
    void printUsage(std::ostream& out) const;
};

}  // namespace tollmeter::tools
