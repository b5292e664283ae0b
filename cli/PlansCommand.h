#pragma once

#include "cli/MeterCommand.h"

namespace tollmeter::cli {

// plans: what each billing plan of the table would have billed for the
// range, the owner's plan and the cheapest marked.
class PlansCommand : public MeterCommand {
public:
    std::string_view name() const override { return "plans"; }
    std::string_view summary() const override {
        return "what each of the 13 billing plans would have billed";
    }

protected:
    int execute(MeterContext& context, std::ostream& out, std::ostream& err) override;
};

}  // namespace tollmeter::cli
