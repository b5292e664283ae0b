#pragma once

#include <unicode/rbtz.h>

#include <memory>

namespace tollmeter {

// An ICU zone of a set of rules that is made once (SystemTimeZone) and
// shared by every copy. ICU copies a zone for each calendar and format it
// makes, and a RuleBasedTimeZone works out all of its transitions again on
// each copy; this one only takes a reference. It is a RuleBasedTimeZone
// itself so that ICU's calendars treat it as one with transitions (their
// choice of the first or the later of a repeated local time); every query
// goes to the shared rules.
class SystemZone : public icu::RuleBasedTimeZone {
public:
    SystemZone(const icu::UnicodeString& id, std::shared_ptr<const icu::RuleBasedTimeZone> rules);
    SystemZone(const SystemZone& other);
    ~SystemZone() override;
    SystemZone& operator=(const SystemZone&) = delete;

    bool operator==(const icu::TimeZone& that) const override;
    SystemZone* clone() const override;

    int32_t getOffset(uint8_t era, int32_t year, int32_t month, int32_t day, uint8_t dayOfWeek,
                      int32_t millis, UErrorCode& status) const override;
    int32_t getOffset(uint8_t era, int32_t year, int32_t month, int32_t day, uint8_t dayOfWeek,
                      int32_t millis, int32_t monthLength, UErrorCode& status) const override;
    void getOffset(UDate date, UBool local, int32_t& rawOffset, int32_t& dstOffset,
                   UErrorCode& status) const override;
    void getOffsetFromLocal(UDate date, UTimeZoneLocalOption nonExistingTimeOpt,
                            UTimeZoneLocalOption duplicatedTimeOpt, int32_t& rawOffset,
                            int32_t& dstOffset, UErrorCode& status) const override;
    // The rules are the system's: the raw offset cannot be set.
    void setRawOffset(int32_t offsetMillis) override;
    int32_t getRawOffset() const override;
    int32_t getDSTSavings() const override;
    UBool useDaylightTime() const override;
    UBool inDaylightTime(UDate date, UErrorCode& status) const override;
    UBool hasSameRules(const icu::TimeZone& other) const override;

    UBool getNextTransition(UDate base, UBool inclusive,
                            icu::TimeZoneTransition& result) const override;
    UBool getPreviousTransition(UDate base, UBool inclusive,
                                icu::TimeZoneTransition& result) const override;
    int32_t countTransitionRules(UErrorCode& status) const override;
    void getTimeZoneRules(const icu::InitialTimeZoneRule*& initial,
                          const icu::TimeZoneRule* trsrules[], int32_t& trscount,
                          UErrorCode& status) const override;

    UClassID getDynamicClassID() const override;
    static UClassID getStaticClassID();

private:
    std::shared_ptr<const icu::RuleBasedTimeZone> m_rules;
};

}  // namespace tollmeter
