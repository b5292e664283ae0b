/*
 * Converts the exclusion lists between Period and Person objects and numbered keys in the settings
 * file. The loaders walk the indexes from 0 up to a stored count, and the store methods write that
 * count along with keys numbered the same way, so both sides must build identical keys. Windows
 * and periods share one text form, written by windowText and read by parseWindow. The public
 * loadEntries overloads differ only in where the address book comes from and meet in one private
 * loader.
 */
#include "settings/ExclusionSettings.h"

#include "engine/CallHelper.h"
#include "platform/AddressBook.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"

namespace tollmeter {

namespace {

// Builds a numbered key: the prefix "eperiod" with index 2 gives "eperiod2".
std::string indexed(const char* prefix, std::int64_t index) {
    return prefix + std::to_string(index);
}

// Saturates instead of wrapping, so 3000000000 becomes 2147483647 and not a negative number.
std::int32_t toInt32(std::int64_t value) {
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

// The window's key is the prefix followed by the whole entry key, not just its index, so contact 0
// and bare number 0 keep separate windows. A missing or unparsable text means no window.
std::optional<Period> windowOf(const SettingsFile& settings, const std::string& entryKey) {
    std::optional<std::string> text =
        settings.textValue(std::string(SettingsKeys::kPersonPeriod) + entryKey);
    return text ? ExclusionSettings::parseWindow(*text) : std::nullopt;
}

}  // namespace

// The order of the fields must match the order in which parseWindow hands its parts to the two
// DayTime objects: "1 22 0 2 6 30" runs from day 1, 22:00 to day 2, 06:30.
std::string ExclusionSettings::windowText(const Period& period) {
    const DayTime& s = period.start();
    const DayTime& e = period.end();
    return std::to_string(s.day()) + " " + std::to_string(s.hour()) + " " +
           std::to_string(s.min()) + " " + std::to_string(e.day()) + " " +
           std::to_string(e.hour()) + " " + std::to_string(e.min());
}

std::optional<Period> ExclusionSettings::parseWindow(std::string_view text) {
    std::int32_t parts[6];
    size_t count = 0;
    size_t begin = 0;
    for (;;) {
        size_t space = text.find(' ', begin);
        std::string_view part = text.substr(
            begin, space == std::string_view::npos ? std::string_view::npos : space - begin);
        // Tested before the write, so a seventh part cannot run past the array. A trailing space
        // after six numbers opens an empty seventh part and is rejected here as well.
        if (count == 6) {
            return std::nullopt;
        }
        // Only the number of parts is checked in this method; the values are limited to 32 bits
        // but not to valid days, hours or minutes.
        parts[count++] = toInt32(SettingsFile::parseInteger(part));
        if (space == std::string_view::npos) {
            break;
        }
        begin = space + 1;
    }
    // Too few parts end up here. An empty text still counts as one part, so it fails too.
    if (count != 6) {
        return std::nullopt;
    }
    return Period(DayTime(parts[0], parts[1], parts[2]), DayTime(parts[3], parts[4], parts[5]));
}

std::vector<Period> ExclusionSettings::loadPeriods(const SettingsFile& settings) {
    std::vector<Period> periods;
    // The count is only an upper bound: a count of 5 with just eperiod0 and eperiod1 stored stops
    // at index 2, and a zero or negative count gives an empty list.
    const std::int64_t count = settings.integerValue(SettingsKeys::kPeriodCount, 0);
    for (std::int64_t k = 0; k < count; ++k) {
        const std::string key = indexed(SettingsKeys::kPeriod, k);
        if (!settings.contains(key)) {
            break;
        }
        std::optional<std::string> text = settings.textValue(key);
        if (std::optional<Period> period = text ? parseWindow(*text) : std::nullopt) {
            periods.push_back(*period);
        }
    }
    return periods;
}

std::vector<Person> ExclusionSettings::loadEntries(const SettingsFile& settings,
                                                   const AddressBook& book, Naming naming) {
    // The explicit reference return type matters: a deduced one would return a copy, and the
    // reference handed on by std::function would then dangle.
    return loadEntries(
        settings, [&book]() -> const AddressBook& { return book; }, naming);
}

std::vector<Person> ExclusionSettings::loadEntries(const SettingsFile& settings, Naming naming) {
    // The address book is fetched inside the callback, so a file with only bare numbers does not
    // touch it.
    return loadEntries(
        settings, []() -> const AddressBook& { return CallHelper::initAddressBook(); }, naming);
}

std::vector<Person> ExclusionSettings::loadEntries(const SettingsFile& settings,
                                                   const std::function<const AddressBook&()>& book,
                                                   Naming naming) {
    std::vector<Person> entries;
    const std::int64_t contacts = settings.integerValue(SettingsKeys::kPersonCount, 0);
    for (std::int64_t i = 0; i < contacts; ++i) {
        const std::string idKey = indexed(SettingsKeys::kPerson, i);
        const std::string numberKey = indexed(SettingsKeys::kPersonNum, i);
        // The record ID and the number form a pair; if either key is missing, the contact list
        // ends there.
        if (!settings.contains(idKey) || !settings.contains(numberKey)) {
            break;
        }
        const ABRecord* record = book().personWithRecordID(settings.int32Value(idKey, 0));
        // A contact that is gone is skipped without ending the list, so positions in the result
        // can differ from the indexes in the file.
        if (record == nullptr) {
            continue;
        }
        std::optional<std::string> name =
            CallHelper::contactName(*record, naming == Naming::FirstLastOrOrganization);
        std::optional<std::string> number = settings.textValue(numberKey);
        if (!name || !number) {
            continue;
        }
        Person person;
        person.setName(*name);
        person.setRecordID(record->recordID);
        person.addNumber(*number);
        // The window hangs on the record ID's key, not on the number's key, as storeEntries writes
        // it.
        person.setPeriod(windowOf(settings, idKey));
        entries.push_back(std::move(person));
    }
    const std::int64_t numbers = settings.integerValue(SettingsKeys::kPersonCountNA, 0);
    for (std::int64_t j = 0; j < numbers; ++j) {
        const std::string key = indexed(SettingsKeys::kPersonNA, j);
        if (!settings.contains(key)) {
            break;
        }
        std::optional<std::string> number = settings.textValue(key);
        if (!number) {
            continue;
        }
        Person person;
        // The number doubles as the name, and storeEntries writes the name back for entries
        // without a record, so the two must stay equal.
        person.setName(*number);
        person.setRecordID(Person::kNoRecord);
        person.addNumber(*number);
        person.setPeriod(windowOf(settings, key));
        entries.push_back(std::move(person));
    }
    return entries;
}

// Contacts and bare numbers are numbered separately. For contact, number, contact the counts are 2
// and 1 and the keys eperson0, epersonNA0 and eperson1; loading then returns both contacts before
// the number. Keys left from a longer list are not removed, but the loaders stop at the new count.
void ExclusionSettings::storeEntries(SettingsFile& settings, std::span<const Person> entries) {
    std::int64_t contacts = 0;
    std::int64_t numbers = 0;
    for (const Person& entry : entries) {
        (entry.recordID() == Person::kNoRecord ? numbers : contacts) += 1;
    }
    settings.setInteger(SettingsKeys::kPersonCount, contacts);
    settings.setInteger(SettingsKeys::kPersonCountNA, numbers);
    std::int64_t i = 0;
    std::int64_t j = 0;
    for (const Person& entry : entries) {
        std::string entryKey;
        if (entry.recordID() == Person::kNoRecord) {
            entryKey = indexed(SettingsKeys::kPersonNA, j++);
            settings.setText(entryKey, entry.name());
        } else {
            entryKey = indexed(SettingsKeys::kPerson, i);
            settings.setInteger(entryKey, entry.recordID());
            settings.setText(indexed(SettingsKeys::kPersonNum, i), entry.getFirstNumber());
            ++i;
        }
        // Written even for an entry without a window, so that a reused key does not keep the
        // window of the entry that had it before.
        settings.setText(std::string(SettingsKeys::kPersonPeriod) + entryKey,
                         entry.period() ? windowText(*entry.period()) : SettingsKeys::kNoWindow);
    }
}

// As with the entries, older keys beyond the new count stay in the file, and loadPeriods does not
// reach them.
void ExclusionSettings::storePeriods(SettingsFile& settings, std::span<const Period> periods) {
    settings.setInteger(SettingsKeys::kPeriodCount, static_cast<std::int64_t>(periods.size()));
    std::int64_t k = 0;
    for (const Period& period : periods) {
        settings.setText(indexed(SettingsKeys::kPeriod, k++), windowText(period));
    }
}

}  // namespace tollmeter
