#include "daemon/QuotaAlert.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include <memory>
#include <vector>

#include "daemon/DesktopSession.h"
#include "engine/CallHelper.h"
#include "engine/Period.h"
#include "engine/Person.h"
#include "platform/DeviceLocale.h"
#include "platform/Localization.h"
#include "platform/SqliteFailure.h"
#include "settings/BillingCycle.h"
#include "settings/DaemonSettings.h"
#include "settings/ExclusionSettings.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"

namespace tollmeter::tollwatch {

namespace {

constexpr TimePoint kDay = 24 * 60 * 60;
// A billing cycle lasts 28 to 31 days (an hour more or less across a change
// of summer time), so this point lies in the cycle after the one it is
// added to, never beyond it.
constexpr TimePoint kIntoNextCycle = 32 * kDay;

// The "Total" badge type of the directions that `badgeType` counts; both
// directions for the badge switched off.
BadgeType usedType(BadgeType badgeType) {
    switch (directionsOf(badgeType)) {
        case CallType::Incoming:
            return BadgeType::IncomingTotal;
        case CallType::Outgoing:
            return BadgeType::OutgoingTotal;
        default:
            return BadgeType::BothTotal;
    }
}

// A catalogue text with each "%@" replaced by the next of `values`.
std::string format(const char* english, std::initializer_list<std::string> values) {
    const std::string text = Localization::localizedString(english);
    std::string out;
    auto next = values.begin();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "%@") == 0 && next != values.end()) {
            out += *next++;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

QuotaAlert& QuotaAlert::shared() {
    static QuotaAlert alert;
    return alert;
}

std::string QuotaAlert::summary(std::int32_t percent) {
    return Localization::localizedString(percent >= 100 ? "Call quota used up"
                                                        : "80 % of the call quota used");
}

std::string QuotaAlert::body(std::int64_t used, std::int32_t quota,
                             const std::optional<std::string>& until) {
    const std::int64_t left = used < quota ? quota - used : 0;
    if (until) {
        return format("%@ of %@ minutes used; %@ left until %@",
                      {std::to_string(used), std::to_string(quota), std::to_string(left), *until});
    }
    return format("%@ of %@ minutes used; %@ left",
                  {std::to_string(used), std::to_string(quota), std::to_string(left)});
}

std::string QuotaAlert::lastDayText(std::int32_t day, TimePoint cycleStart) {
    const TimePoint next = BillingCycle::cycleStart(day, cycleStart + kIntoNextCycle);
    // The cycle's last day is the one before the next cycle's first.
    const TimePoint lastDay = next - 1;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = DeviceLocale::dates();
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) {
        return {};
    }
    const icu::UnicodeString pattern = generator->getBestPattern(u"dMMM", status);
    icu::SimpleDateFormat formatter(pattern, locale, status);
    if (U_FAILURE(status)) {
        return {};
    }
    icu::UnicodeString text;
    formatter.format(static_cast<UDate>(lastDay) * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

void QuotaAlert::check(const SettingsFile& settings, const DaemonSettings& badge, TimePoint now) {
    const std::int32_t quota = badge.callQuota;
    if (quota <= 0) {
        return;
    }
    // The badge's own reading has the start point and the lists, unless the
    // badge is off.
    const bool badgeOff = badge.badgeType == BadgeType::Off;
    const TimePoint start = badgeOff ? BillingCycle::daemonStart(settings, now) : badge.start;
    std::vector<Period> periods;
    std::vector<Person> entries;
    if (badgeOff) {
        periods = ExclusionSettings::loadPeriods(settings);
        entries = ExclusionSettings::loadEntries(settings, ExclusionSettings::Naming::FirstOrLast);
    }
    const BadgeType type = usedType(badge.badgeType);
    SqliteFailure failure;
    const std::optional<std::int64_t> seconds = CallHelper::countBadgeFrom(
        start,
        badgeOff ? CountFilter{periods, entries}
                 : CountFilter{badge.excludedPeriods, badge.excludedEntries},
        badge.billingPlan, type, quota, &failure);
    if (!seconds) {
        m_countFailures.tell("cannot count the minutes of the quota alert: " + failure.message);
        return;
    }
    m_countFailures.clear();
    if (*seconds < 0) {
        return;  // a store without calls
    }
    const std::int64_t used = CallHelper::badgeNumber(*seconds, type);
    const std::int32_t reached = used >= quota ? 100 : used * 5 >= std::int64_t{quota} * 4 ? 80 : 0;

    if (!m_state) {
        std::string readFailure;
        m_state = QuotaAlertState::load(&readFailure);
        if (!readFailure.empty()) {
            // Read as nothing sent: at most the alerts of this cycle come
            // once more, and the next save replaces the file.
            m_stateFailures.tell("cannot read " + QuotaAlertState::path().string() + ": " +
                                 readFailure + "; it is read as no quota alert sent");
        }
    }
    QuotaAlertState state = *m_state;
    if (state.cycleStart != start || state.quota != quota) {
        state = {start, quota, 0};
    }
    if (reached <= state.sentPercent) {
        return;
    }
    const bool cycleMode = settings.contains(SettingsKeys::kCycleMode);
    const std::optional<std::string> until =
        cycleMode ? std::optional<std::string>(
                        lastDayText(settings.int32Value(SettingsKeys::kCycleDay, 0), start))
                  : std::nullopt;
    // Once both marks are passed only the higher is told.
    if (!DesktopSession::shared().notify(summary(reached), body(used, quota, until))) {
        return;  // told at the next event, once there is a bus
    }
    state.sentPercent = reached;
    // Kept in memory whatever the file says, so that a file that cannot be
    // written never makes the same alert come again in this run.
    m_state = state;
    std::string saveFailure;
    if (state.save(&saveFailure)) {
        m_stateFailures.clear();
    } else {
        m_stateFailures.tell("cannot write " + QuotaAlertState::path().string() + ": " +
                             saveFailure + "; a restart may send this quota alert again");
    }
}

}  // namespace tollmeter::tollwatch
