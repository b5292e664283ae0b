#include "tools/OptionParser.h"

#include "tools/Command.h"

namespace tollmeter::tools {

OptionParser& OptionParser::flag(std::string name) {
    m_known[std::move(name)] = Kind::Flag;
    return *this;
}

OptionParser& OptionParser::option(std::string name) {
    m_known[std::move(name)] = Kind::Value;
    return *this;
}

OptionParser& OptionParser::repeated(std::string name) {
    m_known[std::move(name)] = Kind::Repeated;
    return *this;
}

// Starts by dropping earlier results, so one parser can be used again. After a failure, the
// options read up to that point remain stored. A help request does not stop the loop: an unknown
// option after --help is still an error.
bool OptionParser::parse(const std::vector<std::string>& args, std::string& error) {
    m_given.clear();
    m_positionals.clear();
    m_help = false;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The length test makes an empty argument and a lone "-" positional. A negative number
        // such as "-5" is looked up as an option unless it follows "--" or is taken as a value
        // below.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            m_positionals.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            m_help = true;
            continue;
        }
        std::string name = arg;
        std::optional<std::string> inlineValue;
        // Splits at the first equals sign, so "--name=a=b" gives the value "a=b". Only names with
        // two dashes are split.
        if (const size_t equals = arg.find('='); arg.starts_with("--") && equals != arg.npos) {
            name = arg.substr(0, equals);
            inlineValue = arg.substr(equals + 1);
        }
        auto known = m_known.find(name);
        if (known == m_known.end()) {
            error = "unknown option " + Command::quote(name);
            return false;
        }
        if (known->second == Kind::Flag) {
            if (inlineValue) {
                error = "option " + name + " takes no value";
                return false;
            }
            // The lookup alone creates an empty entry, which is enough for has; value still
            // returns nullopt for a flag.
            m_given[name];
            continue;
        }
        std::string value;
        if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < args.size()) {
            // The next argument is taken whatever it looks like, even with a leading dash, and the
            // index moves on so that it is not read again.
            value = args[++i];
        } else {
            error = "option " + name + " needs a value";
            return false;
        }
        std::vector<std::string>& values = m_given[name];
        if (known->second == Kind::Value && !values.empty()) {
            error = "option " + name + " given twice";
            return false;
        }
        values.push_back(std::move(value));
    }
    return true;
}

bool OptionParser::has(std::string_view name) const {
    return m_given.contains(name);
}

std::optional<std::string> OptionParser::value(std::string_view name) const {
    auto given = m_given.find(name);
    if (given == m_given.end() || given->second.empty()) {
        return std::nullopt;
    }
    return given->second.back();
}

std::vector<std::string> OptionParser::values(std::string_view name) const {
    auto given = m_given.find(name);
    return given == m_given.end() ? std::vector<std::string>{} : given->second;
}

}  // namespace tollmeter::tools
