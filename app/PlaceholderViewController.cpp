/*
 * Supplies a bare screen whose title is set in the constructor and whose empty background view is
 * built in loadView, when the view is needed.
 */
#include "PlaceholderViewController.h"

#include <memory>

#include "UIColor.h"
#include "UIView.h"

namespace tollmeter {

PlaceholderViewController::PlaceholderViewController(const QString& title) {
    setTitle(title);
}

PlaceholderViewController::~PlaceholderViewController() = default;

void PlaceholderViewController::loadView() {
    auto root = std::make_shared<ui::UIView>(ui::CGRect{0, 0, 320, 416});
    root->setBackgroundColor(ui::UIColor::groupTableViewBackgroundColor());
    setView(root);
}

}  // namespace tollmeter
