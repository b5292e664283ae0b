#pragma once

#include <string>
#include <string_view>

namespace tollmeter {

// A text a user gave, shown inside a one-line message.
class MessageText {
public:
    // `text` in single quotes, with control characters escaped ("\x0a") so
    // that the message stays on one line.
    static std::string quote(std::string_view text);
};

}  // namespace tollmeter
