/*
 * Draws an address book and a call history from one seed, in two stages. The constructor repairs
 * the options, works out the start of the range and fills the contacts, their numbers, the
 * popularity sums and the pool of unknown numbers, which stay unchanged afterwards. generateCalls
 * then starts a second random stream, takes the sorted dates from callDates and picks direction,
 * other party and length for each date before handing the call to the sink. The order of the draws
 * is part of the result: one draw more, less or moved changes what follows it in that stream.
 */
#include "tools/HistoryGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <span>

#include "platform/SystemVersion.h"
#include "tools/SampleNames.h"

namespace tollmeter::tools {

namespace {

// Relative call frequency per local hour of the day.
constexpr double kWeekdayHours[24] = {0.3, 0.15, 0.08, 0.05, 0.05, 0.1, 0.4, 1.2,
                                      2.5, 3.5,  4.0,  4.0,  3.5,  3.5, 4.0, 4.0,
                                      4.0, 4.5,  5.0,  5.0,  4.5,  3.5, 2.0, 1.0};
// Only the ratios within one table count, since pick scales its draw by the table's total. How
// many calls fall on weekends is set by kWeekendDayWeight alone.
constexpr double kWeekendHours[24] = {0.6, 0.4, 0.2, 0.1, 0.05, 0.05, 0.1, 0.3, 0.8, 1.8, 3.0, 3.8,
                                      4.0, 4.0, 3.8, 3.8, 3.8,  4.0,  4.2, 4.2, 4.0, 3.5, 2.5, 1.4};
// A full week weighs 5 + 2 * 0.75 = 6.5, so about 23 % of the calls fall on its weekend.
constexpr double kWeekendDayWeight = 0.75;

constexpr double kOutgoingShare = 0.55;
constexpr double kWithheldShare = 0.03;         // of incoming calls
// Added to kWithheldShare on the same draw: of incoming calls, [0, 0.03) is withheld, [0.03, 0.21)
// unknown and the rest comes from contacts.
constexpr double kUnknownIncomingShare = 0.18;  // of incoming calls
constexpr double kUnknownOutgoingShare = 0.08;  // of outgoing calls
constexpr double kFaceTimeShare = 0.03;         // of calls with contacts, from 7.0
constexpr std::int64_t kLongestCall = 4 * 3600;

// Gives pick its input: weights {1, 2, 0.5} become {1, 3, 3.5}, with the total last. An empty
// input gives an empty result, which pick must not be given, as it reads the last element.
std::vector<double> cumulative(std::span<const double> weights) {
    std::vector<double> sums;
    sums.reserve(weights.size());
    double sum = 0;
    for (double weight : weights) {
        sum += weight;
        sums.push_back(sum);
    }
    return sums;
}

// "9123 4567".
std::string spaced(std::uint32_t number) {
    char text[16];
    // The padding keeps zeros inside the number: 91230007 becomes "9123 0007", not "9123 7".
    std::snprintf(text, sizeof text, "%04u %04u", number / 10000, number % 10000);
    return text;
}

// "91234567".
std::string plain(std::uint32_t number) {
    char text[16];
    std::snprintf(text, sizeof text, "%08u", number);
    return text;
}

}  // namespace

// The generator's random source: std::mt19937_64 with distributions of its
// own, so that a seed gives the same values with every standard library.
class HistoryGenerator::Random {
public:
    explicit Random(std::uint64_t seed) : m_engine(seed) {}

    // Uniform in [0, 1).
    double uniform() { return static_cast<double>(m_engine() >> 11) * 0x1.0p-53; }
    // Uniform in [0, n) for n > 0.
    std::uint64_t below(std::uint64_t n) { return m_engine() % n; }
    // Takes one draw whatever p is, so changing a probability does not by itself shift the stream.
    bool chance(double p) { return uniform() < p; }
    // An index drawn by the weights whose running sums are `sums`.
    size_t pick(const std::vector<double>& sums) {
        const double target = uniform() * sums.back();
        // Finds the first sum above the target, so entry i owns [sums[i-1], sums[i]). With {1, 3,
        // 3.5} a target of 1.0 gives index 1. If no sum is greater, as when all weights are 0, the
        // min below yields the last index instead of one past the end.
        const auto found = std::upper_bound(sums.begin(), sums.end(), target);
        return std::min(static_cast<size_t>(found - sums.begin()), sums.size() - 1);
    }
    // Log-normal with the given median: most calls short, a few very long.
    double logNormal(double median, double sigma) {
        // Zero has to be kept out because its logarithm is minus infinity.
        const double u1 = 1.0 - uniform();  // (0, 1]
        const double u2 = uniform();
        // The Box-Muller transform turns two uniform values into one standard normal value. Its
        // second result is dropped, so no state is kept between calls.
        const double z = std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
        // z = 0 gives the median itself. With median 80 and sigma 1.2, z = 1 gives about 266 and z
        // = -1 about 24.
        return median * std::exp(sigma * z);
    }
    template <typename T>
    const T& element(std::span<const T> items) {
        // The list must not be empty, since below would then divide by zero.
        return items[below(items.size())];
    }

private:
    std::mt19937_64 m_engine;
};

// Options out of range are pulled into it rather than refused. A negative number of calls would
// turn into a huge size in callDates, and months below 1 count as one month.
HistoryGenerator::HistoryGenerator(Options options) : m_options(std::move(options)) {
    m_options.contacts = std::clamp<std::int64_t>(m_options.contacts, 0, kMaxContacts);
    m_options.calls = std::max<std::int64_t>(m_options.calls, 0);
    m_from = TimeText::addMonths(m_options.now, -std::max(m_options.months, 1));
    Random random(m_options.seed);
    makeContacts(random);
}

// Puts seven random digits behind a first digit of 6 for fixed lines, or 9 (70 %) or 8 for
// mobiles, and repeats until the number is new to m_used. Contacts and unknown callers share that
// set. The loop ends because each first digit has ten million numbers, while at most 3,050,000 are
// asked for in total.
std::uint32_t HistoryGenerator::newNumber(Random& random, bool landline) {
    for (;;) {
        const std::uint32_t first = landline ? 6 : (random.chance(0.7) ? 9 : 8);
        const auto number = static_cast<std::uint32_t>(first * 10000000u + random.below(10000000u));
        if (m_used.insert(number).second) {
            return number;
        }
    }
}

void HistoryGenerator::makeContacts(Random& random) {
    const auto count = static_cast<size_t>(m_options.contacts);
    m_contacts.reserve(count);
    m_numbers.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        AddressBookWriter::Contact contact;
        // One draw settles the kind: below 0.10 an organisation alone, below 0.15 a nickname,
        // below 0.20 a given name alone, otherwise given and family name.
        const double kind = random.uniform();
        const bool organizationOnly = kind < 0.10;
        if (organizationOnly) {
            contact.organization = std::string(random.element(SampleNames::organizations()));
        } else if (kind < 0.15) {
            contact.firstName = std::string(random.element(SampleNames::nicknames()));
        } else {
            contact.firstName = std::string(random.element(SampleNames::givenNames()));
            if (kind >= 0.20) {
                contact.lastName = std::string(random.element(SampleNames::familyNames()));
            }
            if (random.chance(0.12)) {
                contact.organization = std::string(random.element(SampleNames::organizations()));
            }
        }
        const double many = random.uniform();
        const int phones = many < 0.6 ? 1 : many < 0.9 ? 2 : 3;
        ContactNumbers numbers;
        for (int k = 0; k < phones; ++k) {
            // People have a mobile first; organisations and second lines are
            // often fixed lines.
            const bool landline = organizationOnly || (k > 0 && random.chance(0.5));
            const std::uint32_t number = newNumber(random, landline);
            numbers.numbers.push_back(number);
            const double style = random.uniform();
            // The spelling is stored only in the contact. m_numbers keeps the bare digits, so that
            // generateCalls can choose a spelling of its own for each call.
            contact.phoneNumbers.push_back(style < 0.55   ? "+65 " + spaced(number)
                                           : style < 0.85 ? spaced(number)
                                                          : plain(number));
        }
        m_contacts.push_back(std::move(contact));
        m_numbers.push_back(std::move(numbers));
    }

    // A few contacts get most of the calls (a Zipf-like law over a random
    // order of the book).
    std::vector<size_t> rank(count);
    for (size_t i = 0; i < count; ++i) {
        rank[i] = i;
    }
    // A Fisher-Yates shuffle written out, because the standard does not fix how std::shuffle draws
    // from its engine and the same seed could then give another order elsewhere.
    for (size_t i = count; i > 1; --i) {
        std::swap(rank[i - 1], rank[random.below(i)]);
    }
    std::vector<double> weights(count);
    for (size_t i = 0; i < count; ++i) {
        // Rank 0 weighs 1, rank 1 about 0.54 and rank 9 about 0.13.
        weights[i] = 1.0 / std::pow(static_cast<double>(rank[i] + 1), 0.9);
    }
    m_popularity = cumulative(weights);

    // Grows with the book: no contacts give 10 numbers, 300 give 160, and 50000 is the ceiling.
    // The lower bound also keeps the pool from being empty, which generateCalls relies on.
    const size_t unknown = std::clamp<size_t>(count / 2 + 10, 10, 50000);
    m_unknownNumbers.reserve(unknown);
    for (size_t i = 0; i < unknown; ++i) {
        m_unknownNumbers.push_back(newNumber(random, random.chance(0.3)));
    }
}

std::vector<TimePoint> HistoryGenerator::callDates(Random& random) const {
    const TimePoint from = m_from;
    const TimePoint to = m_options.now;
    const std::vector<TimeText::LocalDay> days = TimeText::localDays(from, to);
    std::vector<TimePoint> dates;
    // Without a local day there is nothing to weigh, so all calls get the end of the range.
    if (days.empty()) {
        dates.assign(static_cast<size_t>(m_options.calls), to);
        return dates;
    }
    std::vector<double> dayWeights;
    for (const TimeText::LocalDay& day : days) {
        const TimePoint start = std::max(day.start, from);
        const TimePoint end = std::min(day.end - 1, to);
        const double covered =
            static_cast<double>(end - start + 1) / static_cast<double>(day.end - day.start);
        // A day counts by the part of it inside the range: if the range starts with 6 of 24 hours
        // left, a weekday weighs 0.25. Negative cover is raised to 0, since pick needs sums that
        // never fall.
        dayWeights.push_back((day.weekend ? kWeekendDayWeight : 1.0) * std::max(covered, 0.0));
    }
    const std::vector<double> daySums = cumulative(dayWeights);
    const std::vector<double> weekdayHours = cumulative(kWeekdayHours);
    const std::vector<double> weekendHours = cumulative(kWeekendHours);

    dates.reserve(static_cast<size_t>(m_options.calls));
    for (std::int64_t i = 0; i < m_options.calls; ++i) {
        const TimeText::LocalDay& day = days[random.pick(daySums)];
        const TimePoint low = std::max(day.start, from);
        const TimePoint high = std::min(day.end - 1, to);
        TimePoint date = low;
        bool placed = false;
        // The first and the last day are partial: draw again until the time
        // falls inside the range, then give up and take any second of it.
        for (int attempt = 0; attempt < 32 && !placed; ++attempt) {
            const size_t hour = random.pick(day.weekend ? weekendHours : weekdayHours);
            // Hour 14 and 125 further seconds give day.start + 50525, which is 14:02:05 on a day
            // of 24 hours.
            date = day.start + static_cast<TimePoint>(hour * 3600 + random.below(3600));
            placed = date >= low && date <= high;
        }
        if (!placed) {
            date = low + static_cast<TimePoint>(random.below(
                             static_cast<std::uint64_t>(std::max<TimePoint>(high - low + 1, 1))));
        }
        dates.push_back(date);
    }
    std::sort(dates.begin(), dates.end());
    return dates;
}

bool HistoryGenerator::generateCalls(std::int64_t firstId, const CallSink& sink) const {
    // A stream of its own, so the calls do not depend on how many values the
    // contacts took.
    Random random(m_options.seed ^ 0x9E3779B97F4A7C15ull);
    // The dates use up their draws before the first call is made, so a different number of calls
    // gives a different history, not the same one extended.
    const std::vector<TimePoint> dates = callDates(random);
    const bool faceTimeDevice = SystemVersion::leadingNumber(m_options.version) >= 7.0f;
    const std::int64_t incomingFlags = CallHistoryStore::rawFlags(m_options.version, false);
    const std::int64_t outgoingFlags = CallHistoryStore::rawFlags(m_options.version, true);

    // How the phone recorded the number of this one call.
    auto recorded = [&random](std::uint32_t number) {
        const double style = random.uniform();
        return style < 0.45   ? "+65" + plain(number)
               : style < 0.80 ? plain(number)
                              : "+65 " + spaced(number);
    };

    // One object serves all rounds and the sink sees it by reference, so a sink that keeps calls
    // has to copy them. Each field set below is set anew in each round.
    CallHistoryStore::Call call;
    std::int64_t id = firstId;
    for (TimePoint date : dates) {
        const bool outgoing = random.chance(kOutgoingShare);
        const double who = random.uniform();
        double missedChance = outgoing ? 0.09 : 0.15;
        double median = 80;
        bool withContact = false;
        // The same draw is read against different limits: 0.10 means a contact for an outgoing
        // call but an unknown number for an incoming one.
        if (!outgoing && who < kWithheldShare) {
            call.address = std::string();
            missedChance = 0.4;
            median = 40;
        } else if (m_contacts.empty() ||
                   who < (outgoing ? kUnknownOutgoingShare
                                   : kWithheldShare + kUnknownIncomingShare)) {
            // Unknown: mostly recurring callers (delivery, agents), some once.
            std::uint32_t number = m_unknownNumbers[random.below(m_unknownNumbers.size())];
            if (random.chance(0.3)) {
                const auto once = static_cast<std::uint32_t>(80000000u + random.below(20000000u));
                // A number already held by a contact or the pool is not used as a one-time caller;
                // the pool number drawn above stays.
                if (!m_used.contains(once)) {
                    number = once;
                }
            }
            call.address = recorded(number);
            missedChance = outgoing ? 0.12 : 0.35;
            median = 45;
        } else {
            const ContactNumbers& numbers = m_numbers[random.pick(m_popularity)];
            // The first number gets 75 % and the others share the rest evenly, 12.5 % each when
            // there are three. Testing the size first avoids below(0).
            const size_t which = numbers.numbers.size() == 1 || random.chance(0.75)
                                     ? 0
                                     : 1 + random.below(numbers.numbers.size() - 1);
            call.address = recorded(numbers.numbers[which]);
            withContact = true;
        }
        call.date = date;
        // Zero stands for a call that was not answered, so answered calls are raised to at least
        // one second even if the draw rounds to 0.
        call.duration = random.chance(missedChance)
                            ? 0
                            : std::clamp<std::int64_t>(std::llround(random.logNormal(median, 1.2)),
                                                       1, kLongestCall);
        call.flags = outgoing ? outgoingFlags : incomingFlags;
        call.id = id++;
        // The draw happens only if both conditions before it hold, so versions below 7 use fewer
        // draws and get different calls from the same seed.
        call.faceTime = faceTimeDevice && withContact && random.chance(kFaceTimeShare);
        if (!sink(call)) {
            return false;
        }
    }
    return true;
}

}  // namespace tollmeter::tools
