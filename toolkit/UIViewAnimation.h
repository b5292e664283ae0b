#pragma once

#include <functional>

#include "toolkit/UIView.h"

class QObject;
class QVariantAnimation;

namespace tollmeter::ui {

// The machinery behind UIView's animation blocks, and timed steps for the
// toolkit's own moving parts (sliding screens, fading highlights, turning
// wheels). When animations are disabled everything happens at once.
class UIViewAnimation {
public:
    static bool enabled() { return s_enabled; }
    static void setEnabled(bool enabled) { s_enabled = enabled; }

    static void begin();
    static void setDuration(double seconds);
    static void setDelay(double seconds);
    static void setCurve(UIViewAnimationCurve curve);
    static void setCompletion(std::function<void(bool)> completion);
    static void commit();

    // Inside an animation block while animations are enabled.
    static bool isRecording();
    // Called by a view before it changes an animated property.
    static void willChange(UIView* view, int property);

    // Calls step with the eased progress from 0 to 1 over `seconds`, then
    // done. Instant (step(1), done()) when animations are disabled; returns
    // the running animation otherwise. It stops, without done, when
    // `context` is destroyed.
    static QVariantAnimation* run(double seconds, UIViewAnimationCurve curve, QObject* context,
                                  std::function<void(double)> step, std::function<void()> done);

    // Brings every running animation to its end at once.
    static void finishAll();
    // Holds every running animation and moves it on by `seconds` of its
    // time; one that reaches its end finishes. Held animations move only
    // through advanceAll and finishAll, so that a test can look at chosen
    // moments of them; animations started later run as usual.
    static void advanceAll(double seconds);

private:
    static bool s_enabled;
};

}  // namespace tollmeter::ui
