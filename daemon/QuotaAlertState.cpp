/*
 * Stores the last quota alert as a property list of three decimal strings and reads it back.
 * load() takes the entries together or not at all: if one is missing, is not a string or is not a
 * whole number, the result is the default state, the same as nothing sent. save() builds the XML
 * itself and leaves the replacing of the file to PrivateFile. Both use the same three keys.
 */
#include "daemon/QuotaAlertState.h"

#include <plist/plist.h>

#include <charconv>
#include <optional>
#include <string_view>

#include "platform/DevicePaths.h"
#include "platform/PrivateFile.h"
#include "platform/PropertyList.h"

namespace tollmeter::tollwatch {

namespace {

constexpr const char* kCycleStart = "cyclestart";
constexpr const char* kQuota = "quota";
constexpr const char* kSent = "sent";

// from_chars must consume the whole text and the number must fit Integer, so "80x", " 80" and, for
// a 32-bit entry, "3000000000" all give nullopt.
template <typename Integer>
std::optional<Integer> decimal(plist_t dictionary, const char* key) {
    plist_t item = plist_dict_get_item(dictionary, key);
    if (item == nullptr || plist_get_node_type(item) != PLIST_STRING) {
        return std::nullopt;
    }
    const std::string text = PropertyList::stringValue(item);
    Integer value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// Nothing is escaped: the keys are the constants above and the value is only digits with perhaps a
// minus sign.
std::string entry(const char* key, std::int64_t value) {
    return std::string("<key>") + key + "</key><string>" + std::to_string(value) + "</string>\n";
}

}  // namespace

std::filesystem::path QuotaAlertState::path() {
    return DevicePaths::dataFolder() / "tollwatch-alerts.plist";
}

QuotaAlertState QuotaAlertState::load(std::string* failure) {
    // Cleared first, as a reason left from an earlier call would read as a failure of this one.
    failure->clear();
    PlistNode root = PropertyList::readDictionary(path(), failure);
    if (!root) {
        return {};
    }
    const auto dictionary = static_cast<plist_t>(root.get());
    const std::optional<TimePoint> cycleStart = decimal<TimePoint>(dictionary, kCycleStart);
    const std::optional<std::int32_t> quota = decimal<std::int32_t>(dictionary, kQuota);
    const std::optional<std::int32_t> sent = decimal<std::int32_t>(dictionary, kSent);
    // Only the sent percentage is held to fixed values; a cycle start or quota that parses is
    // taken as it is.
    if (!cycleStart || !quota || !sent || (*sent != 0 && *sent != 80 && *sent != 100)) {
        *failure = "its entries are not those of the quota alerts";
        return {};
    }
    return {*cycleStart, *quota, *sent};
}

bool QuotaAlertState::save(std::string* failure) const {
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n" +
        entry(kCycleStart, cycleStart) + entry(kQuota, quota) + entry(kSent, sentPercent) +
        "</dict>\n</plist>\n";
    return PrivateFile::replaceAtomically(path(), text, failure);
}

}  // namespace tollmeter::tollwatch
