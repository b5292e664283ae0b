#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tollmeter {

// Phone numbers as a user types them and as the phone records them.
class PhoneNumberText {
public:
    static constexpr std::size_t kMaxLength = 40;

    // The number without surrounding blanks when it is plausible: digits,
    // '+' (only at the start), spaces, '-', '(', ')', '*' and '#', with at
    // least one digit and at most kMaxLength characters. nullopt otherwise.
    static std::optional<std::string> plausible(std::string_view text);

    // Why `text` is not plausible, for a message after the number ("a '+'
    // only at the start"); empty when it is plausible.
    static std::string problem(std::string_view text);
};

}  // namespace tollmeter
