/*
 * Fills the call list's table, opens the detail of a tapped call and exports the calls as CSV by
 * mail. The table asks for row counts and cells, and every answer is read straight from the vector
 * behind m_data, which this class neither owns nor copies. That vector runs oldest first, so
 * drawing a row and opening its detail mirror the index in the same way and must change together.
 * The date format is made when the screen appears, before the cells that use it. The detail screen
 * and the alerts are made at first use and kept, while each export gets a new composer.
 */
#include "reports/RecordViewController.h"

#include <unicode/datefmt.h>

#include <QByteArray>

#include "engine/CallCsv.h"
#include "reports/CallDetailViewController.h"
#include "reports/MyTableViewCell.h"
#include "toolkit/DisplayText.h"
#include "toolkit/LocalizedString.h"
#include "toolkit/MFMailComposeViewController.h"
#include "toolkit/NSString.h"
#include "toolkit/UIAlertView.h"
#include "toolkit/UIBarButtonItem.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UITableView.h"

namespace tollmeter {

namespace {

using ui::tr_;

// The number the phone stores for a call without one.
constexpr const char* kUnknownCaller = "UNKNOWN";

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The name line: the contact's name, or the number of a caller who is not in
// the address book; a call without a number reads "UNKNOWN" in the owner's
// language.
QString nameText(const Person& person) {
    // Both tests are needed: a contact who happens to be named "UNKNOWN" has a nonzero recordID
    // and keeps that name untranslated.
    if (person.recordID() == 0 && person.name() == kUnknownCaller) {
        return tr_(kUnknownCaller);
    }
    return fromUtf8(person.name());
}

}  // namespace

// Only the pointer and the reference are kept, so the vector and the settings must outlive this
// screen. A null `records` is allowed and acts as an empty list.
RecordViewController::RecordViewController(std::vector<CallRecord>* records, const MeterState& rv)
    : ui::UITableViewController(ui::UITableViewStyle::Plain,
                                QStringLiteral("RecordViewController")),
      m_data(records),
      m_rv(rv) {}

// The composer and the alerts are shared and may outlive this screen, so each must forget it as
// its delegate, or a late answer would reach a destroyed object.
RecordViewController::~RecordViewController() {
    if (m_composer) {
        m_composer->setMailComposeDelegate(nullptr);
    }
    if (m_failureAlert) {
        m_failureAlert->setDelegate(nullptr);
    }
    if (m_noMailAlert) {
        m_noMailAlert->setDelegate(nullptr);
    }
}

// Swaps the pointer without a reload; viewWillAppear reloads the table from the new list.
void RecordViewController::setData(std::vector<CallRecord>* records) {
    m_data = records;
}

void RecordViewController::viewDidLoad() {
    tableView()->setRowHeight(kRowHeight);
    navigationItem()->setRightBarButtonItem(std::make_shared<ui::UIBarButtonItem>(
        tr_("Email Data"), ui::UIBarButtonItemStyle::Bordered, [this] { exportData(); }));
}

void RecordViewController::viewWillAppear(bool animated) {
    ui::UITableViewController::viewWillAppear(animated);
    // Made at each opening, so that the dates follow the phone's locale and
    // time zone of the moment.
    m_dateFormat = MyTableViewCell::makeDateFormat();
    // Comes after the new format, so that the cells asked for from here on use it, and picks up
    // calls added while the screen was hidden.
    tableView()->reloadData();
}

int RecordViewController::numberOfSectionsInTableView(ui::UITableView*) {
    return 1;
}

int RecordViewController::numberOfRowsInSection(ui::UITableView*, int) {
    return m_data != nullptr ? static_cast<int>(m_data->size()) : 0;
}

std::shared_ptr<ui::UITableViewCell> RecordViewController::cellForRowAtIndexPath(
    ui::UITableView* tableView, const ui::NSIndexPath& indexPath) {
    const QString identifier = QString::fromUtf8(MyTableViewCell::kReuseIdentifier);
    // The cast gives null both when no cell is waiting and when the waiting one has another type;
    // either way a new cell is made below.
    auto cell = std::dynamic_pointer_cast<MyTableViewCell>(
        tableView->dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = std::make_shared<MyTableViewCell>(ui::UITableViewCellStyle::Default, identifier);
    }
    // The index below is an unsigned subtraction that would wrap for a row past the end, so the
    // range is checked first. With 5 calls, row 0 reads index 4 and row 4 reads index 0.
    if (m_data == nullptr || indexPath.row < 0 ||
        static_cast<std::size_t>(indexPath.row) >= m_data->size()) {
        return cell;
    }
    // The newest call at the top.
    const CallRecord& record =
        (*m_data)[m_data->size() - 1 - static_cast<std::size_t>(indexPath.row)];
    const Person& person = record.person();
    // A caller without a contact already has the number on the name line, so the number stays
    // empty here instead of appearing twice.
    const QString number = person.recordID() != 0 ? fromUtf8(person.getFirstNumber()) : QString();
    cell->modCellWithNum(number, nameText(person), record.date(),
                         DisplayText::shortDurationText(record.duration()), record.flags(),
                         m_dateFormat.get());
    return cell;
}

void RecordViewController::didSelectRowAtIndexPath(ui::UITableView*,
                                                   const ui::NSIndexPath& indexPath) {
    showCallDetail(indexPath.row);
}

void RecordViewController::showCallDetail(int row) {
    ui::UINavigationController* navigation = navigationController();
    // The row may come from any caller, not just the table, so it is checked again; a bad row or a
    // missing navigation controller does nothing.
    if (m_data == nullptr || row < 0 || static_cast<std::size_t>(row) >= m_data->size() ||
        navigation == nullptr) {
        return;
    }
    if (!m_detailController) {
        m_detailController = std::make_shared<CallDetailViewController>(m_rv);
    }
    // Rows run newest first.
    m_detailController->setRecord((*m_data)[m_data->size() - 1 - static_cast<std::size_t>(row)]);
    // When the detail is already on top, setting its record was enough; the same controller must
    // not go on the stack twice.
    if (navigation->topViewController() != m_detailController.get()) {
        navigation->pushViewController(m_detailController, true);
    }
}

void RecordViewController::exportData() {
    static const std::vector<CallRecord> kNone;
    // kNone is a named object, so both branches give a reference and the calls are not copied. A
    // missing list exports like an empty one.
    const std::vector<CallRecord>& records = m_data != nullptr ? *m_data : kNone;
    CallCsv csv;
    // Built once and used for both the file and the attachment, so the two hold the same calls.
    const std::string text = csv.text(records);
    // As on the phone, a file that could not be written is not reported when
    // the mail goes: it carries the text from memory.
    const bool written = CallCsv::writeExport(text);

    // The composer of an earlier export may still be alive elsewhere; detached, it can no longer
    // report its result here.
    if (m_composer) {
        m_composer->setMailComposeDelegate(nullptr);
    }
    // Made before the mail check, so mailComposer() is not null after an export even when no mail
    // can be sent.
    m_composer = std::make_shared<ui::MFMailComposeViewController>();
    m_composer->setMailComposeDelegate(this);
    if (!ui::MFMailComposeViewController::canSendMail()) {
        // Without a mail program the file is all the owner gets: where it is.
        const QString path = QString::fromStdString(CallCsv::exportPath().string());
        const QString message = ui::NSString::stringWithFormat(
            written ? tr_("No mail program can send the calls. They were saved in the file:\n%@")
                    : tr_("No mail program can send the calls, and the file could not be "
                          "written:\n%@"),
            {path});
        if (!m_noMailAlert) {
            m_noMailAlert =
                std::make_shared<ui::UIAlertView>(tr_("Export"), message, this, tr_("OK"));
        }
        // The kept alert may still hold the text of an earlier export, so the message is set each
        // time.
        m_noMailAlert->setMessage(message);
        m_noMailAlert->show();
        return;
    }
    m_composer->setToRecipients({});
    m_composer->setSubject(tr_("Voxtally Exported CSV"));
    m_composer->setMessageBody(QString(), false);
    // QByteArray copies the bytes, so the attachment does not depend on the local text after this
    // method returns.
    m_composer->addAttachmentData(
        QByteArray(text.data(), static_cast<qsizetype>(text.size())),
        QString::fromUtf8(CallCsv::kMimeType.data(),
                          static_cast<qsizetype>(CallCsv::kMimeType.size())),
        QString::fromUtf8(CallCsv::kFileName.data(),
                          static_cast<qsizetype>(CallCsv::kFileName.size())));
    presentModalViewController(m_composer, true);
}

void RecordViewController::mailComposeController(ui::MFMailComposeViewController*,
                                                 ui::MFMailComposeResult result, const QString&) {
    // The composer is closed whatever the result, and before the alert, which then appears over
    // the list.
    dismissModalViewControllerAnimated(true);
    if (result != ui::MFMailComposeResultFailed) {
        return;
    }
    if (!m_failureAlert) {
        m_failureAlert = std::make_shared<ui::UIAlertView>(
            tr_("Export"), tr_("Your email has failed to send"), this, tr_("OK"));
    }
    m_failureAlert->show();
}

}  // namespace tollmeter
