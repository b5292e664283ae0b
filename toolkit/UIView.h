#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <QWidget>

#include "toolkit/CGAffineTransform.h"
#include "toolkit/CGRect.h"
#include "toolkit/UIAccessibilityRole.h"
#include "toolkit/UIColor.h"
#include "toolkit/UITouch.h"

class QKeyEvent;
class QPainter;
class QRect;
class QWidget;

namespace tollmeter::ui {

class UIViewController;
class UIViewHost;
class UIWindow;

// How a view follows a change of its superview's size.
enum UIViewAutoresizing : unsigned {
    UIViewAutoresizingNone = 0,
    UIViewAutoresizingFlexibleLeftMargin = 1u << 0,
    UIViewAutoresizingFlexibleWidth = 1u << 1,
    UIViewAutoresizingFlexibleRightMargin = 1u << 2,
    UIViewAutoresizingFlexibleTopMargin = 1u << 3,
    UIViewAutoresizingFlexibleHeight = 1u << 4,
    UIViewAutoresizingFlexibleBottomMargin = 1u << 5,
};

enum class UIViewContentMode {
    ScaleToFill,
    ScaleAspectFit,
    ScaleAspectFill,
    Redraw,
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

enum class UIViewAnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };

// A rectangle of the screen that draws itself and holds subviews, as on the
// phone: frames in points in the superview's coordinates, subviews drawn in
// order over their superview and, unless clipsToBounds, not cut off at its
// edges. Views are shared objects: a superview holds its subviews, and any
// other holder keeps a view alive as well (make them with std::make_shared).
// A view removed from its superview lives on only as long as someone else
// holds it.
//
// Each view is drawn by a Qt widget of its own (widget()); drawRect paints in
// the view's bounds coordinates, clipped to its bounds. A transform scales or
// turns the view's own drawing about its centre; its subviews follow only its
// translation. Main thread only.
class UIView : public std::enable_shared_from_this<UIView> {
public:
    UIView();
    explicit UIView(const CGRect& frame);
    virtual ~UIView();
    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    // Geometry. The frame is the untransformed layout rectangle.
    CGRect frame() const { return m_frame; }
    virtual void setFrame(const CGRect& frame);
    CGRect bounds() const {
        return {m_boundsOrigin.x, m_boundsOrigin.y, m_frame.width, m_frame.height};
    }
    void setBounds(const CGRect& bounds);
    CGPoint center() const { return m_frame.center(); }
    void setCenter(CGPoint center);
    const CGAffineTransform& transform() const { return m_transform; }
    void setTransform(const CGAffineTransform& transform);
    // How the view's frame follows a change of its superview's size: the
    // flexible parts (margins, width, height) share the difference in
    // proportion to their lengths; none flexible keeps the frame.
    unsigned autoresizingMask() const { return m_autoresizing; }
    void setAutoresizingMask(unsigned mask) { m_autoresizing = mask; }
    // Whether a change of this view's size moves its subviews by their masks
    // (true unless turned off).
    bool autoresizesSubviews() const { return m_autoresizesSubviews; }
    void setAutoresizesSubviews(bool autoresizes) { m_autoresizesSubviews = autoresizes; }

    // The hierarchy.
    UIView* superview() const { return m_superview; }
    std::vector<std::shared_ptr<UIView>> subviews() const { return m_subviews; }
    void addSubview(const std::shared_ptr<UIView>& view);
    void insertSubviewAtIndex(const std::shared_ptr<UIView>& view, int index);
    void insertSubviewBelowSubview(const std::shared_ptr<UIView>& view, const UIView* sibling);
    void insertSubviewAboveSubview(const std::shared_ptr<UIView>& view, const UIView* sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const UIView* view);
    void sendSubviewToBack(const UIView* view);
    bool isDescendantOfView(const UIView* view) const;
    // This view or the first of its descendants (depth first) with the tag.
    UIView* viewWithTag(int tag);
    // The window this view is shown in, or null.
    UIWindow* window() const;
    // Ends the editing of the text field in this view (or this view itself)
    // that is the first responder; false when that field refuses to end.
    bool endEditing();

    // Appearance.
    const UIColor& backgroundColor() const { return m_background; }
    virtual void setBackgroundColor(const UIColor& color);
    double alpha() const { return m_alpha; }
    void setAlpha(double alpha);
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);
    // A view that another view draws (a chart drawing its slices at rest in
    // one pass) keeps its place for touches, screen readers and the keys,
    // while its own widget is left out of the painting.
    bool isDrawnByAnotherView() const { return m_drawnElsewhere; }
    void setDrawnByAnotherView(bool elsewhere);
    bool clipsToBounds() const { return m_clips; }
    void setClipsToBounds(bool clips);
    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool opaque) { m_opaque = opaque; }
    UIViewContentMode contentMode() const { return m_contentMode; }
    void setContentMode(UIViewContentMode mode);
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    bool isUserInteractionEnabled() const { return m_userInteraction; }
    void setUserInteractionEnabled(bool enabled) { m_userInteraction = enabled; }

    // Drawing and layout. setNeedsLayout runs layoutSubviews once the current
    // handler returns; layoutIfNeeded runs it now, for the whole subtree.
    void setNeedsDisplay();
    void setNeedsLayout();
    void layoutIfNeeded();
    virtual void drawRect(QPainter& painter, const CGRect& rect);
    virtual void layoutSubviews();
    virtual CGSize sizeThatFits(CGSize size) const;
    void sizeToFit();

    // Touches. A touch goes to the deepest view under it that takes touches
    // (hitTest); the default handlers pass it on to the superview.
    virtual UIView* hitTest(CGPoint point);
    virtual bool pointInside(CGPoint point) const;
    virtual void touchesBegan(const UITouchSet& touches);
    virtual void touchesMoved(const UITouchSet& touches);
    virtual void touchesEnded(const UITouchSet& touches);
    virtual void touchesCancelled(const UITouchSet& touches);
    // A turn of the mouse wheel over a point of the view (bounds
    // coordinates), in points; true when the view used it.
    virtual bool scrollWheel(CGPoint point, double dx, double dy);

    // Between the bounds coordinates of two views of one hierarchy; a null
    // view stands for the hierarchy's root (the window).
    CGPoint convertPointToView(CGPoint point, const UIView* view) const;
    CGPoint convertPointFromView(CGPoint point, const UIView* view) const;
    CGRect convertRectToView(const CGRect& rect, const UIView* view) const;
    CGRect convertRectFromView(const CGRect& rect, const UIView* view) const;

    // Animations: changes of frame, center, transform and alpha made inside
    // `animations` move smoothly over `duration` seconds. The new values are
    // the views' values at once; only the display follows over time. While
    // animations are disabled (as in tests) every change is immediate and
    // `completion` runs before animateWithDuration returns.
    static void animateWithDuration(double duration, const std::function<void()>& animations,
                                    std::function<void(bool)> completion = {});
    static void animateWithDuration(double duration, double delay, UIViewAnimationCurve curve,
                                    const std::function<void()>& animations,
                                    std::function<void(bool)> completion = {});
    static void beginAnimations();
    static void setAnimationDuration(double duration);
    static void setAnimationDelay(double delay);
    static void setAnimationCurve(UIViewAnimationCurve curve);
    static void setAnimationDidStop(std::function<void()> done);
    static void commitAnimations();
    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();

    // What is on screen now; differs from the model values while animating.
    CGRect presentationFrame() const { return m_presFrame.value_or(m_frame); }
    CGAffineTransform presentationTransform() const {
        return m_presTransform.value_or(m_transform);
    }
    double presentationAlpha() const { return m_presAlpha.value_or(m_alpha); }

    // Accessibility: what a screen reader reads of the view and what it can
    // do with it (UIAccessibility.h). The toolkit's views answer for
    // themselves; a screen sets what only it knows, such as the name of an
    // image-only button, and that wins over the view's own answer.
    UIAccessibilityRole accessibilityRole() const;
    void setAccessibilityRole(UIAccessibilityRole role);
    QString accessibilityLabel() const;
    void setAccessibilityLabel(const QString& label);
    QString accessibilityValue() const;
    void setAccessibilityValue(const QString& value);
    QString accessibilityHint() const;
    void setAccessibilityHint(const QString& hint);
    // Leaves the view and everything in it out of the accessible tree (it is
    // still drawn).
    bool accessibilityElementsHidden() const;
    void setAccessibilityElementsHidden(bool hidden);
    // The "Press" action: exactly what a tap does. The steps of an
    // adjustable view (a picker wheel). Each is false when the view has none.
    virtual bool accessibilityActivate();
    virtual bool accessibilityIncrement();
    virtual bool accessibilityDecrement();
    // The rectangle (bounds coordinates) a reader shows as the view's place
    // on the screen: the bounds, unless the view draws in only a part of
    // them (a slice of a pie).
    virtual CGRect accessibilityFrame() const { return bounds(); }
    // An item of which its owner has one chosen at a time (a slice of a
    // chart): whether it can be chosen, and is.
    virtual bool isAccessibilitySelectable() const { return false; }
    virtual bool isAccessibilitySelected() const { return false; }
    // The item inside the view that the keys work on while the view has the
    // focus (the lifted slice of a chart): a reader follows it as the
    // focused one. Null for a view that is worked as a whole.
    virtual UIView* accessibilityFocusedItem() const { return nullptr; }

    // The keyboard. A view that can take the focus is reached with Tab
    // (UIFocusSystem); a key goes to the focused view first and then up
    // through its superviews until one uses it (true).
    virtual bool canBecomeFocused() const;
    bool isFocused() const;
    virtual bool keyPressed(const QKeyEvent& event);
    // The rectangle (bounds coordinates) the focus ring goes around: the
    // bounds, unless what the keys work on lies elsewhere (a chart whose pie
    // reaches below its bounds and whose title fills their top).
    virtual CGRect focusRingRect() const { return bounds(); }
    // Counts every change of any view hierarchy (a view added, removed,
    // hidden, shown, renamed for accessibility), so that a cache of the
    // accessible tree knows when it is stale.
    static unsigned long hierarchyGeneration() { return s_hierarchyGeneration; }

    // The widget that draws this view.
    QWidget* widget() const;
    // The controller whose root view this is, if any.
    UIViewController* viewController() const { return m_viewController; }

protected:
    // The pixels of this view's widget that show a rectangle of its bounds,
    // for placing a real Qt widget (an editor) inside the view.
    QRect widgetRectForRect(const CGRect& rect) const;
    // Paints the background inside the bounds; views with a shaped
    // background override it.
    virtual void drawBackground(QPainter& painter, const CGRect& rect);
    virtual void didMoveToSuperview() {}
    // The view (or an ancestor) entered or left a window.
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(UIView*) {}
    virtual void willRemoveSubview(UIView*) {}
    // The bounds origin moved (scroll views).
    virtual void boundsOriginDidChange() {}
    // The frame's size changed.
    virtual void sizeDidChange() {}
    // What the view itself answers when no screen has set the text or role.
    virtual UIAccessibilityRole ownAccessibilityRole() const;
    virtual QString ownAccessibilityLabel() const;
    virtual QString ownAccessibilityValue() const;
    virtual QString ownAccessibilityHint() const;
    static void hierarchyChanged() { ++s_hierarchyGeneration; }

private:
    friend class UIAccessibility;
    friend class UIFocusSystem;
    friend class UIViewHost;
    friend class UIViewAnimation;
    friend class UIViewController;
    friend class UIWindow;

    enum AnimatedProperty { kFrame = 0, kTransform = 1, kAlpha = 2 };

    void paintHost(QPainter& painter);
    QTransform placement() const;
    QTransform boundsToSuperviewBounds() const;
    QTransform boundsToRoot(const UIView** root) const;
    QRectF computeExtent() const;
    void updateExtent(bool placeAllChildren);
    void childChanged(UIView* child);
    void childAdded(UIView* child);
    void placeWidget();
    void applyAutoresizing(CGSize oldSize);
    void updateOpacity();
    void insertAt(const std::shared_ptr<UIView>& view, std::size_t index);
    // Puts the widget of the subview at `index` into place among the others.
    void attachSubviewWidget(std::size_t index);
    void restack();
    void notifyWindowChanged();
    void presentationChanged(AnimatedProperty property);

    UIViewHost* m_host;
    UIView* m_superview = nullptr;
    std::vector<std::shared_ptr<UIView>> m_subviews;
    CGRect m_frame;
    CGPoint m_boundsOrigin;
    CGAffineTransform m_transform;
    double m_alpha = 1;
    std::optional<CGRect> m_presFrame;
    std::optional<CGAffineTransform> m_presTransform;
    std::optional<double> m_presAlpha;
    unsigned m_animationSerial[3] = {0, 0, 0};
    unsigned m_autoresizing = UIViewAutoresizingNone;
    UIColor m_background;
    bool m_hidden = false;
    bool m_drawnElsewhere = false;
    bool m_clips = false;
    bool m_opaque = false;
    bool m_userInteraction = true;
    bool m_autoresizesSubviews = true;
    bool m_needsLayout = true;
    bool m_layoutScheduled = false;
    bool m_placedOnce = false;
    int m_tag = 0;
    UIViewContentMode m_contentMode = UIViewContentMode::ScaleToFill;
    QRectF m_extent;
    QPointF m_widgetOrigin;
    UIViewController* m_viewController = nullptr;
    // What a screen set for accessibility; most views have nothing set.
    struct AccessibilitySettings;
    std::unique_ptr<AccessibilitySettings> m_accessibility;
    static unsigned long s_hierarchyGeneration;
};

}  // namespace tollmeter::ui
