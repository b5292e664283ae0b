#pragma once

#include <span>
#include <string_view>

namespace tollmeter::tools {

// Names for generated address books: given and family names as they are
// common in Singapore (Chinese, Malay, Indian and English ones), and
// organisations a phone owner calls. All made up; any likeness is chance.
class SampleNames {
public:
    static std::span<const std::string_view> givenNames();
    static std::span<const std::string_view> familyNames();
    static std::span<const std::string_view> organizations();
    // Contacts saved under a single word ("Mum", "Landlord").
    static std::span<const std::string_view> nicknames();
};

}  // namespace tollmeter::tools
