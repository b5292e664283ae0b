#include "tools/SampleNames.h"

namespace tollmeter::tools {

namespace {

// Some entries hold two words, so a full name built from these tables cannot be split reliably at
// its first blank. With 64 entries here and 48 family names, 3072 different pairs are possible.
constexpr std::string_view kGivenNames[] = {
    "Wei Ming", "Hui Min",  "Jun Jie",    "Xin Yi",   "Zhi Hao", "Li Ting", "Kai Wen",
    "Mei Ling", "Jia Hui",  "Yong Sheng", "Siti",     "Nurul",   "Ahmad",   "Farah",
    "Hafiz",    "Aisyah",   "Iskandar",   "Zulkifli", "Priya",   "Arjun",   "Kavitha",
    "Rajesh",   "Deepa",    "Vikram",     "Lakshmi",  "Suresh",  "Anand",   "Meera",
    "Rachel",   "Daniel",   "Sarah",      "Marcus",   "Jasmine", "Ryan",    "Nicole",
    "Benjamin", "Chloe",    "Joshua",     "Amanda",   "Samuel",  "Grace",   "Nathan",
    "Olivia",   "Ethan",    "Sophia",     "Lucas",    "Hannah",  "Isaac",   "Megan",
    "Gabriel",  "Victoria", "Darren",     "Michelle", "Kenneth", "Cheryl",  "Terence",
    "Felicia",  "Bryan",    "Vanessa",    "Desmond",  "Jolene",  "Aaron",   "Charmaine",
    "Elijah",
};

// "De Souza" is a single family name with a blank in it.
constexpr std::string_view kFamilyNames[] = {
    "Tan",       "Lim",      "Lee",     "Ng",     "Ong",   "Wong",   "Goh",      "Chua",
    "Chan",      "Koh",      "Teo",     "Ang",    "Yeo",   "Tay",    "Ho",       "Low",
    "Toh",       "Sim",      "Chong",   "Chia",   "Seah",  "Quek",   "Foo",      "Heng",
    "Abdullah",  "Rahman",   "Ismail",  "Hassan", "Osman", "Yusof",  "Salleh",   "Ibrahim",
    "Kumar",     "Nair",     "Pillai",  "Menon",  "Raj",   "Singh",  "Krishnan", "Subramaniam",
    "Fernandez", "De Souza", "Pereira", "Smith",  "Brown", "Taylor", "Wilson",   "Clarke",
};

// These are complete names that stand alone, without a given or family part.
constexpr std::string_view kOrganizations[] = {
    "Harbourfront Dental Clinic",
    "Lion City Plumbing",
    "Orchid Family Clinic",
    "Marina Bay Realty",
    "Tiong Bahru Bakery Supply",
    "Kallang Motor Works",
    "Serangoon Pet Hospital",
    "Bukit Timah Tuition Centre",
    "Changi Air Freight",
    "Jurong Aircon Services",
    "Tampines Florist",
    "Clementi Physiotherapy",
    "Raffles Place Legal LLP",
    "Bishan Kindergarten",
    "Ang Mo Kio Town Council",
    "Punggol Movers",
    "Sentosa Holiday Desk",
    "Novena Eye Centre",
    "Queenstown Hardware",
    "Yishun Locksmith",
    "East Coast Catering",
    "Woodlands Insurance Agency",
    "Pasir Ris Swimming School",
    "Geylang Laundry Services",
    "Holland Village Hair Studio",
    "Bedok Car Rental",
    "City Taxi Booking",
    "Telco Customer Care",
    "Bank Card Services",
    "Insurance Claims Hotline",
};

// By far the shortest table but still not empty, so an index taken modulo its size is valid.
constexpr std::string_view kNicknames[] = {
    "Mum", "Dad", "Home", "Office", "Grandma", "Landlord", "Boss", "Ah Ma", "Driver", "Tutor",
};

}  // namespace

// The table has static storage, so the span and the texts in it stay valid for the whole run. The
// span takes its length from the array, so a new entry needs no other change; a caller that picks
// by index may then get different names.
std::span<const std::string_view> SampleNames::givenNames() {
    return kGivenNames;
}
std::span<const std::string_view> SampleNames::familyNames() {
    return kFamilyNames;
}
std::span<const std::string_view> SampleNames::organizations() {
    return kOrganizations;
}
std::span<const std::string_view> SampleNames::nicknames() {
    return kNicknames;
}

}  // namespace tollmeter::tools
