/*
 * Reads the settings dictionary whole into memory and gives typed, forgiving access to its values.
 * Getters look the key up with node() and convert by the stored node's type, so the same setting
 * may be an integer, a real or a text. Setters and remove() go through change(), which updates the
 * map in memory and also records the change for save(). Under the data folder's lock, save()
 * replays that record over a fresh read of the file, so keys that another program wrote in the
 * meantime survive.
 */
#include "settings/SettingsFile.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/DataFolderLock.h"
#include "platform/DevicePaths.h"
#include "platform/PrivateFile.h"

namespace tollmeter {

namespace {

// Converting an out-of-range double to an integer is undefined in C++, so NaN and both ends are
// handled before the cast. The bound is 2^63, the first double above the int64 range; what is left
// truncates toward zero, so 2.9 gives 2 and -2.9 gives -2.
std::int64_t saturate(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 9.2233720368547758e18) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (value <= -9.2233720368547758e18) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(value);
}

std::string stringOf(plist_t item) {
    return PropertyList::stringValue(item);
}

// The text's decimal number in the C locale, or nullopt.
std::optional<double> parseReal(std::string_view text) {
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are removed here
    // first. It does not depend on the locale, and it stops at the first character that does not
    // fit: " +1.5x" gives 1.5.
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    text.remove_prefix(i);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Texts such as "inf" and "nan" parse without an error, so the finite check is what rejects
    // them.
    if (ec != std::errc() || end == text.data() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// libplist keeps a negative integer and one above the 64-bit signed range in
// the same 64 bits; only its XML form tells them apart. Values above the
// range saturate like decimal texts do.
std::int64_t signedInteger(plist_t item) {
    uint64_t value = 0;
    plist_get_uint_val(item, &value);
    // Up to 2^63 - 1 the signed and unsigned readings agree, so the costly XML conversion is
    // needed only for the rest.
    if (value <= static_cast<uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<std::int64_t>(value);
    }
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(item, &xml, &length);
    const bool negative = xml != nullptr && std::string_view(xml, length).find("<integer>-") !=
                                                std::string_view::npos;
    plist_to_xml_free(xml);
    // -5 is held as 2^64 - 5: its XML has the minus sign and the cast gives -5 back. 2^63 has no
    // minus sign and becomes the int64 maximum, as does a value whose XML could not be made.
    return negative ? static_cast<std::int64_t>(value) : std::numeric_limits<std::int64_t>::max();
}

}  // namespace

std::int64_t SettingsFile::parseInteger(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        const int digit = text[i] - '0';
        // Tests before multiplying, as signed overflow is undefined. After 922337203685477580 a 7
        // still fits and gives the maximum, while an 8 makes the limit 922337203685477579 and
        // saturates. With a minus sign that same 8 returns the minimum, which is the exact value.
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) {
            return negative ? std::numeric_limits<std::int64_t>::min()
                            : std::numeric_limits<std::int64_t>::max();
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

SettingsFile SettingsFile::load() {
    return loadFrom(DevicePaths::settingsFile());
}

// A failed read still returns an object: m_root is null, the getters find no key, and save()
// refuses to write. The path is kept because save() reads the file again.
SettingsFile SettingsFile::loadFrom(const std::filesystem::path& path) {
    SettingsFile file;
    file.m_path = path;
    file.m_root = PropertyList::readDictionary(path, &file.m_failure);
    return file;
}

// The returned node belongs to m_root, so callers must not free it or keep it across a change() or
// save(). Null stands both for a missing key and for a map that was not read.
plist_t SettingsFile::node(const std::string& key) const {
    if (!m_root) {
        return nullptr;
    }
    return plist_dict_get_item(static_cast<plist_t>(m_root.get()), key.c_str());
}

bool SettingsFile::contains(const std::string& key) const {
    return node(key) != nullptr;
}

std::optional<std::int64_t> SettingsFile::integerValue(const std::string& key) const {
    plist_t item = node(key);
    if (item == nullptr) {
        return std::nullopt;
    }
    switch (plist_get_node_type(item)) {
        case PLIST_UINT:
            return signedInteger(item);
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(item, &value);
            return saturate(value);
        }
        case PLIST_BOOLEAN: {
            uint8_t value = 0;
            plist_get_bool_val(item, &value);
            return value != 0 ? 1 : 0;
        }
        case PLIST_STRING:
            return parseInteger(stringOf(item));
        default:
            return std::nullopt;
    }
}

std::int64_t SettingsFile::integerValue(const std::string& key, std::int64_t fallback) const {
    return integerValue(key).value_or(fallback);
}

// Clamps where a plain cast would wrap: a stored 4294967296 gives 2147483647 and not 0.
std::int32_t SettingsFile::int32Value(const std::string& key, std::int32_t fallback) const {
    std::optional<std::int64_t> value = integerValue(key);
    if (!value) {
        return fallback;
    }
    if (*value > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (*value < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(*value);
}

std::optional<double> SettingsFile::realValue(const std::string& key) const {
    plist_t item = node(key);
    if (item == nullptr) {
        return std::nullopt;
    }
    switch (plist_get_node_type(item)) {
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(item, &value);
            return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
        }
        case PLIST_UINT:
            // Goes through integerValue() to get the sign right; for a PLIST_UINT node that result
            // is always set, so it can be dereferenced. Booleans have no real value here, although
            // integerValue() accepts them.
            return static_cast<double>(*integerValue(key));
        case PLIST_STRING:
            return parseReal(stringOf(item));
        default:
            return std::nullopt;
    }
}

std::optional<std::string> SettingsFile::textValue(const std::string& key) const {
    plist_t item = node(key);
    if (item == nullptr) {
        return std::nullopt;
    }
    switch (plist_get_node_type(item)) {
        case PLIST_STRING:
            return stringOf(item);
        case PLIST_UINT:
            return std::to_string(*integerValue(key));
        default:
            return std::nullopt;
    }
}

bool SettingsFile::isIntegerNode(const std::string& key) const {
    plist_t item = node(key);
    return item != nullptr && plist_get_node_type(item) == PLIST_UINT;
}

// Takes over `value`; a null one removes the key. The map is changed at once so that getters see
// the new value before any save().
void SettingsFile::change(const std::string& key, PlistNode value) {
    if (m_root) {
        auto* dict = static_cast<plist_t>(m_root.get());
        if (value) {
            // The dictionary owns the node it is given, so it gets a copy and the original stays
            // for m_changes.
            plist_dict_set_item(dict, key.c_str(), plist_copy(static_cast<plist_t>(value.get())));
        } else if (plist_dict_get_item(dict, key.c_str()) != nullptr) {
            plist_dict_remove_item(dict, key.c_str());
        }
    }
    // Keeps one entry per key, holding the latest value at the place of the first change. Setting
    // a key and then removing it leaves just the removal.
    for (auto& entry : m_changes) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    m_changes.emplace_back(key, std::move(value));
}

void SettingsFile::setInteger(const std::string& key, std::int64_t value) {
    change(key, PlistNode(plist_new_uint(static_cast<uint64_t>(value))));
}

void SettingsFile::setReal(const std::string& key, double value) {
    change(key, PlistNode(plist_new_real(value)));
}

void SettingsFile::setText(const std::string& key, std::string_view value) {
    // The string_view need not end in a NUL, which libplist's C string parameter requires, hence
    // the temporary string.
    change(key, PlistNode(plist_new_string(std::string(value).c_str())));
}

void SettingsFile::remove(const std::string& key) {
    change(key, PlistNode());
}

bool SettingsFile::save() {
    if (!m_root) {
        return false;
    }
    if (m_changes.empty()) {
        return true;  // the file already holds this map's values
    }
    // Taken before the read and held past the write, so no other lock holder can write in between.
    // SyncCycle calls save() with its own DataFolderLock already held, so the lock has to nest
    // within a thread.
    DataFolderLock lock;
    PlistNode fresh = PropertyList::readDictionary(m_path, &m_failure);
    if (!fresh) {
        // An empty reason means that the file does not exist, so the text is supplied here.
        if (m_failure.empty()) {
            m_failure = "the settings file " + m_path.string() + " is gone";
        }
        return false;
    }
    auto* dict = static_cast<plist_t>(fresh.get());
    for (const auto& [key, value] : m_changes) {
        if (value) {
            // Copied again: if the write fails, m_changes must still own its nodes for a later
            // save().
            plist_dict_set_item(dict, key.c_str(), plist_copy(static_cast<plist_t>(value.get())));
        } else if (plist_dict_get_item(dict, key.c_str()) != nullptr) {
            plist_dict_remove_item(dict, key.c_str());
        }
    }
    // Every writer holds the lock: a temporary found now was left by a
    // writer that died.
    PrivateFile::removeStaleTemporaries(m_path);
    if (!PropertyList::writeFile(m_path, dict, &m_failure)) {
        return false;
    }
    // Only after a successful write does the merged dictionary become the map, which also brings
    // in what other programs stored. On the failure paths above, m_root and m_changes stay as they
    // were.
    m_root = std::move(fresh);
    m_changes.clear();
    m_failure.clear();
    return true;
}

}  // namespace tollmeter
