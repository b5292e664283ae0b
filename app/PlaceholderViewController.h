#pragma once

#include <QString>

#include "UIViewController.h"

namespace tollmeter {

// A plain screen that shows only its title in the navigation bar, standing
// in for a screen that is not built yet. Main thread only.
class PlaceholderViewController : public ui::UIViewController {
public:
    explicit PlaceholderViewController(const QString& title);
    ~PlaceholderViewController() override;

    void loadView() override;
};

}  // namespace tollmeter
