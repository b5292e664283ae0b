/*
 * Sets up the process around a set of screen benchmarks, runs them and takes everything down
 * again. The platform, zone and locale are fixed before the QApplication and the device are made,
 * since both start from them. Unrecognized arguments end the program before either exists.
 */
#include "bench/ScreenBenchMain.h"

#include <benchmark/benchmark.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <QApplication>

#include <exception>
#include <iostream>

#include "platform/Clock.h"
#include "platform/SystemTimeZone.h"
#include "toolkit/UIImage.h"

namespace tollmeter::bench {

int runScreenBenchmarks(int argc, char** argv, const char* zone,
                        const std::function<void()>& prepare, const std::function<void()>& finish) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    icu::TimeZone::adoptDefault(tollmeter::SystemTimeZone::forId(zone).release());
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en", "US"), status);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    QApplication application(argc, argv);
    ui::UIImage::addSearchPath(QStringLiteral(TOLLMETER_SOURCE_RESOURCES "/images"));
    int exitStatus = 0;
    try {
        prepare();
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        exitStatus = 1;
    }
    benchmark::Shutdown();
    // Also reached when prepare threw, so finish has to cope with a device that was never made.
    if (finish) {
        finish();
    }
    Clock::reset();
    return exitStatus;
}

}  // namespace tollmeter::bench
