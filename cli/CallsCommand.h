#pragma once

#include "cli/MeterCommand.h"

namespace tollmeter::cli {

// calls: the counted calls of the range, oldest first, as text, JSON, JSON
// lines or the CSV of the application's export; written as they are read.
// By default those of the application's saved call type and contact, as
// its call list shows them.
class CallsCommand : public MeterCommand {
public:
    std::string_view name() const override { return "calls"; }
    std::string_view summary() const override {
        return "the counted calls, oldest first (--csv: the application's export)";
    }

protected:
    bool followsSavedFilters() const override { return true; }
    bool hasCallForms() const override { return true; }
    int execute(MeterContext& context, std::ostream& out, std::ostream& err) override;
};

}  // namespace tollmeter::cli
