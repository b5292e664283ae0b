/*
 * Shows a grouped table with the version in its first section and, in the second, a mail row and a
 * notice row. loadView() builds the table and names this object as its data source and delegate,
 * so the cells are filled here and the taps come back here. A tap goes through
 * willSelectRowAtIndexPath(), which stops the version row, and then didSelectRowAtIndexPath(),
 * which sends a URL to the shared application object. The only state is the background colour and
 * the table.
 */
#include "app/AboutViewController.h"

#include <QByteArray>
#include <QUrl>

#include "toolkit/LocalizedString.h"
#include "toolkit/UIApplication.h"
#include "toolkit/UIColor.h"
#include "toolkit/UIFont.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITableViewCell.h"

namespace tollmeter {

namespace {

constexpr int kEmailRow = 0;
// This row shows the owner notice as its text, yet a tap on it opens the web page.
constexpr int kWebPageRow = 1;
constexpr double kRowHeight = 40;
constexpr double kLabelFontSize = 17;
constexpr double kNoticeFontSize = 15;
constexpr double kMinimumNoticeFontSize = 10;

}  // namespace

AboutViewController::AboutViewController()
    : ui::UIViewController(QStringLiteral("AboutViewController")),
      m_backgroundColor(ui::UIColor::groupTableViewBackgroundColor()) {}

AboutViewController::~AboutViewController() = default;

void AboutViewController::setBackgroundColor(const ui::UIColor& color) {
    m_backgroundColor = color;
    // Null until loadView() has run, which then applies the stored colour itself.
    if (m_tableView) {
        m_tableView->setBackgroundColor(color);
    }
}

QString AboutViewController::versionText() {
    // QStringLiteral takes only a string literal, so the build must define TOLLMETER_VERSION with
    // its quotes.
    return QStringLiteral(TOLLMETER_VERSION);
}

QString AboutViewController::ownerNotice() {
    return QString::fromUtf8(TOLLMETER_OWNER_NOTICE);
}

QString AboutViewController::feedbackURL() {
    const QString url = QStringLiteral("mailto:") + QString::fromUtf8(TOLLMETER_FEEDBACK_ADDRESS) +
                        QStringLiteral("?subject=Voxtally v") + versionText() +
                        QStringLiteral(" feedback");
    // Everything but the URL's own punctuation is escaped.
    return QString::fromLatin1(QUrl::toPercentEncoding(url, QByteArrayLiteral(":@?=&+")));
}

QString AboutViewController::webPageURL() {
    return QString::fromUtf8(TOLLMETER_WEB_PAGE);
}

void AboutViewController::emailFeedback() {
    // The text is escaped already, so it is parsed as encoded. StrictMode turns a malformed
    // address into an invalid URL instead of repairing it.
    ui::UIApplication::sharedApplication()->openURL(
        QUrl::fromEncoded(feedbackURL().toLatin1(), QUrl::StrictMode));
}

void AboutViewController::openBF() {
    ui::UIApplication::sharedApplication()->openURL(QUrl(webPageURL()));
}

void AboutViewController::loadView() {
    m_tableView = std::make_shared<ui::UITableView>(ui::CGRect{0, 0, 320, 416},
                                                    ui::UITableViewStyle::Grouped);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->setBackgroundColor(m_backgroundColor);
    // The table is the whole view of the screen; m_tableView keeps a reference so that
    // setBackgroundColor() can reach it later.
    setView(m_tableView);
}

void AboutViewController::viewDidLoad() {
    setTitle(ui::tr_("About"));
}

int AboutViewController::numberOfSectionsInTableView(ui::UITableView*) {
    return 2;
}

int AboutViewController::numberOfRowsInSection(ui::UITableView*, int section) {
    return section == kVersionSection ? 1 : 2;
}

std::shared_ptr<ui::UITableViewCell> AboutViewController::cellForRowAtIndexPath(
    ui::UITableView* tableView, const ui::NSIndexPath& indexPath) {
    static const QString kIdentifier = QStringLiteral("Cell");
    auto cell = tableView->dequeueReusableCellWithIdentifier(kIdentifier);
    if (!cell) {
        cell = std::make_shared<ui::UITableViewCell>(ui::UITableViewCellStyle::Value1, kIdentifier);
    }
    cell->setBackgroundColor(ui::UIColor::whiteColor());
    // A reused cell may come from the notice row, with the smaller font and shrinking switched on.
    // Both are put back before the rows are told apart.
    cell->textLabel()->setFont(ui::UIFont::boldSystemFontOfSize(kLabelFontSize));
    cell->textLabel()->setAdjustsFontSizeToFitWidth(false);
    if (indexPath.section == kVersionSection) {
        cell->textLabel()->setText(ui::tr_("Version"));
        cell->detailTextLabel()->setText(versionText());
        cell->setAccessoryType(ui::UITableViewCellAccessoryType::None);
        cell->setSelectionStyle(ui::UITableViewCellSelectionStyle::None);
        return cell;
    }
    if (indexPath.row == kEmailRow) {
        cell->textLabel()->setText(ui::tr_("Email Feedback"));
    } else {
        // The notice is a line of any length: it shrinks to fit the row.
        cell->textLabel()->setText(ownerNotice());
        cell->textLabel()->setFont(ui::UIFont::boldSystemFontOfSize(kNoticeFontSize));
        cell->textLabel()->setMinimumFontSize(kMinimumNoticeFontSize);
        cell->textLabel()->setAdjustsFontSizeToFitWidth(true);
    }
    // A cell reused from the version row would otherwise still show the version at its right.
    cell->detailTextLabel()->setText(QString());
    cell->setAccessoryType(ui::UITableViewCellAccessoryType::DisclosureIndicator);
    cell->setSelectionStyle(ui::UITableViewCellSelectionStyle::Blue);
    return cell;
}

double AboutViewController::heightForRowAtIndexPath(ui::UITableView*, const ui::NSIndexPath&) {
    return kRowHeight;
}

std::optional<ui::NSIndexPath> AboutViewController::willSelectRowAtIndexPath(
    ui::UITableView*, const ui::NSIndexPath& indexPath) {
    // The version row is information only: a tap on it selects nothing.
    if (indexPath.section == kVersionSection) {
        return std::nullopt;
    }
    return indexPath;
}

void AboutViewController::didSelectRowAtIndexPath(ui::UITableView* tableView,
                                                  const ui::NSIndexPath& indexPath) {
    if (indexPath.section == kFeedbackSection) {
        if (indexPath.row == kEmailRow) {
            emailFeedback();
        } else if (indexPath.row == kWebPageRow) {
            openBF();
        }
    }
    // Drops the highlight for either row, so that it is not still lit when the user comes back
    // from the mail or the page.
    tableView->deselectRowAtIndexPath(indexPath, true);
}

}  // namespace tollmeter
