#pragma once

#include "tools/Command.h"

namespace tollmeter::tools {

// bridge gnome-calls [FILE] [--once]: records every call that GNOME Calls
// finishes in the system call history, as it finishes, each once. Runs
// until SIGINT or SIGTERM (status 0), or one pass with --once.
class BridgeCommand : public Command {
public:
    std::string_view name() const override { return "bridge"; }
    std::string_view summary() const override;
    std::string_view usage() const override;
    int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) override;
};

}  // namespace tollmeter::tools
