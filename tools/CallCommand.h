#pragma once

#include <cstdint>

#include "tools/Command.h"

namespace tollmeter::tools {

// call NUMBER --duration S (--incoming | --outgoing) [--at TIME] [--facetime]:
// the phone records a finished call in its system call history, with the raw
// flags of the device's version.
class CallCommand : public Command {
public:
    // The longest call the phone records (about 68 years).
    static constexpr std::int64_t kMaxDuration = 2147483647;

    std::string_view name() const override { return "call"; }
    std::string_view summary() const override;
    std::string_view usage() const override;
    int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) override;
};

}  // namespace tollmeter::tools
