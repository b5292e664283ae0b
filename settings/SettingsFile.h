#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/PropertyList.h"

namespace tollmeter {

// The settings file: one dictionary read whole into memory. Changes are kept
// as a list and applied by save() over a fresh read of the file, under the
// data folder's lock, so two programs never undo each other's changes. A
// file that could not be read (missing, damaged, not a dictionary) gives an
// empty map whose keys all take their defaults, and is never written.
class SettingsFile {
public:
    SettingsFile() = default;
    SettingsFile(SettingsFile&&) noexcept = default;
    SettingsFile& operator=(SettingsFile&&) noexcept = default;

    // Reads the device's settings file.
    static SettingsFile load();
    static SettingsFile loadFrom(const std::filesystem::path& path);

    bool readable() const { return m_root != nullptr; }
    // Why the file could not be read, or why the last save() failed; empty
    // when it did not fail, and for a file that does not exist.
    const std::string& failure() const { return m_failure; }
    bool contains(const std::string& key) const;

    // A number (integer, real, boolean) or a decimal text read as an integer
    // the way a text's intValue reads it: leading blanks, a sign, digits, and
    // the rest ignored; "abc" is 0. Values beyond the range saturate.
    std::optional<std::int64_t> integerValue(const std::string& key) const;
    std::int64_t integerValue(const std::string& key, std::int64_t fallback) const;
    // The same clamped to 32 bits.
    std::int32_t int32Value(const std::string& key, std::int32_t fallback) const;
    // A number or a decimal text as a real number; nullopt for anything else.
    std::optional<double> realValue(const std::string& key) const;
    // A text, or an integer in decimal; nullopt for other values.
    std::optional<std::string> textValue(const std::string& key) const;
    // True when the value is stored as an integer (not as a text).
    bool isIntegerNode(const std::string& key) const;

    void setInteger(const std::string& key, std::int64_t value);
    void setReal(const std::string& key, double value);
    void setText(const std::string& key, std::string_view value);
    void remove(const std::string& key);

    bool hasChanges() const { return !m_changes.empty(); }

    // Applies the changes to the file as it is now and replaces it
    // atomically; without changes there is nothing to write. Returns false,
    // writing nothing, when this map could not be read, when the file cannot
    // be read now, or when the write fails.
    [[nodiscard]] bool save();

    // intValue of a text.
    static std::int64_t parseInteger(std::string_view text);

private:
    plist_t node(const std::string& key) const;
    void change(const std::string& key, PlistNode value);

    std::filesystem::path m_path;
    PlistNode m_root;
    std::string m_failure;
    // In order of first change; a null value removes the key.
    std::vector<std::pair<std::string, PlistNode>> m_changes;
};

}  // namespace tollmeter
