/*
 * Keeps one date and shows it on three picker wheels, translating between seconds since 1970 and
 * calendar fields through ICU. Dates go to the wheels through showDate; the owner's turns come
 * back through wheelsTurned and chooseDay, which corrects the day, stores it, shows it again and
 * sends the event. The wheels' rows have meaning only relative to m_order and firstYear, so both
 * must be settled before rows are selected or read. A new minimum or maximum therefore reloads the
 * picker before the date is shown again.
 */
#include "toolkit/UIDatePicker.h"

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cmath>

#include "platform/DeviceLocale.h"
#include "toolkit/LocalizedString.h"
#include "toolkit/UIPickerView.h"

namespace tollmeter::ui {

namespace {

// Months run from 1 to 12 here, while ICU counts them from 0; split and join are where the two
// meet.
struct LocalDate {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

std::unique_ptr<icu::GregorianCalendar> localCalendar() {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::createDefault(),
                                                             DeviceLocale::dates(), status);
    return calendar;
}

// ICU works in milliseconds, TimePoint in seconds, hence the factor of 1000.
LocalDate split(TimePoint t) {
    auto calendar = localCalendar();
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(static_cast<UDate>(t) * 1000.0, status);
    LocalDate d;
    d.year = calendar->get(UCAL_YEAR, status);
    d.month = calendar->get(UCAL_MONTH, status) + 1;
    d.day = calendar->get(UCAL_DATE, status);
    d.hour = calendar->get(UCAL_HOUR_OF_DAY, status);
    d.minute = calendar->get(UCAL_MINUTE, status);
    d.second = calendar->get(UCAL_SECOND, status);
    return d;
}

TimePoint join(const LocalDate& d) {
    auto calendar = localCalendar();
    UErrorCode status = U_ZERO_ERROR;
    // A new calendar holds the present moment. Clearing it drops the milliseconds too, which the
    // six-field set below leaves alone.
    calendar->clear();
    calendar->set(d.year, d.month - 1, d.day, d.hour, d.minute, d.second);
    const UDate ms = calendar->getTime(status);
    return static_cast<TimePoint>(std::floor(ms / 1000.0));
}

// February 2012 gives 29, February 2013 gives 28.
int daysInMonth(int year, int month) {
    auto calendar = localCalendar();
    UErrorCode status = U_ZERO_ERROR;
    calendar->clear();
    // The first exists in every month, so the lenient calendar cannot roll over into the next one
    // before it is asked.
    calendar->set(year, month - 1, 1);
    const int days = calendar->getActualMaximum(UCAL_DATE, status);
    // On failure the longest month is assumed, so no valid day is cut off.
    return U_SUCCESS(status) ? days : 31;
}

QString toQString(const icu::UnicodeString& text) {
    // Both types hold UTF-16 units, so the buffer can be read as it is; QString copies it, and the
    // ICU string may go afterwards.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

}  // namespace

// The date picker's answers to its wheels.
class UIDatePicker::Wheels : public UIPickerViewDataSource, public UIPickerViewDelegate {
public:
    explicit Wheels(UIDatePicker* owner) : m_owner(owner) {
        UErrorCode status = U_ZERO_ERROR;
        icu::DateFormatSymbols symbols(DeviceLocale::dates(), status);
        int32_t count = 0;
        const icu::UnicodeString* months = symbols.getMonths(count);
        for (int32_t i = 0; i < count && i < 12; ++i) {
            m_months << toQString(months[i]);
        }
        // Numbers fill in for names ICU did not give, so that row r is month r + 1 in any case.
        while (m_months.size() < 12) {
            m_months << QString::number(m_months.size() + 1);
        }
    }

    int numberOfComponentsInPickerView(UIPickerView*) override {
        return static_cast<int>(m_owner->m_order.size());
    }
    int numberOfRowsInComponent(UIPickerView*, int component) override {
        switch (part(component)) {
            case Part::Month:
                return 12;
            case Part::Day:
                // The day wheel has 31 rows whatever the month; chooseDay turns a day that the
                // month lacks back to its last one.
                return 31;
            case Part::Year:
                // Both ends count: without bounds, 1970 to 2037 makes 68 rows.
                return m_owner->lastYear() - m_owner->firstYear() + 1;
        }
        return 0;
    }
    QString accessibilityLabelForComponent(UIPickerView*, int component) override {
        switch (part(component)) {
            case Part::Month:
                return tr_("Month");
            case Part::Day:
                return tr_("Day");
            case Part::Year:
                return tr_("Year");
        }
        return {};
    }
    // A reader gets the month's and the day's numbers and the year.
    int accessibilityFirstValueForComponent(UIPickerView*, int component) override {
        return part(component) == Part::Year ? m_owner->firstYear() : 1;
    }
    std::optional<QString> titleForRow(UIPickerView*, int row, int component) override {
        switch (part(component)) {
            case Part::Month:
                return m_months.value(row);
            case Part::Day:
                return QString::number(row + 1);
            case Part::Year:
                return QString::number(m_owner->firstYear() + row);
        }
        return std::nullopt;
    }
    double widthForComponent(UIPickerView*, int component) override {
        switch (part(component)) {
            case Part::Month:
                return 136;
            case Part::Day:
                return 62;
            case Part::Year:
                return 90;
        }
        return 0;
    }
    // The row and component are not needed, since wheelsTurned reads all the wheels afresh.
    void didSelectRow(UIPickerView*, int, int) override { m_owner->wheelsTurned(); }

    Part part(int component) const { return m_owner->m_order[static_cast<std::size_t>(component)]; }

private:
    // Not owned: the picker owns this object through m_wheels.
    UIDatePicker* m_owner;
    QStringList m_months;
};

UIDatePicker::UIDatePicker(const CGRect& frame)
    : UIControl(frame), m_wheels(std::make_unique<Wheels>(this)), m_date(Clock::now()) {
    // The order of month, day and year in the locale's medium dates.
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, DeviceLocale::dates()));
    icu::UnicodeString pattern;
    // With any other kind of format the pattern stays empty and the order falls back to month,
    // day, year.
    if (auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get())) {
        simple->toPattern(pattern);
    }
    const QString text = toQString(pattern);
    // Finds the earliest place of any of the letters, or 1000 when none occurs, which sorts that
    // part last. The pattern "d MMM y" gives day 0, month 2 and year 6, so the wheels stand as
    // day, month, year.
    auto at = [&text](const QString& letters) {
        int best = -1;
        for (QChar letter : letters) {
            const int i = static_cast<int>(text.indexOf(letter));
            if (i >= 0 && (best < 0 || i < best)) {
                best = i;
            }
        }
        return best < 0 ? 1000 : best;
    };
    std::vector<std::pair<int, Part>> parts = {{at(QStringLiteral("ML")), Part::Month},
                                               {at(QStringLiteral("d")), Part::Day},
                                               {at(QStringLiteral("y")), Part::Year}};
    // A stable sort keeps the order of the list above for parts with equal places.
    std::stable_sort(parts.begin(), parts.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [position, part] : parts) {
        m_order.push_back(part);
    }
    m_picker = std::make_shared<UIPickerView>(bounds());
    m_picker->setAccessibilityLabel(tr_("Date"));
    m_picker->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                  UIViewAutoresizingFlexibleHeight);
    m_picker->setDataSource(m_wheels.get());
    m_picker->setDelegate(m_wheels.get());
    addSubview(m_picker);
    showDate(false);
}

// The picker is shared with the view tree and can outlive m_wheels, so its pointers to it are
// cleared first.
UIDatePicker::~UIDatePicker() {
    m_picker->setDataSource(nullptr);
    m_picker->setDelegate(nullptr);
}

int UIDatePicker::firstYear() const {
    return m_minimum ? split(*m_minimum).year : 1970;
}

int UIDatePicker::lastYear() const {
    // Never before the first year, so that the year wheel keeps at least one row and the clamp in
    // chooseDay gets its bounds in order. A minimum in 2040 without a maximum gives 2040, not
    // 2037.
    return std::max(firstYear(), m_maximum ? split(*m_maximum).year : 2037);
}

void UIDatePicker::setDate(TimePoint date, bool animated) {
    if (m_minimum) {
        date = std::max(date, *m_minimum);
    }
    // The maximum is applied last, so it wins if the two bounds cross.
    if (m_maximum) {
        date = std::min(date, *m_maximum);
    }
    m_date = date;
    showDate(animated);
}

void UIDatePicker::setMinimumDate(std::optional<TimePoint> date) {
    m_minimum = date;
    // The year rows count from the minimum's year, so they are reloaded before setDate selects
    // one. With a minimum in 2010, the year 2012 moves from row 42 to row 2.
    m_picker->reloadAllComponents();
    setDate(m_date, false);
}

void UIDatePicker::setMaximumDate(std::optional<TimePoint> date) {
    m_maximum = date;
    m_picker->reloadAllComponents();
    setDate(m_date, false);
}

void UIDatePicker::showDate(bool animated) {
    // For 15 March 2012 without a minimum, the rows are 2 for the month, 14 for the day and 42 for
    // the year.
    const LocalDate d = split(m_date);
    for (std::size_t c = 0; c < m_order.size(); ++c) {
        int row = 0;
        switch (m_order[c]) {
            case Part::Month:
                row = d.month - 1;
                break;
            case Part::Day:
                row = d.day - 1;
                break;
            case Part::Year:
                row = d.year - firstYear();
                break;
        }
        m_picker->selectRow(row, static_cast<int>(c), animated);
    }
}

void UIDatePicker::wheelsTurned() {
    LocalDate d = split(m_date);
    for (std::size_t c = 0; c < m_order.size(); ++c) {
        const int row = m_picker->selectedRowInComponent(static_cast<int>(c));
        switch (m_order[c]) {
            case Part::Month:
                d.month = row + 1;
                break;
            case Part::Day:
                d.day = row + 1;
                break;
            case Part::Year:
                d.year = firstYear() + row;
                break;
        }
    }
    chooseDay(d.year, d.month, d.day);
}

void UIDatePicker::chooseDay(int year, int month, int day) {
    // Starting from the old date keeps its hour, minute and second.
    LocalDate d = split(m_date);
    d.year = std::clamp(year, firstYear(), lastYear());
    d.month = std::clamp(month, 1, 12);
    // The day comes after the year and month because its limit depends on them: 31 in February
    // 2012 becomes 29.
    d.day = std::clamp(day, 1, daysInMonth(d.year, d.month));
    TimePoint date = join(d);
    // The year's clamp is too coarse for the exact bounds. With a minimum of 10 March 2012,
    // choosing 1 January 2012 gives the minimum itself, with its time of day.
    if (m_minimum) {
        date = std::max(date, *m_minimum);
    }
    if (m_maximum) {
        date = std::min(date, *m_maximum);
    }
    m_date = date;
    // Turns the wheels to the corrected day, which may differ from the one they were left on.
    showDate(true);
    // Sent last, so that an action reading date() gets the new value. It is sent even if the date
    // came out unchanged.
    sendActionsForControlEvents(UIControlEventValueChanged);
}

void UIDatePicker::layoutSubviews() {
    m_picker->setFrame(bounds());
}

}  // namespace tollmeter::ui
