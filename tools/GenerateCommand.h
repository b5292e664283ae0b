#pragma once

#include <cstdint>

#include "tools/Command.h"

namespace tollmeter::tools {

// generate --calls N --contacts M [--months K] [--seed S]: adds a realistic
// address book and call history to the device (see HistoryGenerator), for
// demonstrations and benchmarks.
class GenerateCommand : public Command {
public:
    // The dates of all calls are sorted in memory: 8 bytes a call.
    static constexpr std::int64_t kMaxCalls = 20000000;
    static constexpr int kMaxMonths = 120;
    static constexpr int kDefaultMonths = 3;
    static constexpr std::uint64_t kDefaultSeed = 1;

    std::string_view name() const override { return "generate"; }
    std::string_view summary() const override;
    std::string_view usage() const override;
    int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) override;
};

}  // namespace tollmeter::tools
