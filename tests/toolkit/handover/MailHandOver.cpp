// A program on the toolkit that hands one mail with an attachment to the
// desktop's mail program, as the call list's export does, and prints the
// folder of the attachment's copy ("handed over FOLDER"). With "quit" it then
// ends as the application ends when its window is closed; with "stay" it runs
// on until it is stopped. The mail tests start it as the application whose
// copies they watch.

#include <cstdio>
#include <memory>
#include <string_view>

#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QTimer>

#include "toolkit/MFMailComposeViewController.h"
#include "toolkit/UIApplication.h"
#include "toolkit/UIApplicationDelegate.h"
#include "toolkit/UIViewController.h"
#include "toolkit/UIWindow.h"

namespace {

using namespace tollmeter::ui;

class HandOverDelegate : public UIApplicationDelegate, public MFMailComposeViewControllerDelegate {
public:
    explicit HandOverDelegate(bool quit) : m_quit(quit) {}

    void applicationDidFinishLaunching(UIApplication*) override {
        m_window = std::make_shared<UIWindow>();
        m_root = std::make_shared<UIViewController>();
        m_window->setRootViewController(m_root);
        m_window->makeKeyAndVisible();
        m_composer = std::make_shared<MFMailComposeViewController>();
        m_composer->setMailComposeDelegate(this);
        m_composer->setSubject(QStringLiteral("Voxtally Exported CSV"));
        m_composer->addAttachmentData(QByteArray("Name,Number,Date,Duration,Type\n"),
                                      QStringLiteral("text/csv"), QStringLiteral("data.csv"));
        m_root->presentModalViewController(m_composer, false);
    }

    void mailComposeController(MFMailComposeViewController* composer, MFMailComposeResult result,
                               const QString& error) override {
        if (result != MFMailComposeResultSaved) {
            std::printf("failed %s\n", error.toStdString().c_str());
        } else {
            std::printf("handed over %s\n", composer->handOver()->folder().c_str());
        }
        std::fflush(stdout);
        m_root->dismissModalViewControllerAnimated(false);
        if (m_quit) {
            QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::quit(); });
        }
    }

private:
    bool m_quit;
    std::shared_ptr<UIWindow> m_window;
    std::shared_ptr<UIViewController> m_root;
    std::shared_ptr<MFMailComposeViewController> m_composer;
};

}  // namespace

int main(int argc, char* argv[]) {
    const bool quit = argc > 1 && std::string_view(argv[1]) == "quit";
    QApplication application(argc, argv);
    HandOverDelegate delegate(quit);
    return UIApplicationMain(argc, argv, delegate);
}
