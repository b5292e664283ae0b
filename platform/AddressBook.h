#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tollmeter {

// One contact of the address book.
struct ABRecord {
    std::int32_t recordID = 0;
    std::optional<std::string> firstName;
    std::optional<std::string> lastName;
    std::optional<std::string> organization;
    std::vector<std::string> phoneNumbers;  // in the book's order
};

// The phone's address book, read from the device's AddressBook.sqlitedb
// (tables ABPerson and ABMultiValue, property 3 = phone number). It is loaded
// once and never changes afterwards; a missing or damaged file is an empty
// book. Use from one thread.
class AddressBook {
public:
    // The longest number text compared as a phone number: no real number
    // comes near it, and no importer keeps a longer address.
    static constexpr std::size_t kLongestMatchedNumber = 256;

    AddressBook(std::vector<ABRecord> records, std::string region);
    ~AddressBook();
    AddressBook(const AddressBook&) = delete;
    AddressBook& operator=(const AddressBook&) = delete;

    // Reads the book at `path`; numbers without a country code are read as
    // numbers of `region` (an ISO 3166 country code such as "SG").
    static std::unique_ptr<AddressBook> load(const std::filesystem::path& path,
                                             const std::string& region);

    // The process's one book, loaded from the device on first use and kept
    // for the life of the process (the platform's ABAddressBookCreate).
    static AddressBook& shared();
    // Drops the shared book so that the next shared() reads the device again.
    // For tests and tools that switch devices within one process.
    static void resetShared();

    // The device region: the territory of the phone's locale (LC_ALL,
    // LC_TELEPHONE, LANG), or kDefaultRegion when it names none that
    // libphonenumber knows (DeviceLocale::phoneRegion).
    static std::string deviceRegion();
    static constexpr const char* kDefaultRegion = "US";

    // The contact whose phone numbers match `number` by phone-number
    // comparison (libphonenumber's IsNumberMatch: an exact, national or short
    // national match), so "+65 9123 4567", "91234567" and "(9123) 4567" find
    // the same contact on a Singapore device. A short number (a national
    // significant number of fewer than 7 digits, such as "999" or "1800")
    // matches only the same number: the short national match, one number
    // ending the other, counts only between numbers of at least 7 digits.
    // A text that does not parse as a number matches the same text, and so
    // does a text longer than kLongestMatchedNumber: it is never taken apart
    // digit by digit (which costs libphonenumber the square of its length)
    // and matches only an identical text. When
    // several match, the best match type wins, then the book's order. Null
    // when none matches. Amortised O(1): results are memoised per number text.
    const ABRecord* findPersonMatchingPhoneNumber(std::string_view number) const;

    // The contact with that record identifier, or null.
    const ABRecord* personWithRecordID(std::int32_t recordID) const;

    // Every contact, in the book's order (ascending record identifier).
    const std::vector<ABRecord>& allPeople() const { return m_records; }
    std::size_t personCount() const { return m_records.size(); }

    // The owner's preferred order of the two names when contacts are listed
    // (the phone's ABPersonGetSortOrdering).
    enum class SortOrdering { ByFirstName, ByLastName };
    // The phone's default ordering, last name first; this phone offers no
    // setting to change it.
    static SortOrdering sortOrdering() { return SortOrdering::ByLastName; }

    // Every contact sorted by name as the phone compares people by name
    // (ABPersonComparePeopleByName): under ByLastName by last name, then
    // first name (ByFirstName the other way round); a contact that lacks one
    // of the two names sorts by the one it has, a contact with neither by its
    // organization; the organization also decides between equal names.
    // Names compare in the phone's collation (LC_COLLATE), accents counting
    // and case not; equal names keep the book's order.
    std::vector<const ABRecord*> allPeopleSortedByName(
        SortOrdering ordering = SortOrdering::ByLastName) const;

    const std::string& region() const { return m_region; }

private:
    struct Index;

    std::vector<ABRecord> m_records;
    std::string m_region;
    std::unique_ptr<Index> m_index;
};

}  // namespace tollmeter
