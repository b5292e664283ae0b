/*
 * Collects a mail, hands it over once when the view first appears, and then polls the running
 * hand-over from a timer. finish() reports to the delegate once, either when the hand-over ends or
 * when the take-over delay passes first; in the second case polling goes on until the hand-over
 * ends. Recipients, subject, body and attachments must be set before the view appears, because
 * send() is given the message at that point.
 */
#include "toolkit/MFMailComposeViewController.h"

#include <QTimer>

#include <chrono>

#include "toolkit/LocalizedString.h"
#include "toolkit/UIColor.h"
#include "toolkit/UIFont.h"
#include "toolkit/UILabel.h"

namespace tollmeter::ui {

namespace {

constexpr int kPollMs = 20;
// After the message was taken over, xdg-email is still waited for (so that
// it does not stay a zombie), only less often.
constexpr int kReapMs = 250;

// One value for all composers. poll() reads it each time, so a change also reaches a composer that
// is already waiting.
double& takeOver() {
    static double seconds = 2.0;
    return seconds;
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

}  // namespace

MFMailComposeViewController::MFMailComposeViewController()
    : UIViewController(QStringLiteral("MFMailComposeViewController")) {}

MFMailComposeViewController::~MFMailComposeViewController() {
    if (m_timer) {
        // The composer may go while its own timer's signal is being handled.
        m_timer->stop();
        // The timer's lambda holds this, so it is cut off now, while the timer object itself lives
        // on until the event loop deletes it.
        QObject::disconnect(m_timer.get(), nullptr, nullptr, nullptr);
        m_timer.release()->deleteLater();
    }
}

bool MFMailComposeViewController::canSendMail() {
    return DesktopMail::canSendMail();
}

double MFMailComposeViewController::takeOverDelay() {
    return takeOver();
}

void MFMailComposeViewController::setTakeOverDelay(double seconds) {
    takeOver() = seconds;
}

void MFMailComposeViewController::setToRecipients(const QStringList& recipients) {
    // Replaces earlier recipients, whereas addAttachmentData adds to what is there.
    m_message.toRecipients.clear();
    for (const QString& recipient : recipients) {
        m_message.toRecipients.push_back(utf8(recipient));
    }
}

void MFMailComposeViewController::setSubject(const QString& subject) {
    m_message.subject = utf8(subject);
    setTitle(subject);
}

void MFMailComposeViewController::setMessageBody(const QString& body, bool isHTML) {
    m_message.body = utf8(body);
    m_message.bodyIsHTML = isHTML;
}

void MFMailComposeViewController::addAttachmentData(const QByteArray& data, const QString& mimeType,
                                                    const QString& fileName) {
    // The size is passed along, so zero bytes inside an attachment do not cut it short.
    m_message.attachments.push_back(
        {std::string(data.constData(), static_cast<std::size_t>(data.size())), utf8(mimeType),
         utf8(fileName)});
}

void MFMailComposeViewController::loadView() {
    auto root = std::make_shared<UIView>(CGRect{0, 0, 320, 460});
    root->setBackgroundColor(UIColor::groupTableViewBackgroundColor());
    root->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    m_statusLabel = std::make_shared<UILabel>(CGRect{20, 180, 280, 60});
    m_statusLabel->setNumberOfLines(0);
    m_statusLabel->setTextAlignment(UITextAlignment::Center);
    m_statusLabel->setFont(UIFont::boldSystemFontOfSize(17));
    m_statusLabel->setTextColor(QColor(76, 86, 108));
    m_statusLabel->setShadowColor(UIColor::whiteColor());
    m_statusLabel->setShadowOffset({0, 1});
    m_statusLabel->setText(tr_("Opening your mail program"));
    m_statusLabel->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                       UIViewAutoresizingFlexibleTopMargin |
                                       UIViewAutoresizingFlexibleBottomMargin);
    root->addSubview(m_statusLabel);
    setView(root);
}

void MFMailComposeViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    if (m_handOver) {
        return;  // one hand-over per composer
    }
    m_handOver = DesktopMail::send(m_message);
    m_started = std::chrono::steady_clock::now();
    if (m_handOver->state() == DesktopMail::HandOver::State::Failed) {
        // A hand-over that failed at the start gets no timer; the delegate hears of it from within
        // viewDidAppear.
        finish(MFMailComposeResultFailed, QString::fromStdString(m_handOver->error()));
        return;
    }
    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(kPollMs);
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { poll(); });
    m_timer->start();
}

void MFMailComposeViewController::poll() {
    using State = DesktopMail::HandOver::State;
    const State state = m_handOver->poll();
    if (state != State::Running) {
        // Stopped before finish(), since the delegate may let go of the composer there; nothing
        // after finish() touches a member.
        m_timer->stop();
        // After a take-over the delegate has its answer, so the end of the hand-over only ends the
        // polling.
        if (!m_finished) {
            finish(state == State::Succeeded ? MFMailComposeResultSaved : MFMailComposeResultFailed,
                   QString::fromStdString(m_handOver->error()));
        }
        return;
    }
    const std::chrono::duration<double> running = std::chrono::steady_clock::now() - m_started;
    // With the default 2.0 seconds and a poll every 20 ms, a hand-over still running is reported
    // as Saved at about the hundredth poll.
    if (!m_finished && running.count() >= takeOver()) {
        m_timer->setInterval(kReapMs);
        finish(MFMailComposeResultSaved, QString());
    }
}

void MFMailComposeViewController::finish(MFMailComposeResult result, const QString& error) {
    // Set before the delegate is called, so that a poll during that call cannot report a second
    // time.
    m_finished = true;
    if (m_delegate != nullptr) {
        m_delegate->mailComposeController(this, result, error);
    }
}

}  // namespace tollmeter::ui
