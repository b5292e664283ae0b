#pragma once

#include <string>
#include <string_view>

namespace tollmeter {

// The operating system's version text (SystemVersion.plist, ProductVersion).
class SystemVersion {
public:
    // The version text, or the empty text when the file or key is missing.
    static std::string systemVersion();

    // The decimal number at the start of a version text as a single-precision
    // value: "4.2.1" gives 4.2, a text without a leading number gives 0.
    static float leadingNumber(std::string_view version);

    // leadingNumber(systemVersion()).
    static float current();
};

}  // namespace tollmeter
