/*
 * Runs the count and describes it in JSON from the same fields, so the printed range, type and
 * person are those counted.
 */
#include "cli/MeterContext.h"

namespace tollmeter::cli {

bool MeterContext::forEachCall(const CountedCallStream::Visit& visit,
                               SqliteFailure& failure) const {
    return CountedCallStream::forEach(messageType, from, to, personFilter(), state.countFilter(),
                                      visit, &failure);
}

CliJson::Json MeterContext::personJson() const {
    if (!person) {
        return CliJson::Json();
    }
    CliJson::Json json;
    // The number as typed comes first; a person taken from the saved filter has none, so their
    // first number stands in.
    json["number"] = options.person.value_or(person->getFirstNumber());
    json["name"] = person->name();
    json["numbers"] = person->numSet();
    return json;
}

// Not const, because LocalDates formats through non-const methods.
CliJson::Json MeterContext::queryJson() {
    CliJson::Json json;
    json["from"] = dates.isoTime(from);
    json["to"] = dates.isoTime(to);
    json["plan"] = state.billingPlan;
    json["label"] = CliJson::planLabel(state.billingPlan);
    json["type"] = CliJson::typeName(messageType);
    json["person"] = personJson();
    return json;
}

}  // namespace tollmeter::cli
