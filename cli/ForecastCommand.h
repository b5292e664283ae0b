#pragma once

#include "cli/MeterCommand.h"

namespace tollmeter::cli {

// forecast: the billing cycle so far (with a fixed start date, the
// application's range): the pace, the projection at its end, the quota per
// day left and the day it runs out.
class ForecastCommand : public MeterCommand {
public:
    std::string_view name() const override { return "forecast"; }
    std::string_view summary() const override {
        return "the billing cycle so far: pace, projection, the quota per day left";
    }

protected:
    bool hasRange() const override { return false; }
    int execute(MeterContext& context, std::ostream& out, std::ostream& err) override;
};

}  // namespace tollmeter::cli
