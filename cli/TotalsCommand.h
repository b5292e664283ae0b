#pragma once

#include "cli/MeterCommand.h"

namespace tollmeter::cli {

// totals: the billed incoming, outgoing and total time of the range.
class TotalsCommand : public MeterCommand {
public:
    std::string_view name() const override { return "totals"; }
    std::string_view summary() const override {
        return "billed incoming, outgoing and total time of the range";
    }

protected:
    int execute(MeterContext& context, std::ostream& out, std::ostream& err) override;
};

}  // namespace tollmeter::cli
