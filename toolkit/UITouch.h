#pragma once

#include <vector>

#include "toolkit/CGRect.h"

namespace tollmeter::ui {

class UIView;

enum class UITouchPhase { Began, Moved, Stationary, Ended, Cancelled };

// One finger on the screen. Locations are kept in the coordinates of the
// view hierarchy's root (the window) and converted on request.
class UITouch {
public:
    UITouch(UIView* root, UIView* view, CGPoint location, CGPoint previousLocation,
            UITouchPhase phase, int tapCount = 1)
        : m_root(root),
          m_view(view),
          m_location(location),
          m_previous(previousLocation),
          m_phase(phase),
          m_tapCount(tapCount) {}

    // In the given view's own coordinates (its bounds); null gives the root's.
    CGPoint locationInView(const UIView* view) const;
    CGPoint previousLocationInView(const UIView* view) const;
    // The view the touch began in.
    UIView* view() const { return m_view; }
    UITouchPhase phase() const { return m_phase; }
    int tapCount() const { return m_tapCount; }

private:
    UIView* m_root;
    UIView* m_view;
    CGPoint m_location;
    CGPoint m_previous;
    UITouchPhase m_phase;
    int m_tapCount;
};

using UITouchSet = std::vector<UITouch>;

}  // namespace tollmeter::ui
