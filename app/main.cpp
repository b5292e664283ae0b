#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include <QApplication>

#include "DeviceLocale.h"
#include "Localization.h"
#include "TollmeterAppDelegate.h"
#include "UIApplication.h"
#include "UIImage.h"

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

    tollmeter::TollmeterAppDelegate delegate;
    return tollmeter::ui::UIApplicationMain(argc, argv, delegate);
}
