#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>

#include "DeviceLocale.h"
#include "Localization.h"
#include "TollmeterAppDelegate.h"
#include "UIApplication.h"
#include "UIImage.h"

namespace {

// The size of the installed icon (share/icons/hicolor/128x128/apps).
constexpr int kIconSize = 128;

}  // namespace

int main(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--version") {
            std::puts("tollmeter " TOLLMETER_VERSION);
            return 0;
        }
    }
    // Made here so that it outlives the delegate and the window it holds.
    QApplication application(argc, argv);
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
