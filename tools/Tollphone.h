#pragma once

#include <memory>

#include "tools/Command.h"

namespace tollmeter::tools {

// The device tool as a whole: picks the command named by the first argument
// and runs it with the rest. "help", "--help" and "-h" list every command
// with its options; "help COMMAND" shows one.
class Tollphone {
public:
    Tollphone();
    ~Tollphone();
    Tollphone(const Tollphone&) = delete;
    Tollphone& operator=(const Tollphone&) = delete;

    // `args` without the program name. Returns the exit status.
    int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

    void printHelp(std::ostream& out) const;

private:
    Command* find(std::string_view name) const;

    std::vector<std::unique_ptr<Command>> m_commands;
};

}  // namespace tollmeter::tools
