#pragma once

#include "tools/Command.h"

namespace tollmeter::tools {

// init [--version V] [--force]: creates a device under the device root, as
// the phone with the application installed: the version file, the data
// folder, the installed bundle with its seeds, an empty call history with
// the columns of the version and an empty address book.
class InitCommand : public Command {
public:
    static constexpr const char* kDefaultVersion = "7.1";

    std::string_view name() const override { return "init"; }
    std::string_view summary() const override;
    std::string_view usage() const override;
    int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) override;

    // A version text of digits and dots ("7.1", "3.1.3", "10").
    static bool isVersionText(std::string_view text);
};

}  // namespace tollmeter::tools
