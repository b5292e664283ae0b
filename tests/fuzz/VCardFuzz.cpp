// Fuzz target: the device tool's vCard parser and what it makes of each card.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tools/VCardParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<tollmeter::tools::VCard> cards = tollmeter::tools::VCardParser::parse(text);
    for (std::size_t i = 0; i < cards.size(); ++i) {
        tollmeter::tools::VCardParser::read(cards[i], i + 1);
    }
    return 0;
}
