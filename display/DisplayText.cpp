/*
 * Turns lengths of time and caller names into the texts on the screens. The three length functions
 * split the seconds with DurationText and choose a form by which parts are positive; two of them
 * look their words up with tr_, while the chart form has fixed letters.
 */
#include "display/DisplayText.h"

#include <string>

#include "engine/DurationText.h"
#include "engine/Person.h"
#include "toolkit/LocalizedString.h"
#include "toolkit/NSString.h"

namespace tollmeter {

using ui::tr_;

// The minutes stay even when they are zero, so parts of 0 and 5 give "0 mins 5 secs" where
// shortDurationText gives "5s".
QString DisplayText::durationText(std::int64_t seconds) {
    const DurationText::Parts parts = DurationText::split(seconds);
    if (parts.seconds > 0) {
        return QStringLiteral("%1 %2 %3 %4")
            .arg(parts.minutes)
            .arg(tr_("mins"))
            .arg(parts.seconds)
            .arg(tr_("secs"));
    }
    return QStringLiteral("%1 %2").arg(parts.minutes).arg(tr_("mins"));
}

QString DisplayText::shortDurationText(std::int64_t seconds) {
    const DurationText::Parts parts = DurationText::split(seconds);
    if (parts.seconds > 0 && parts.minutes > 0) {
        return ui::NSString::stringWithFormat(
            tr_("%dm %ds"), {QString::number(parts.minutes), QString::number(parts.seconds)});
    }
    if (parts.seconds > 0) {
        return ui::NSString::stringWithFormat(tr_("%ds"), {QString::number(parts.seconds)});
    }
    // Also the form for a zero length, which gives "0m".
    return ui::NSString::stringWithFormat(tr_("%dm"), {QString::number(parts.minutes)});
}

QString DisplayText::chartDurationText(std::int64_t seconds) {
    const DurationText::Parts parts = DurationText::split(seconds);
    if (parts.seconds > 0 && parts.minutes > 0) {
        return QStringLiteral("%1m %2s").arg(parts.minutes).arg(parts.seconds);
    }
    if (parts.seconds > 0) {
        return QStringLiteral("%1s").arg(parts.seconds);
    }
    return QStringLiteral("%1m").arg(parts.minutes);
}

QString DisplayText::displayName(const Person& person) {
    static const std::string kUnknown = "UNKNOWN";
    // Both tests are needed: a contact who is really named "UNKNOWN" has a record and keeps the
    // name untranslated.
    if (person.recordID() == Person::kNoRecord && person.name() == kUnknown) {
        return tr_("UNKNOWN");
    }
    return QString::fromStdString(person.name());
}

}  // namespace tollmeter
