#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QString>
#include <QtGlobal>

#include "app/LaunchOptions.h"
#include "app/TollmeterAppDelegate.h"
#include "platform/DeviceLocale.h"
#include "platform/Localization.h"
#include "toolkit/UIApplication.h"
#include "toolkit/UIImage.h"

namespace {

// The size of the installed icon (share/icons/hicolor/128x128/apps).
constexpr int kIconSize = 128;

constexpr int kNoWindow = 1;
constexpr int kUsageError = 2;

// Qt's messages while it starts its window system are held back: when it
// cannot start one (a display that does not answer), Qt ends the program
// with a fatal message and lines of advice; the owner is told in one line
// instead, and the program ends with status 1.
struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};

QtMessageHandler s_qtHandler = nullptr;
std::vector<HeldMessage> s_held;

void holdWhileStarting(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        s_held.push_back({type, context.category != nullptr ? context.category : "", text});
        return;
    }
    // The platform's own warning names the cause ("could not connect to
    // display :4"); the fatal message only that none could be started.
    QString reason = text.section(QLatin1Char('\n'), 0, 0);
    for (const HeldMessage& held : s_held) {
        if (held.type == QtWarningMsg && held.category.starts_with("qt.qpa")) {
            reason = held.text.section(QLatin1Char('\n'), 0, 0);
            break;
        }
    }
    std::fprintf(stderr, "tollmeter: cannot open the window: %s\n",
                 reason.trimmed().toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(kNoWindow);
}

void releaseHeldMessages() {
    qInstallMessageHandler(s_qtHandler);
    for (const HeldMessage& held : s_held) {
        const QMessageLogContext context(nullptr, 0, nullptr,
                                         held.category.empty() ? nullptr : held.category.c_str());
        s_qtHandler(held.type, context, held.text);
    }
    s_held.clear();
}

}  // namespace

int main(int argc, char* argv[]) {
    const tollmeter::LaunchOptions options = tollmeter::LaunchOptions::parse(argc, argv);
    switch (options.action) {
        case tollmeter::LaunchOptions::Action::Help:
            std::fputs(tollmeter::LaunchOptions::usage().c_str(), stdout);
            return 0;
        case tollmeter::LaunchOptions::Action::Version:
            std::puts("tollmeter " TOLLMETER_VERSION);
            return 0;
        case tollmeter::LaunchOptions::Action::UsageError:
            std::fprintf(stderr, "tollmeter: %s (try 'tollmeter --help')\n", options.error.c_str());
            return kUsageError;
        case tollmeter::LaunchOptions::Action::Run:
            break;
    }
    if (const std::string missing = options.missingDisplay(); !missing.empty()) {
        std::fprintf(stderr, "tollmeter: no display to open the window on (%s)\n", missing.c_str());
        return kNoWindow;
    }

    // Made here so that it outlives the delegate and the window it holds.
    s_qtHandler = qInstallMessageHandler(holdWhileStarting);
    QApplication application(argc, argv);
    releaseHeldMessages();
    tollmeter::DeviceLocale::applyToProcess();
    // An installed program takes the data installed beside it; one in the
    // build tree takes the build's catalogues and the source's images.
    const std::string installedData =
        QCoreApplication::applicationDirPath().toStdString() + "/" TOLLMETER_DATA_FROM_BIN;
    const std::string installedLocale = installedData + "/locale";
    std::error_code error;
    tollmeter::Localization::bindCatalogue(std::filesystem::is_directory(installedLocale, error)
                                               ? installedLocale
                                               : std::string(TOLLMETER_BUILD_LOCALE));
    tollmeter::ui::UIImage::addSearchPath(QString::fromStdString(installedData + "/images"));
    tollmeter::ui::UIImage::addSearchPath(QStringLiteral(TOLLMETER_SOURCE_RESOURCES "/images"));

    // The window is titled and badged as the desktop's menu shows the
    // application: its name, and the icon that is installed for it (the icon
    // theme's, which may replace it, else the installed image; from the build
    // tree the image it is installed from).
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tollmeter"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tollmeter"));
    QImage icon;
    if (std::filesystem::is_directory(installedData, error)) {
        const QIcon themed = QIcon::fromTheme(QStringLiteral("tollmeter"));
        if (!themed.isNull()) {
            icon = themed.pixmap(kIconSize, kIconSize).toImage();
        }
    }
    if (icon.isNull()) {
        if (const auto image =
                tollmeter::ui::UIImage::imageNamed(QStringLiteral("tollmeter.png"))) {
            icon = image->image();
        }
    }
    tollmeter::ui::UIApplication::sharedApplication()->setApplicationIcon(icon);

    tollmeter::TollmeterAppDelegate delegate;
    return tollmeter::ui::UIApplicationMain(argc, argv, delegate);
}
