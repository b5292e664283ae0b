#pragma once

#include "cli/MeterCommand.h"

namespace tollmeter::cli {

// totals: the billed incoming, outgoing and total time of the range; by
// default of the application's saved call type and contact, as its main
// screen counts them.
class TotalsCommand : public MeterCommand {
public:
    std::string_view name() const override { return "totals"; }
    std::string_view summary() const override {
        return "billed incoming, outgoing and total time of the range";
    }

protected:
    bool followsSavedFilters() const override { return true; }
    int execute(MeterContext& context, std::ostream& out, std::ostream& err) override;
};

}  // namespace tollmeter::cli
