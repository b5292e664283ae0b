/*
 * Builds the JSON values that several commands share and turns JSON into text; print goes through
 * dumped, so bad UTF-8 is treated alike in both.
 */
#include "cli/CliJson.h"

#include <ostream>

#include "cli/CliText.h"
#include "engine/BillingPlan.h"
#include "engine/PlanComparison.h"

namespace tollmeter::cli {

std::string CliJson::dumped(const Json& json, int indent) {
    return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

void CliJson::print(std::ostream& out, const Json& json) {
    out << dumped(json, 2) << '\n';
}

const char* CliJson::typeName(CallType messageType) {
    switch (messageType) {
        case CallType::Incoming:
            return "in";
        case CallType::Outgoing:
            return "out";
        default:
            return "both";
    }
}

CliJson::Json CliJson::planLabel(std::int32_t plan) {
    return CliText::isPlan(plan) ? Json(BillingPlan::label(plan)) : Json();
}

CliJson::Json CliJson::contact(std::int32_t recordID, const std::optional<std::string>& name) {
    Json contact;
    contact["record"] = recordID;
    // Json() is null, so the key is present even without a name.
    contact["name"] = name ? Json(*name) : Json();
    return contact;
}

}  // namespace tollmeter::cli
