#pragma once

#include <chrono>
#include <memory>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/DesktopMail.h"
#include "toolkit/MFMailComposeViewControllerDelegate.h"
#include "toolkit/UIViewController.h"

class QTimer;

namespace tollmeter::ui {

class UILabel;

// The mail composer, presented modally: on this desktop it hands the message
// to the owner's mail program (DesktopMail, through xdg-email) as soon as it
// is on screen, and tells its delegate how that went: Saved when the mail
// program took the message over (it is the mail program that sends it),
// Failed when xdg-email reported a failure or could not be started. A mail
// program that is still starting when the take-over delay has passed counts
// as having taken the message over. Main thread only.
class MFMailComposeViewController : public UIViewController {
public:
    MFMailComposeViewController();
    ~MFMailComposeViewController() override;

    // True when this desktop can hand a mail over (DesktopMail::canSendMail).
    static bool canSendMail();

    MFMailComposeViewControllerDelegate* mailComposeDelegate() const { return m_delegate; }
    void setMailComposeDelegate(MFMailComposeViewControllerDelegate* delegate) {
        m_delegate = delegate;
    }
    void setToRecipients(const QStringList& recipients);
    void setSubject(const QString& subject);
    void setMessageBody(const QString& body, bool isHTML);
    void addAttachmentData(const QByteArray& data, const QString& mimeType,
                           const QString& fileName);
    const DesktopMail::Message& message() const { return m_message; }

    // How long xdg-email may run before the message counts as taken over (2
    // seconds; tests shorten it).
    static double takeOverDelay();
    static void setTakeOverDelay(double seconds);

    // The hand-over since the composer appeared, if it has started.
    const DesktopMail::HandOver* handOver() const { return m_handOver.get(); }
    bool isFinished() const { return m_finished; }

    void loadView() override;
    void viewDidAppear(bool animated) override;

private:
    void poll();
    void finish(MFMailComposeResult result, const QString& error);

    MFMailComposeViewControllerDelegate* m_delegate = nullptr;
    DesktopMail::Message m_message;
    std::unique_ptr<DesktopMail::HandOver> m_handOver;
    std::unique_ptr<QTimer> m_timer;
    std::chrono::steady_clock::time_point m_started;
    bool m_finished = false;
    std::shared_ptr<UILabel> m_statusLabel;
};

}  // namespace tollmeter::ui
