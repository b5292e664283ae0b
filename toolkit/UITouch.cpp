/*
 * Converts a touch's stored root coordinates into a given view's own coordinates; with no view or
 * no root, the stored point comes back unchanged.
 */
#include "toolkit/UITouch.h"

#include "toolkit/UIView.h"

namespace tollmeter::ui {

CGPoint UITouch::locationInView(const UIView* view) const {
    if (view == nullptr || m_root == nullptr) {
        return m_location;
    }
    return view->convertPointFromView(m_location, m_root);
}

CGPoint UITouch::previousLocationInView(const UIView* view) const {
    if (view == nullptr || m_root == nullptr) {
        return m_previous;
    }
    return view->convertPointFromView(m_previous, m_root);
}

}  // namespace tollmeter::ui
