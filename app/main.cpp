#include <filesystem>
#include <string>

#include <QApplication>

#include "DeviceLocale.h"
#include "Localization.h"
#include "TollmeterAppDelegate.h"
#include "UIApplication.h"
#include "UIImage.h"

int main(int argc, char* argv[]) {
    // Made here so that it outlives the delegate and the window it holds.
    QApplication application(argc, argv);
    tollmeter::DeviceLocale::applyToProcess();
    const std::string buildLocale = TOLLMETER_BUILD_LOCALE;
    std::error_code error;
    tollmeter::Localization::bindCatalogue(std::filesystem::is_directory(buildLocale, error)
                                               ? buildLocale
                                               : std::string(TOLLMETER_INSTALL_DATA "/locale"));
    tollmeter::ui::UIImage::addSearchPath(QStringLiteral(TOLLMETER_SOURCE_RESOURCES "/images"));
    tollmeter::ui::UIImage::addSearchPath(QStringLiteral(TOLLMETER_INSTALL_DATA "/images"));

    tollmeter::TollmeterAppDelegate delegate;
    return tollmeter::ui::UIApplicationMain(argc, argv, delegate);
}
