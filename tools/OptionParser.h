#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tollmeter::tools {

// The options of one command: flags ("--force"), options with a value
// ("--duration 60" or "--duration=60", at most once) and repeatable options
// ("--phone P --phone P2"). "--help" and "-h" are always known. An argument
// that does not start with "-" is a positional argument; "--" ends the
// options.
class OptionParser {
public:
    OptionParser& flag(std::string name);
    OptionParser& option(std::string name);
    OptionParser& repeated(std::string name);

    // False with `error` set to a readable reason ("unknown option '--x'",
    // "option --at needs a value", ...).
    bool parse(const std::vector<std::string>& args, std::string& error);

    bool helpRequested() const { return m_help; }
    bool has(std::string_view name) const;
    // The value of a value option, nullopt when it was not given.
    std::optional<std::string> value(std::string_view name) const;
    // Every value of a repeatable option, in command-line order.
    std::vector<std::string> values(std::string_view name) const;
    const std::vector<std::string>& positionals() const { return m_positionals; }

private:
    enum class Kind { Flag, Value, Repeated };

    std::map<std::string, Kind, std::less<>> m_known;
    std::map<std::string, std::vector<std::string>, std::less<>> m_given;
    std::vector<std::string> m_positionals;
    bool m_help = false;
};

}  // namespace tollmeter::tools
