#pragma once

#include "tools/Command.h"

namespace tollmeter::tools {

// import (android-xml FILE | csv FILE | iphone-backup DIR): adds the calls
// of a real phone's history to the system call history, as the phone
// records them, each at most once.
class ImportCommand : public Command {
public:
    // Reasons printed for calls that could not be read; the rest are counted.
    static constexpr std::size_t kProblemsShown = 5;

    std::string_view name() const override { return "import"; }
    std::string_view summary() const override;
    std::string_view usage() const override;
    int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) override;
};

}  // namespace tollmeter::tools
