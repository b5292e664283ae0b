#pragma once

#include <string>
#include <string_view>

namespace tollmeter {

// The operating system's version text (SystemVersion.plist, ProductVersion).
class SystemVersion {
public:
    // The version text, or the empty text when the file or key is missing
    // or the file cannot be read; `error` (when given) then says why it could
    // not be read, and is left empty for a missing file or key.
    static std::string systemVersion(std::string* error = nullptr);

    // The decimal number at the start of a version text as a single-precision
    // value: "4.2.1" gives 4.2, a text without a leading number gives 0.
    static float leadingNumber(std::string_view version);

    // leadingNumber(systemVersion()).
    static float current();
};

}  // namespace tollmeter
