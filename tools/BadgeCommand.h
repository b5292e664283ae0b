#pragma once

#include "tools/Command.h"

namespace tollmeter::tools {

// badge: prints the icon badge of the application as the home screen shows
// it, or "(no badge)" when none was ever set.
class BadgeCommand : public Command {
public:
    static constexpr const char* kNoBadge = "(no badge)";

    std::string_view name() const override { return "badge"; }
    std::string_view summary() const override;
    std::string_view usage() const override;
    int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) override;
};

}  // namespace tollmeter::tools
