#pragma once

#include <benchmark/benchmark.h>

#include <QImage>

#include <memory>

#include "app/RootViewController.h"
#include "app/TollmeterAppDelegate.h"
#include "toolkit/UIApplication.h"
#include "toolkit/UINavigationController.h"
#include "toolkit/UITableView.h"
#include "toolkit/UITestSupport.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::bench {

// The application, launched, active and drawn once, for the figures that
// start from a running main screen (the address book is read once, at
// launch, as on the phone). Its end takes the screens down again.
struct RunningApp {
    std::unique_ptr<TollmeterAppDelegate> delegate = std::make_unique<TollmeterAppDelegate>();

    RunningApp() {
        ui::UITestSupport::reset();
        ui::UIApplication::sharedApplication()->launch(delegate.get());
        ui::UITestSupport::processEvents();
        ui::UITestSupport::becomeActive();
        ui::UITestSupport::processEvents();
        benchmark::DoNotOptimize(delegate->window()->renderImage());
    }
    RunningApp(const RunningApp&) = delete;
    RunningApp& operator=(const RunningApp&) = delete;
    ~RunningApp() {
        delegate.reset();
        ui::UITestSupport::reset();
        ui::UITestSupport::processEvents();
    }

    RootViewController* rv() const { return delegate->rv(); }
    ui::UINavigationController* navigation() const { return delegate->navigationController(); }

    // The window drawn once the events so far are handled.
    QImage render() const {
        ui::UITestSupport::processEvents();
        return delegate->window()->renderImage();
    }
    // The main screen's table reloaded and the window drawn.
    QImage redraw() const {
        rv()->filterTableView()->reloadData();
        return render();
    }
};

}  // namespace tollmeter::bench
