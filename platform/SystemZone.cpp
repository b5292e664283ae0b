#include "platform/SystemZone.h"

#include <unicode/tzrule.h>

namespace tollmeter {

namespace {

// The base's own rules are never asked: one constant stretch.
icu::InitialTimeZoneRule* placeholder(const icu::RuleBasedTimeZone& rules) {
    return new icu::InitialTimeZoneRule(icu::UnicodeString(), rules.getRawOffset(), 0);
}

}  // namespace

SystemZone::SystemZone(const icu::UnicodeString& id,
                       std::shared_ptr<const icu::RuleBasedTimeZone> rules)
    : icu::RuleBasedTimeZone(id, placeholder(*rules)), m_rules(std::move(rules)) {
    UErrorCode status = U_ZERO_ERROR;
    complete(status);
}

SystemZone::SystemZone(const SystemZone& other)
    : icu::RuleBasedTimeZone(other), m_rules(other.m_rules) {}

SystemZone::~SystemZone() = default;

bool SystemZone::operator==(const icu::TimeZone& that) const {
    const auto* other = dynamic_cast<const SystemZone*>(&that);
    return other != nullptr && icu::TimeZone::operator==(that) &&
           (other->m_rules == m_rules || m_rules->operator==(*other->m_rules));
}

SystemZone* SystemZone::clone() const {
    return new SystemZone(*this);
}

int32_t SystemZone::getOffset(uint8_t era, int32_t year, int32_t month, int32_t day,
                              uint8_t dayOfWeek, int32_t millis, UErrorCode& status) const {
    return m_rules->getOffset(era, year, month, day, dayOfWeek, millis, status);
}

int32_t SystemZone::getOffset(uint8_t era, int32_t year, int32_t month, int32_t day,
                              uint8_t dayOfWeek, int32_t millis, int32_t monthLength,
                              UErrorCode& status) const {
    return m_rules->getOffset(era, year, month, day, dayOfWeek, millis, monthLength, status);
}

void SystemZone::getOffset(UDate date, UBool local, int32_t& rawOffset, int32_t& dstOffset,
                           UErrorCode& status) const {
    m_rules->getOffset(date, local, rawOffset, dstOffset, status);
}

void SystemZone::getOffsetFromLocal(UDate date, UTimeZoneLocalOption nonExistingTimeOpt,
                                    UTimeZoneLocalOption duplicatedTimeOpt, int32_t& rawOffset,
                                    int32_t& dstOffset, UErrorCode& status) const {
    m_rules->getOffsetFromLocal(date, nonExistingTimeOpt, duplicatedTimeOpt, rawOffset, dstOffset,
                                status);
}

void SystemZone::setRawOffset(int32_t) {}

int32_t SystemZone::getRawOffset() const {
    return m_rules->getRawOffset();
}

int32_t SystemZone::getDSTSavings() const {
    return m_rules->getDSTSavings();
}

UBool SystemZone::useDaylightTime() const {
    return m_rules->useDaylightTime();
}

UBool SystemZone::inDaylightTime(UDate date, UErrorCode& status) const {
    return m_rules->inDaylightTime(date, status);
}

UBool SystemZone::hasSameRules(const icu::TimeZone& other) const {
    const auto* zone = dynamic_cast<const SystemZone*>(&other);
    return zone != nullptr && (zone->m_rules == m_rules || m_rules->hasSameRules(*zone->m_rules));
}

UBool SystemZone::getNextTransition(UDate base, UBool inclusive,
                                    icu::TimeZoneTransition& result) const {
    return m_rules->getNextTransition(base, inclusive, result);
}

UBool SystemZone::getPreviousTransition(UDate base, UBool inclusive,
                                        icu::TimeZoneTransition& result) const {
    return m_rules->getPreviousTransition(base, inclusive, result);
}

int32_t SystemZone::countTransitionRules(UErrorCode& status) const {
    return m_rules->countTransitionRules(status);
}

void SystemZone::getTimeZoneRules(const icu::InitialTimeZoneRule*& initial,
                                  const icu::TimeZoneRule* trsrules[], int32_t& trscount,
                                  UErrorCode& status) const {
    m_rules->getTimeZoneRules(initial, trsrules, trscount, status);
}

UOBJECT_DEFINE_RTTI_IMPLEMENTATION(SystemZone)

}  // namespace tollmeter
