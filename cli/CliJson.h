#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "engine/CallType.h"

namespace tollmeter::cli {

// The JSON forms of tollmeter-cli: keys in the order they are set, and one
// shape for the same thing in every command.
class CliJson {
public:
    using Json = nlohmann::ordered_json;

    // The text of `json`, indented by `indent` (-1: on one line). A name
    // that is not valid UTF-8 is written with U+FFFD in its place rather
    // than failing the whole output.
    static std::string dumped(const Json& json, int indent);
    // The text of `json`, indented by 2, and a newline.
    static void print(std::ostream& out, const Json& json);

    // "in", "out" or "both" for a call type code (1, 2, any other).
    static const char* typeName(CallType messageType);
    // The label of a plan, null for a code outside the table.
    static Json planLabel(std::int32_t plan);
    // A contact of the address book: its record identifier and name (null
    // for a contact without one).
    static Json contact(std::int32_t recordID, const std::optional<std::string>& name);
};

}  // namespace tollmeter::cli
