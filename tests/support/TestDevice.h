#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/AddressBookWriter.h"
#include "platform/CallHistoryStore.h"

namespace tollmeter::test {

// A simulated phone in a fresh temporary device root, removed again at the
// end. The process points at it through TOLLMETER_DEVICE_ROOT while it
// lives. install() gives what the installation of the application leaves:
// version file, bundle seeds, data folder, empty history and address book.
class TestDevice {
public:
    explicit TestDevice(std::string version = "7.1", bool install = true);
    ~TestDevice();
    TestDevice(const TestDevice&) = delete;
    TestDevice& operator=(const TestDevice&) = delete;

    const std::filesystem::path& root() const { return m_root; }
    const std::string& version() const { return m_version; }
    std::filesystem::path historyPath() const;
    std::filesystem::path storePath() const;
    std::filesystem::path settingsPath() const;

    void install();
    void setVersion(const std::string& version);
    // Copies the seeds into the data folder, as a program start does.
    void seed();

    // Appends a call to the system call history with the version's raw flags.
    std::int64_t addCall(const std::string& address, std::int64_t date, std::int64_t duration,
                         bool outgoing, bool faceTime = false);
    std::int64_t addRawCall(const CallHistoryStore::Call& call);

    // Puts a call straight into the call store (direction code 4 or 5).
    void addStoredCall(const std::string& address, std::int64_t date, std::int64_t duration,
                       std::int32_t flags);

    // Adds a contact to the address book and makes the process read it again.
    std::int32_t addContact(std::optional<std::string> first, std::optional<std::string> last,
                            std::optional<std::string> organization,
                            std::vector<std::string> phones);

    // Writes the settings file as an XML property list with these entries
    // (already formatted plist elements, e.g. {"badgetype", "<integer>4</integer>"}).
    void writeSettings(const std::vector<std::pair<std::string, std::string>>& entries);
    // The settings of an owner who made a choice of every kind: plan 4
    // (60 / 30), a quota of 100 minutes, the billing cycle from the 1st, the
    // weekend (Saturday 00:00 to Sunday 23:59) and the number 5550009
    // excluded.
    void writeOwnersChoices();
    void writeFile(const std::filesystem::path& path, const std::string& contents);

    // Rows of the call store as "address|date|duration|flags" lines in ROWID order.
    std::vector<std::string> storeRows() const;

    static void exec(const std::filesystem::path& db, const std::string& sql);
    static std::int64_t queryInt(const std::filesystem::path& db, const std::string& sql);

private:
    std::filesystem::path m_root;
    std::string m_version;
    std::int64_t m_nextId = 1;
};

// Pins ICU's default time zone to the system's rules of `zoneID` for the
// life of the object, as TZ=`zoneID` gives them to a program.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zoneID);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;
};

// Seconds since 1970 of a local date and time in ICU's default zone.
std::int64_t localTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

}  // namespace tollmeter::test
