#pragma once

#include "cli/MeterCommand.h"

namespace tollmeter::cli {

// report: the totals of the range month by month, with the numbers of
// calls, as the application's report groups and names the months; written
// as the calls are read.
class ReportCommand : public MeterCommand {
public:
    std::string_view name() const override { return "report"; }
    std::string_view summary() const override {
        return "the same month by month, with the numbers of calls";
    }

protected:
    int execute(MeterContext& context, std::ostream& out, std::ostream& err) override;
};

}  // namespace tollmeter::cli
