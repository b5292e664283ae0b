#include "platform/AddressBook.h"

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>
#include <sqlite3.h>
#include <unicode/coll.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/DeviceLocale.h"
#include "platform/DevicePaths.h"
#include "platform/SqliteDatabase.h"
#include "platform/SqliteStatement.h"
#include "platform/SystemLog.h"

namespace tollmeter {

namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

// A national significant number of fewer digits is a short number (an
// emergency or service code, an extension): it matches only the same number,
// never a longer one that happens to end in its digits. Between numbers of at
// least this many digits one may end the other (a number saved without its
// area code).
constexpr size_t kShortNumberDigits = 7;

// Every number is indexed under the last kShortNumberDigits digits of its
// national significant number, or under all of them when it is short: two
// numbers that may match share that key.
std::string indexKey(const std::string& nsn) {
    return nsn.size() < kShortNumberDigits ? nsn : nsn.substr(nsn.size() - kShortNumberDigits);
}

PhoneNumberUtil& phoneUtil() {
    return *PhoneNumberUtil::GetInstance();
}

struct Parsed {
    bool ok = false;
    PhoneNumber number;
    std::string nsn;  // digits of the national significant number
};

Parsed parse(const std::string& text, const std::string& region) {
    Parsed parsed;
    if (text.size() <= AddressBook::kLongestMatchedNumber &&
        phoneUtil().Parse(text, region, &parsed.number) == PhoneNumberUtil::NO_PARSING_ERROR) {
        phoneUtil().GetNationalSignificantNumber(parsed.number, &parsed.nsn);
        parsed.ok = !parsed.nsn.empty();
    }
    return parsed;
}

std::optional<std::string> columnText(sqlite3_stmt* stmt, int column) {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    if (text == nullptr) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
}

std::unique_ptr<AddressBook> g_shared;

}  // namespace

struct AddressBook::Index {
    struct Entry {
        const ABRecord* record;
        Parsed parsed;
    };
    std::vector<Entry> entries;  // in book order
    // indexKey -> entries with that key, in book order.
    std::unordered_map<std::string, std::vector<size_t>> byKey;
    // Exact text -> first entry with that text (numbers that do not parse).
    std::unordered_map<std::string, const ABRecord*> byText;
    std::unordered_map<std::string, const ABRecord*> memo;
};

AddressBook::AddressBook(std::vector<ABRecord> records, std::string region)
    : m_records(std::move(records)), m_region(std::move(region)), m_index(new Index) {
    // The book's order is the order of record identifiers.
    std::stable_sort(m_records.begin(), m_records.end(),
                     [](const ABRecord& a, const ABRecord& b) { return a.recordID < b.recordID; });
    for (const ABRecord& record : m_records) {
        for (const std::string& phone : record.phoneNumbers) {
            m_index->byText.emplace(phone, &record);
            Parsed parsed = parse(phone, m_region);
            if (!parsed.ok) {
                continue;
            }
            m_index->byKey[indexKey(parsed.nsn)].push_back(m_index->entries.size());
            m_index->entries.push_back({&record, std::move(parsed)});
        }
    }
}

AddressBook::~AddressBook() = default;

std::unique_ptr<AddressBook> AddressBook::load(const std::filesystem::path& path,
                                               const std::string& region) {
    std::vector<ABRecord> records;
    SqliteDatabase db;
    if (db.open(path, SqliteDatabase::Mode::Reading)) {
        SqliteStatement people(
            db.get(), "SELECT ROWID, First, Last, Organization FROM ABPerson ORDER BY ROWID");
        bool read = people.forEachRow([&] {
            ABRecord record;
            record.recordID = static_cast<std::int32_t>(people.columnInt64(0));
            record.firstName = columnText(people.get(), 1);
            record.lastName = columnText(people.get(), 2);
            record.organization = columnText(people.get(), 3);
            records.push_back(std::move(record));
        });
        std::string failure = read ? std::string() : people.errorMessage();
        if (read && !records.empty()) {
            SqliteStatement phones(db.get(),
                                   "SELECT record_id, value FROM ABMultiValue WHERE property = 3 "
                                   "ORDER BY ROWID");
            std::unordered_map<std::int64_t, size_t> byID;
            for (size_t i = 0; i < records.size(); ++i) {
                byID.emplace(records[i].recordID, i);
            }
            // A book without the numbers' table has contacts without numbers.
            read = !phones.prepared() || phones.forEachRow([&] {
                auto owner = byID.find(phones.columnInt64(0));
                std::optional<std::string> value = columnText(phones.get(), 1);
                if (owner != byID.end() && value && !value->empty()) {
                    records[owner->second].phoneNumbers.push_back(*value);
                }
            });
            if (!read) {
                failure = phones.errorMessage();
            }
        }
        // A book read in part would name some callers and not others: one
        // that cannot be read to its end is unreadable, and so empty.
        if (!read && people.prepared()) {
            SystemLog::log("cannot read the address book " + path.string() + ": " + failure);
            records.clear();
        }
    }
    return std::make_unique<AddressBook>(std::move(records), region);
}

AddressBook& AddressBook::shared() {
    if (!g_shared) {
        g_shared = load(DevicePaths::addressBook(), deviceRegion());
    }
    return *g_shared;
}

void AddressBook::resetShared() {
    g_shared.reset();
}

std::string AddressBook::deviceRegion() {
    return DeviceLocale::phoneRegion();
}

const ABRecord* AddressBook::findPersonMatchingPhoneNumber(std::string_view number) const {
    std::string text(number);
    auto memo = m_index->memo.find(text);
    if (memo != m_index->memo.end()) {
        return memo->second;
    }
    const ABRecord* best = nullptr;
    Parsed query = parse(text, m_region);
    if (query.ok) {
        const bool queryIsShort = query.nsn.size() < kShortNumberDigits;
        int bestType = PhoneNumberUtil::NO_MATCH;
        static const std::vector<size_t> kNone;
        auto found = m_index->byKey.find(indexKey(query.nsn));
        for (size_t entry : found != m_index->byKey.end() ? found->second : kNone) {
            const Parsed& candidate = m_index->entries[entry].parsed;
            int type = phoneUtil().IsNumberMatch(query.number, candidate.number);
            if (type == PhoneNumberUtil::SHORT_NSN_MATCH &&
                (queryIsShort || candidate.nsn.size() < kShortNumberDigits)) {
                type = PhoneNumberUtil::NO_MATCH;
            }
            // Entries come in book order: a later one wins only by a better type.
            if (type > bestType) {
                bestType = type;
                best = m_index->entries[entry].record;
            }
        }
    }
    if (best == nullptr) {
        auto exact = m_index->byText.find(text);
        if (exact != m_index->byText.end()) {
            best = exact->second;
        }
    }
    m_index->memo.emplace(std::move(text), best);
    return best;
}

const ABRecord* AddressBook::personWithRecordID(std::int32_t recordID) const {
    auto found = std::lower_bound(
        m_records.begin(), m_records.end(), recordID,
        [](const ABRecord& record, std::int32_t id) { return record.recordID < id; });
    return found != m_records.end() && found->recordID == recordID ? &*found : nullptr;
}

std::vector<const ABRecord*> AddressBook::allPeopleSortedByName(SortOrdering ordering) const {
    // Names compare by the phone's collation (LC_COLLATE), at the secondary
    // strength: accents count, case does not.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(DeviceLocale::collation(), status));
    if (U_SUCCESS(status) && collator) {
        collator->setStrength(icu::Collator::SECONDARY);
    } else {
        collator.reset();
    }
    // A missing or empty name has the empty key, which sorts before any other.
    auto sortKey = [&collator](const std::optional<std::string>& part) {
        if (!part || part->empty()) {
            return std::string();
        }
        if (!collator) {
            std::string folded = *part;
            for (char& c : folded) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            return folded;
        }
        const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(*part);
        std::string key(static_cast<size_t>(collator->getSortKey(unicode, nullptr, 0)), '\0');
        collator->getSortKey(unicode, reinterpret_cast<uint8_t*>(key.data()),
                             static_cast<int32_t>(key.size()));
        return key;
    };
    // The names in the ordering's order, the missing ones left out, then the
    // organization: a contact without a last name sorts among the others by
    // its first name, not before all of them.
    using Key = std::array<std::string, 3>;
    std::vector<std::pair<Key, const ABRecord*>> keyed;
    keyed.reserve(m_records.size());
    for (const ABRecord& record : m_records) {
        const bool lastFirst = ordering == SortOrdering::ByLastName;
        std::string first = sortKey(lastFirst ? record.lastName : record.firstName);
        std::string second = sortKey(lastFirst ? record.firstName : record.lastName);
        std::string organization = sortKey(record.organization);
        if (first.empty()) {
            first = std::move(second);
            second.clear();
        }
        if (first.empty()) {
            first = organization;
        }
        keyed.emplace_back(Key{std::move(first), std::move(second), std::move(organization)},
                           &record);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const ABRecord*> sorted;
    sorted.reserve(keyed.size());
    for (const auto& entry : keyed) {
        sorted.push_back(entry.second);
    }
    return sorted;
}

}  // namespace tollmeter
