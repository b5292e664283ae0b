#pragma once

#include "tools/Command.h"

namespace tollmeter::tools {

// history [--prune N]: lists the system call history, or keeps only its
// newest N rows as the phone does when its history is full.
class HistoryCommand : public Command {
public:
    std::string_view name() const override { return "history"; }
    std::string_view summary() const override;
    std::string_view usage() const override;
    int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) override;
};

}  // namespace tollmeter::tools
