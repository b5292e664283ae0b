#pragma once

#include "toolkit/UIViewController.h"

namespace tollmeter {

class FullPieView;

// The pie chart screen: a plain screen that holds the chart view the main
// screen builds into it (generateChart), titled "Pie Chart". Created once
// and kept by the main screen; every chart replaces the previous one. Main
// thread only.
class ChartViewController : public ui::UIViewController {
public:
    ChartViewController();
    ~ChartViewController() override;

    void viewDidLoad() override;

    // The chart view shown now, or null.
    FullPieView* pieView();
};

}  // namespace tollmeter
