#pragma once

#include "cli/MeterCommand.h"

namespace tollmeter::cli {

// explain: why the calls starting at a moment (--at), or the call of one
// row of the call store (--id), count or not.
class ExplainCommand : public MeterCommand {
public:
    std::string_view name() const override { return "explain"; }
    std::string_view summary() const override {
        return "why the calls at a moment count or not (--at or --id)";
    }

protected:
    bool hasRange() const override { return false; }
    bool hasMoment() const override { return true; }
    int execute(MeterContext& context, std::ostream& out, std::ostream& err) override;
};

}  // namespace tollmeter::cli
