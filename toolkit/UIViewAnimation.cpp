/*
 * Animates changes to a view's frame, transform and alpha by recording what showed before a change
 * and what the view holds after it. begin pushes a block, the setters adjust the innermost one,
 * willChange notes starting values, and commit pops the block and drives the views' presentation
 * values from start to target while the real fields already hold the target. A serial stored per
 * view and property lets a later commit take a property over from an earlier one. run is the
 * simpler path: it feeds progress to a callback without touching blocks. Both enter their
 * animation in one shared list, through which finishAll and advanceAll reach it.
 */
#include "toolkit/UIViewAnimation.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tollmeter::ui {

bool UIViewAnimation::s_enabled = true;

namespace {

// One property of one view within a block. All three kinds of value are captured, but only the
// pair that belongs to property is compared and animated.
struct Track {
    std::weak_ptr<UIView> view;
    // Only compared, to recognise the same view again; the view itself is reached through the weak
    // pointer.
    UIView* raw = nullptr;
    int property = 0;
    CGRect fromFrame, toFrame;
    CGAffineTransform fromTransform, toTransform;
    double fromAlpha = 1, toAlpha = 1;
    // Stays 0 until commit finds that the property really moves and assigns a number.
    unsigned serial = 0;
};

struct Block {
    double duration = 0.2;
    double delay = 0;
    UIViewAnimationCurve curve = UIViewAnimationCurve::EaseInOut;
    std::function<void(bool)> completion;
    std::vector<Track> tracks;
};

// A stack, so that a begin inside an open block nests: setters and recorded changes go to the
// innermost block until its commit.
std::vector<Block>& blocks() {
    static std::vector<Block> stack;
    return stack;
}

// Qt deletes these animations when they stop, and a QPointer then turns null by itself, so an
// entry never dangles.
std::vector<QPointer<QVariantAnimation>>& running() {
    static std::vector<QPointer<QVariantAnimation>> list;
    return list;
}

// Drops the entries of deleted animations on each addition, which keeps the list from growing
// without end.
void remember(QVariantAnimation* animation) {
    auto& list = running();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const QPointer<QVariantAnimation>& a) { return a.isNull(); }),
               list.end());
    list.emplace_back(animation);
}

unsigned nextSerial() {
    static unsigned serial = 0;
    return ++serial;
}

// EaseInOut leaves the switch and shares the last return, which also serves a value outside the
// enumeration.
QEasingCurve easing(UIViewAnimationCurve curve) {
    switch (curve) {
        case UIViewAnimationCurve::EaseIn:
            return QEasingCurve::InQuad;
        case UIViewAnimationCurve::EaseOut:
            return QEasingCurve::OutQuad;
        case UIViewAnimationCurve::Linear:
            return QEasingCurve::Linear;
        case UIViewAnimationCurve::EaseInOut:
            break;
    }
    return QEasingCurve::InOutQuad;
}

// Straight interpolation of each component: x going from 10 to 50 at t = 0.25 gives 20.
CGRect mix(const CGRect& a, const CGRect& b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.width + (b.width - a.width) * t,
            a.height + (b.height - a.height) * t};
}

// Rounds to the nearest millisecond, so 0.35 gives 350. The floor of 1 means that even a block of
// zero length runs as a timed animation.
int milliseconds(double seconds) {
    return std::max(1, static_cast<int>(seconds * 1000.0 + 0.5));
}

}  // namespace

void UIViewAnimation::begin() {
    blocks().emplace_back();
}

void UIViewAnimation::setDuration(double seconds) {
    if (!blocks().empty()) {
        blocks().back().duration = seconds;
    }
}

void UIViewAnimation::setDelay(double seconds) {
    if (!blocks().empty()) {
        blocks().back().delay = seconds;
    }
}

void UIViewAnimation::setCurve(UIViewAnimationCurve curve) {
    if (!blocks().empty()) {
        blocks().back().curve = curve;
    }
}

void UIViewAnimation::setCompletion(std::function<void(bool)> completion) {
    if (!blocks().empty()) {
        blocks().back().completion = std::move(completion);
    }
}

bool UIViewAnimation::isRecording() {
    return s_enabled && !blocks().empty();
}

// Must run before the change, since the starting values are read here. While nothing is being
// recorded it does nothing, and the change takes effect without animation.
void UIViewAnimation::willChange(UIView* view, int property) {
    if (!isRecording()) {
        return;
    }
    Block& block = blocks().back();
    // The first record of a property in a block stands. A view moved twice in one block thus
    // travels from its first position straight to its last.
    for (const Track& track : block.tracks) {
        if (track.raw == view && track.property == property) {
            return;
        }
    }
    std::weak_ptr<UIView> weak = view->weak_from_this();
    if (weak.expired()) {
        return;  // not a shared view: it cannot be followed safely, so it jumps
    }
    Track track;
    track.view = weak;
    track.raw = view;
    track.property = property;
    // Takes the presentation values, whereas commit reads the target from the view's own fields.
    track.fromFrame = view->presentationFrame();
    track.fromTransform = view->presentationTransform();
    track.fromAlpha = view->presentationAlpha();
    block.tracks.push_back(track);
}

void UIViewAnimation::commit() {
    if (blocks().empty()) {
        return;
    }
    // The block leaves the stack before any view or completion is called, so a begin made from
    // there cannot disturb it.
    Block block = std::move(blocks().back());
    blocks().pop_back();

    std::vector<Track> tracks;
    for (Track& track : block.tracks) {
        auto view = track.view.lock();
        if (!view) {
            continue;
        }
        // The changes were made between willChange and now, so the view's fields already hold the
        // targets.
        track.toFrame = view->m_frame;
        track.toTransform = view->m_transform;
        track.toAlpha = view->m_alpha;
        // A property that ends where it started gets no serial, so an earlier animation of it is
        // not displaced.
        const bool moves =
            (track.property == UIView::kFrame && track.fromFrame != track.toFrame) ||
            (track.property == UIView::kTransform && track.fromTransform != track.toTransform) ||
            (track.property == UIView::kAlpha && track.fromAlpha != track.toAlpha);
        if (!moves) {
            continue;
        }
        // Takes the property over: an older animation finds a serial other than its own and leaves
        // the property alone, even in its last step.
        track.serial = nextSerial();
        view->m_animationSerial[track.property] = track.serial;
        // Holds the old look from now on; otherwise the new value would show until the first step,
        // and throughout a delay.
        switch (track.property) {
            case UIView::kFrame:
                view->m_presFrame = track.fromFrame;
                break;
            case UIView::kTransform:
                view->m_presTransform = track.fromTransform;
                break;
            default:
                view->m_presAlpha = track.fromAlpha;
                break;
        }
        view->presentationChanged(static_cast<UIView::AnimatedProperty>(track.property));
        tracks.push_back(track);
    }

    // With nothing to animate the duration and delay are not waited for. The completion comes in a
    // later turn of the event loop when animations are enabled, but before commit returns when
    // they are disabled, so callers cannot count on either order.
    if (!s_enabled || tracks.empty()) {
        if (block.completion) {
            if (s_enabled) {
                QTimer::singleShot(0, QCoreApplication::instance(),
                                   [done = block.completion] { done(true); });
            } else {
                block.completion(true);
            }
        }
        return;
    }

    // Owns copies of the tracks with weak pointers, so a running animation keeps no view alive. A
    // view that has gone, or a property taken over, is skipped while the other tracks go on.
    auto apply = [tracks](double t, bool last) {
        for (const Track& track : tracks) {
            auto view = track.view.lock();
            if (!view || view->m_animationSerial[track.property] != track.serial) {
                continue;
            }
            switch (track.property) {
                case UIView::kFrame:
                    // The last step clears the presentation value instead of storing the target.
                    if (last) {
                        view->m_presFrame.reset();
                    } else {
                        view->m_presFrame = mix(track.fromFrame, track.toFrame, t);
                    }
                    break;
                case UIView::kTransform:
                    if (last) {
                        view->m_presTransform.reset();
                    } else {
                        view->m_presTransform = CGAffineTransform::interpolate(
                            track.fromTransform, track.toTransform, t);
                    }
                    break;
                default:
                    if (last) {
                        view->m_presAlpha.reset();
                    } else {
                        view->m_presAlpha = track.fromAlpha + (track.toAlpha - track.fromAlpha) * t;
                    }
                    break;
            }
            view->presentationChanged(static_cast<UIView::AnimatedProperty>(track.property));
        }
    };

    // One animation spans delay and duration together. With a delay of 0.1 and a duration of 0.3,
    // delayShare is 0.25, and an overall progress of 0.625 becomes (0.625 - 0.25) / 0.75 = 0.5 of
    // the movement.
    const double total = block.delay + block.duration;
    const double delayShare = total > 0 ? block.delay / total : 0;
    const QEasingCurve curve = easing(block.curve);
    auto* animation = new QVariantAnimation(QCoreApplication::instance());
    animation->setDuration(milliseconds(total));
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // The curve is applied here to the local progress and not set on the animation, where it would
    // bend the delay as well.
    QObject::connect(animation, &QVariantAnimation::valueChanged, animation,
                     [apply, delayShare, curve](const QVariant& value) {
                         const double raw = value.toDouble();
                         if (raw < delayShare) {
                             return;
                         }
                         // With a delay but no duration the share is 1, and the test avoids
                         // dividing by zero.
                         const double local =
                             delayShare < 1 ? (raw - delayShare) / (1 - delayShare) : 1;
                         apply(curve.valueForProgress(local), false);
                     });
    auto completion = block.completion;
    // The views settle before the completion runs, so it may start new animations from their final
    // state.
    QObject::connect(animation, &QVariantAnimation::finished, animation, [apply, completion] {
        apply(1, true);
        if (completion) {
            completion(true);
        }
    });
    remember(animation);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QVariantAnimation* UIViewAnimation::run(double seconds, UIViewAnimationCurve curve,
                                        QObject* context, std::function<void(double)> step,
                                        std::function<void()> done) {
    // A duration of zero or less is also instant. The result is then null and done has already
    // run, so callers must be ready for both.
    if (!s_enabled || seconds <= 0) {
        step(1.0);
        if (done) {
            done();
        }
        return nullptr;
    }
    auto* animation = new QVariantAnimation(context);
    animation->setDuration(milliseconds(seconds));
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(easing(curve));
    QObject::connect(animation, &QVariantAnimation::valueChanged, animation,
                     [step](const QVariant& value) { step(value.toDouble()); });
    // The last value change may already have delivered 1, so step has to bear being called with it
    // twice.
    QObject::connect(animation, &QVariantAnimation::finished, animation, [step, done] {
        step(1.0);
        if (done) {
            done();
        }
    });
    remember(animation);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

// Empties the shared list first: a completion may start another animation, and adding it to a list
// being walked would break the loop. Such newcomers are not finished by this call.
void UIViewAnimation::finishAll() {
    auto list = std::move(running());
    running().clear();
    for (auto& animation : list) {
        // A stopped animation can linger until Qt deletes it, so a non-null pointer alone does not
        // mean that it is running.
        if (animation && animation->state() != QAbstractAnimation::Stopped) {
            animation->setCurrentTime(animation->totalDuration());
        }
    }
}

void UIViewAnimation::advanceAll(double seconds) {
    const int step = std::max(0, static_cast<int>(std::lround(seconds * 1000.0)));
    // Walks a copy, because a finishing animation may start others that change the list. With a
    // step of 100 ms, an animation at 300 of 350 ms is set to 350, not 400, and finishes.
    const auto list = running();
    for (const auto& animation : list) {
        if (!animation || animation->state() == QAbstractAnimation::Stopped) {
            continue;
        }
        if (animation->state() == QAbstractAnimation::Running) {
            animation->pause();
        }
        // Reaching the end stops the animation, which finishes it.
        animation->setCurrentTime(
            std::min(animation->currentTime() + step, animation->totalDuration()));
    }
}

}  // namespace tollmeter::ui
