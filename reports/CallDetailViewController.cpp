/*
 * Shows one stored call as a grouped table of three sections: the call itself, how it is billed,
 * and whether it enters the totals or what drops it. setRecord only keeps the call; reload, run at
 * every appearance, has CallExplanation judge it by the filter and plan in m_rv and turns the
 * result into m_sections, a list of captions and values. The table methods take their content from
 * m_sections, so a change to it must end in reloadData.
 */
#include "reports/CallDetailViewController.h"

#include <unicode/datefmt.h>

#include <algorithm>

#include "engine/BillingPlan.h"
#include "reports/MyTableViewCell.h"
#include "toolkit/DisplayText.h"
#include "toolkit/LocalizedString.h"
#include "toolkit/NSString.h"
#include "toolkit/UIFont.h"
#include "toolkit/UILabel.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITableViewCell.h"

namespace tollmeter {

namespace {

using ui::tr_;
using Drop = CallExplanation::Drop;

constexpr double kValueFontSize = 14;
constexpr double kVerticalPadding = 12;

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString number(std::int64_t value) {
    return QString::number(value);
}

QString entryText(const Person& entry) {
    return fromUtf8(CallExplanation::entryText(entry));
}

}  // namespace

CallDetailViewController::CallDetailViewController(const MeterState& rv)
    : ui::UITableViewController(ui::UITableViewStyle::Grouped,
                                QStringLiteral("CallDetailViewController")),
      m_rv(rv) {}

CallDetailViewController::~CallDetailViewController() = default;

void CallDetailViewController::setRecord(const CallRecord& record) {
    m_record = record;
}

// Puts the rule of `plan` into words, with `length` as the example. The rule only picks the
// sentence; the billed figure comes from BillingPlan::billedSeconds. The values are listed in the
// order of the %@ marks, which a reworded sentence must keep.
QString CallDetailViewController::ruleText(std::int32_t plan, std::int64_t length) {
    const BillingPlan::Rule rule = BillingPlan::rule(plan);
    const QString billed = number(BillingPlan::billedSeconds(length, plan));
    switch (rule.kind) {
        case BillingPlan::Rule::Kind::PerSecond:
            return ui::NSString::stringWithFormat(tr_("per second: %@ s bills %@ s"),
                                                  {number(length), billed});
        case BillingPlan::Rule::Kind::FreeFirstMinute:
            return ui::NSString::stringWithFormat(
                tr_("first 60 s free, then the whole length per second: %@ s bills %@ s"),
                {number(length), billed});
        case BillingPlan::Rule::Kind::Blocks:
            break;
    }
    // Steps of 1 s are the same as charging by the second, so they are worded that way. A first
    // block of 30 with an increment of 6 gets the last sentence instead: first 30 s, then 6 s
    // steps.
    if (rule.increment == 1) {
        return ui::NSString::stringWithFormat(tr_("first %@ s, then per second: %@ s bills %@ s"),
                                              {number(rule.firstBlock), number(length), billed});
    }
    return ui::NSString::stringWithFormat(
        tr_("first %@ s, then %@ s steps: %@ s bills %@ s"),
        {number(rule.firstBlock), number(rule.increment), number(length), billed});
}

void CallDetailViewController::viewDidLoad() {
    ui::UITableViewController::viewDidLoad();
    setTitle(tr_("Call"));
    tableView()->setRowHeight(kRowHeight);
}

void CallDetailViewController::viewWillAppear(bool animated) {
    ui::UITableViewController::viewWillAppear(animated);
    reload();
}

void CallDetailViewController::reload() {
    // Loads the view before tableView() is used, so that reload does not depend on an earlier
    // appearance.
    view();
    // Both results are dropped before the test for a record, so without one the table comes up
    // empty rather than showing an earlier call.
    m_sections.clear();
    m_explanation.reset();
    if (!m_record) {
        tableView()->reloadData();
        return;
    }
    const CallRecord& record = *m_record;
    CallExplanation::StoredCall call;
    call.address = record.number();
    call.date = record.date();
    call.duration = record.duration();
    call.flags = record.flags();
    m_explanation = CallExplanation::explain(call, m_rv.countFilter(), m_rv.billingPlan);
    // `e` refers into the member and holds until the next reload resets it.
    const CallExplanation& e = *m_explanation;

    // "None" means the number is not in the address book; "no name" means it is there but the
    // contact has no name.
    QString contact = tr_("None");
    if (e.inAddressBook) {
        contact = e.contactName ? fromUtf8(*e.contactName) : tr_("no name");
    }
    // May come back null, in which case the Start row stays but its value is empty.
    const std::unique_ptr<icu::DateFormat> dates = MyTableViewCell::makeDateFormat();
    m_sections.push_back(
        {tr_("Call"),
         {{tr_("Contact"), contact},
          {tr_("Number"), fromUtf8(record.number())},
          {tr_("Start"), dates ? MyTableViewCell::formatDate(*dates, record.date()) : QString()},
          {tr_("Direction"),
           record.flags() == CallRecord::kIncoming ? tr_("Incoming") : tr_("Outgoing")},
          {tr_("Length"), DisplayText::shortDurationText(record.duration())}}});
    // Label and rule both take the plan from the explanation rather than from m_rv, so they name
    // the same plan.
    m_sections.push_back({tr_("Billing"),
                          {{tr_("Plan"), tr_(BillingPlan::label(e.billingPlan))},
                           {tr_("Billed"), DisplayText::shortDurationText(e.billedSeconds)},
                           {tr_("Rule"), ruleText(e.billingPlan, record.duration())}}});

    Section totals{tr_("Totals"), {}};
    // Counting and being listed are separate: a call that counts but is not listed still gets a
    // Yes, with the reason added.
    if (e.counts) {
        totals.rows.push_back(
            {tr_("Counts"), e.listed ? tr_("Yes") : tr_("Yes, but a call of 0 s is not listed")});
    } else {
        totals.rows.push_back({tr_("Counts"), tr_("No")});
        QString why;
        // Each case reads the fields that belong to its reason: `period` for ExcludedPeriod,
        // `entry` for ExcludedEntry, `entry` and its own period for EntryWindow.
        // CallExplanation::explain must have filled them for that drop. A new Drop value needs a
        // case here, or its reason stays empty.
        switch (e.drop) {
            case Drop::ExcludedPeriod:
                why = ui::NSString::stringWithFormat(tr_("the excluded period %@"),
                                                     {fromUtf8(e.period->description())});
                break;
            case Drop::ExcludedEntry:
                why = ui::NSString::stringWithFormat(tr_("the excluded number %@"),
                                                     {entryText(*e.entry)});
                break;
            case Drop::EntryWindow:
                why = ui::NSString::stringWithFormat(
                    tr_("the excluded number %@ within its window %@"),
                    {entryText(*e.entry), fromUtf8(e.entry->period()->description())});
                break;
            case Drop::UnnamedContact:
                why = tr_("a contact without a name");
                break;
            case Drop::NoNumber:
                why = tr_("a call without a number");
                break;
            case Drop::NotACall:
            // None shares this text, as the switch is reached only when the call does not count.
            case Drop::None:
                why = tr_("neither incoming nor outgoing");
                break;
        }
        totals.rows.push_back({tr_("Dropped by"), why});
    }
    // These rows are added whether or not the call counts. The indexes point into
    // m_rv.excludedPersonArray, so they fit only while that list is as it was when the explanation
    // was made. An entry without a period shows an empty window.
    for (const std::size_t index : e.windowMissed) {
        const Person& entry = m_rv.excludedPersonArray[index];
        totals.rows.push_back(
            {tr_("Not excluded"),
             ui::NSString::stringWithFormat(
                 tr_("%@: outside its window %@"),
                 {entryText(entry),
                  fromUtf8(entry.period() ? entry.period()->description() : std::string())})});
    }
    m_sections.push_back(std::move(totals));
    // Comes last, once m_sections is complete, because the table methods below answer from it.
    tableView()->reloadData();
}

int CallDetailViewController::numberOfSectionsInTableView(ui::UITableView*) {
    return static_cast<int>(m_sections.size());
}

int CallDetailViewController::numberOfRowsInSection(ui::UITableView*, int section) {
    return section >= 0 && section < static_cast<int>(m_sections.size())
               ? static_cast<int>(m_sections[static_cast<std::size_t>(section)].rows.size())
               : 0;
}

std::shared_ptr<ui::UITableViewCell> CallDetailViewController::cellForRowAtIndexPath(
    ui::UITableView* tableView, const ui::NSIndexPath& indexPath) {
    static const QString kIdentifier = QStringLiteral("DetailCell");
    auto cell = tableView->dequeueReusableCellWithIdentifier(kIdentifier);
    // Only a newly made cell is styled; a reused one already has its font and wrapping and just
    // gets new texts below.
    if (!cell) {
        cell = std::make_shared<ui::UITableViewCell>(ui::UITableViewCellStyle::Value2, kIdentifier);
        cell->setSelectionStyle(ui::UITableViewCellSelectionStyle::None);
        cell->detailTextLabel()->setFont(ui::UIFont::systemFontOfSize(kValueFontSize));
        cell->detailTextLabel()->setNumberOfLines(0);
        cell->detailTextLabel()->setLineBreakMode(ui::UILineBreakMode::WordWrap);
    }
    if (indexPath.section < 0 || indexPath.section >= static_cast<int>(m_sections.size())) {
        return cell;
    }
    const Section& section = m_sections[static_cast<std::size_t>(indexPath.section)];
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(section.rows.size())) {
        return cell;
    }
    const Row& row = section.rows[static_cast<std::size_t>(indexPath.row)];
    cell->textLabel()->setText(row.caption);
    cell->detailTextLabel()->setText(row.value);
    return cell;
}

// Measures the value in a temporary label with the same font, line count and wrapping as the
// cell's detail label. A change to one must be made to the other, or the heights no longer match
// the text drawn.
double CallDetailViewController::heightForRowAtIndexPath(ui::UITableView*,
                                                         const ui::NSIndexPath& indexPath) {
    if (indexPath.section < 0 || indexPath.section >= static_cast<int>(m_sections.size())) {
        return kRowHeight;
    }
    const Section& section = m_sections[static_cast<std::size_t>(indexPath.section)];
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(section.rows.size())) {
        return kRowHeight;
    }
    // A value that wraps makes its row taller.
    ui::UILabel measure;
    measure.setFont(ui::UIFont::systemFontOfSize(kValueFontSize));
    measure.setNumberOfLines(0);
    measure.setLineBreakMode(ui::UILineBreakMode::WordWrap);
    measure.setText(section.rows[static_cast<std::size_t>(indexPath.row)].value);
    const double height = measure.sizeThatFits({kValueWidth, 1000}).height;
    // kRowHeight is the minimum. A text 50.2 points high asks for 51 + 12 = 63.
    return std::max(kRowHeight, std::ceil(height) + kVerticalPadding);
}

QString CallDetailViewController::titleForHeaderInSection(ui::UITableView*, int section) {
    return section >= 0 && section < static_cast<int>(m_sections.size())
               ? m_sections[static_cast<std::size_t>(section)].title
               : QString();
}

std::optional<ui::NSIndexPath> CallDetailViewController::willSelectRowAtIndexPath(
    ui::UITableView*, const ui::NSIndexPath&) {
    return std::nullopt;  // the rows only show
}

}  // namespace tollmeter
