/*
 * Keeps a tree of views in logical units and mirrors it onto nested Qt widgets, one host per view.
 * Setters store the new value and, unless an animation is being recorded, drop the animated one
 * being shown; updateExtent, childChanged and placeWidget then carry new geometry through the
 * tree. Painting, hit testing and point conversion share the placement transform, so what is drawn
 * and what is touched agree. Layout waits for the event loop and runs from the top down. A
 * superview owns its subviews; the link back is a raw pointer that is cleared when a subview
 * leaves.
 */
#include "toolkit/UIView.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "toolkit/UIAccessibility.h"
#include "toolkit/UIFocusSystem.h"
#include "toolkit/UIScreen.h"
#include "toolkit/UITextField.h"
#include "toolkit/UIViewAnimation.h"
#include "toolkit/UIViewController.h"
#include "toolkit/UIViewHost.h"
#include "toolkit/UIWindow.h"

namespace tollmeter::ui {

namespace {

// One axis of the autoresizing rule: the change of the superview's length is
// shared among the flexible parts in proportion to their lengths.
void resizeAxis(double& position, double& length, double oldTotal, double newTotal,
                bool flexibleBefore, bool flexibleLength, bool flexibleAfter) {
    // Only the flexible parts share the change. If the superview grows from 100 to 140, with
    // position 20, length 60 and a flexible length and far margin, the sum is 60 + 20 = 80, so the
    // length gains 40 * 60 / 80 = 30 and becomes 90; the far margin gets the other 10.
    const double delta = newTotal - oldTotal;
    if (delta == 0 || (!flexibleBefore && !flexibleLength && !flexibleAfter)) {
        return;
    }
    const double before = position;
    const double after = oldTotal - position - length;
    double sum = 0;
    int parts = 0;
    if (flexibleBefore) {
        sum += before;
        ++parts;
    }
    if (flexibleLength) {
        sum += length;
        ++parts;
    }
    if (flexibleAfter) {
        sum += after;
        ++parts;
    }
    auto share = [&](bool flexible, double part) {
        if (!flexible) {
            return 0.0;
        }
        // When the flexible parts add up to nothing there is no proportion to go by, so they get
        // equal shares.
        return sum > 0 ? delta * part / sum : delta / parts;
    };
    const double growBefore = share(flexibleBefore, before);
    const double growLength = share(flexibleLength, length);
    position += growBefore;
    length = std::max(0.0, length + growLength);
}

}  // namespace

// Values set from outside, created by the first setter. An unset optional means that the view's
// own answer is used, while an empty string that was set counts as an answer.
struct UIView::AccessibilitySettings {
    std::optional<UIAccessibilityRole> role;
    std::optional<QString> label;
    std::optional<QString> value;
    std::optional<QString> hint;
    bool hidden = false;
};

unsigned long UIView::s_hierarchyGeneration = 0;

UIView::UIView() : UIView(CGRect{}) {}

UIView::UIView(const CGRect& frame) : m_host(new UIViewHost(this)), m_frame(frame) {
    m_extent = QRectF(0, 0, frame.width, frame.height);
    // The first view is made on a running QApplication: Qt's own factory
    // for widgets is in place by then, so the toolkit's goes before it.
    UIAccessibility::install();
    UIFocusSystem::install();
}

// The order matters. The children are let go before the host is deleted, since each child deletes
// its own host, and Qt would otherwise have deleted it already along with the parent widget.
UIView::~UIView() {
    hierarchyChanged();
    m_host->detachView();
    auto children = std::move(m_subviews);
    m_subviews.clear();
    for (auto& child : children) {
        child->m_superview = nullptr;
        if (child.use_count() > 1) {
            child->m_host->setParent(nullptr);  // someone else keeps it: save its widget
        }
    }
    children.clear();
    delete m_host;
}

QWidget* UIView::widget() const {
    return m_host;
}

// Geometry ------------------------------------------------------------------

void UIView::setFrame(const CGRect& frame) {
    // An equal frame still counts as a change while an animated one is shown, because setting it
    // has to replace what is shown.
    if (frame == m_frame && !m_presFrame) {
        return;
    }
    UIViewAnimation::willChange(this, kFrame);
    const CGSize oldSize = m_frame.size();
    m_frame = frame;
    if (!UIViewAnimation::isRecording()) {
        m_animationSerial[kFrame] = 0;
        m_presFrame.reset();
    }
    if (oldSize != frame.size()) {
        applyAutoresizing(oldSize);
        sizeDidChange();
        setNeedsLayout();
        m_host->update();
    }
    updateExtent(false);
}

void UIView::setBounds(const CGRect& bounds) {
    const CGPoint origin{bounds.x, bounds.y};
    if (origin != m_boundsOrigin) {
        m_boundsOrigin = origin;
        updateExtent(true);
        boundsOriginDidChange();
        m_host->update();
    }
    // The centre is kept: a frame {10, 10, 100, 50} has its centre at (60, 35), so bounds of 60 by
    // 30 give the frame {30, 20, 60, 30}.
    if (bounds.size() != m_frame.size()) {
        const CGPoint c = center();
        setFrame({c.x - bounds.width / 2, c.y - bounds.height / 2, bounds.width, bounds.height});
    }
}

void UIView::setCenter(CGPoint center) {
    setFrame({center.x - m_frame.width / 2, center.y - m_frame.height / 2, m_frame.width,
              m_frame.height});
}

// m_frame stays the untransformed rectangle; placement applies the transform about its centre.
void UIView::setTransform(const CGAffineTransform& transform) {
    if (transform == m_transform && !m_presTransform) {
        return;
    }
    UIViewAnimation::willChange(this, kTransform);
    m_transform = transform;
    if (!UIViewAnimation::isRecording()) {
        m_animationSerial[kTransform] = 0;
        m_presTransform.reset();
    }
    updateExtent(false);
    m_host->update();
}

// Runs after m_frame has its new size, which is why the old one is passed in. A child whose size
// changes does the same for its own children through setFrame.
void UIView::applyAutoresizing(CGSize oldSize) {
    if (!m_autoresizesSubviews) {
        return;
    }
    const CGSize newSize = m_frame.size();
    for (auto& child : m_subviews) {
        const unsigned mask = child->m_autoresizing;
        if (mask == UIViewAutoresizingNone) {
            continue;
        }
        CGRect f = child->m_frame;
        resizeAxis(f.x, f.width, oldSize.width, newSize.width,
                   (mask & UIViewAutoresizingFlexibleLeftMargin) != 0,
                   (mask & UIViewAutoresizingFlexibleWidth) != 0,
                   (mask & UIViewAutoresizingFlexibleRightMargin) != 0);
        resizeAxis(f.y, f.height, oldSize.height, newSize.height,
                   (mask & UIViewAutoresizingFlexibleTopMargin) != 0,
                   (mask & UIViewAutoresizingFlexibleHeight) != 0,
                   (mask & UIViewAutoresizingFlexibleBottomMargin) != 0);
        child->setFrame(f);
    }
}

// Hierarchy -----------------------------------------------------------------

void UIView::addSubview(const std::shared_ptr<UIView>& view) {
    insertAt(view, m_subviews.size());
}

void UIView::insertSubviewAtIndex(const std::shared_ptr<UIView>& view, int index) {
    insertAt(view, static_cast<std::size_t>(std::max(0, index)));
}

// Later subviews lie in front, so taking the sibling's own index puts the view just behind it. An
// unknown sibling puts the view in front of all.
void UIView::insertSubviewBelowSubview(const std::shared_ptr<UIView>& view, const UIView* sibling) {
    for (std::size_t i = 0; i < m_subviews.size(); ++i) {
        if (m_subviews[i].get() == sibling) {
            insertAt(view, i);
            return;
        }
    }
    addSubview(view);
}

void UIView::insertSubviewAboveSubview(const std::shared_ptr<UIView>& view, const UIView* sibling) {
    for (std::size_t i = 0; i < m_subviews.size(); ++i) {
        if (m_subviews[i].get() == sibling) {
            insertAt(view, i + 1);
            return;
        }
    }
    addSubview(view);
}

void UIView::insertAt(const std::shared_ptr<UIView>& view, std::size_t index) {
    // Nothing happens for a null view, for this view itself or for one of its ancestors, which
    // would close the tree into a loop.
    if (!view || view.get() == this || isDescendantOfView(view.get())) {
        return;
    }
    const std::shared_ptr<UIView> keep = view;
    hierarchyChanged();
    UIWindow* oldWindow = view->window();
    // Reordering within the same superview sends no window or superview notices. The index counts
    // positions before the removal: moving A to 2 in A, B, C takes it out, lowers the index to 1
    // and gives B, A, C.
    if (view->m_superview == this) {
        auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
        const auto at = static_cast<std::size_t>(it - m_subviews.begin());
        m_subviews.erase(it);
        if (index > at) {
            --index;
        }
        m_subviews.insert(
            m_subviews.begin() + static_cast<std::ptrdiff_t>(std::min(index, m_subviews.size())),
            view);
        restack();
        childChanged(view.get());
        return;
    }
    // The removal has sent the notices for leaving a window, so the view now counts as coming from
    // none, even if both superviews are in the same window.
    if (view->m_superview != nullptr) {
        view->removeFromSuperview();
        oldWindow = nullptr;
    }
    UIWindow* newWindow = window();
    UIViewController* controller = view->m_viewController;
    const bool appearing = controller != nullptr && controller->appearsWithWindow() &&
                           newWindow != nullptr && oldWindow == nullptr;
    if (appearing) {
        controller->viewWillAppear(false);
    }
    // Cut to the size only now, because viewWillAppear can have changed the subviews.
    index = std::min(index, m_subviews.size());
    m_subviews.insert(m_subviews.begin() + static_cast<std::ptrdiff_t>(index), view);
    view->m_superview = this;
    attachSubviewWidget(index);
    view->placeWidget();
    // Changing a widget's parent hides it in Qt, so it has to be shown again after attaching.
    view->m_host->setVisible(!view->m_hidden && !view->m_drawnElsewhere);
    childAdded(view.get());
    if (view->m_needsLayout) {
        view->setNeedsLayout();
    }
    view->didMoveToSuperview();
    didAddSubview(view.get());
    if (oldWindow != newWindow) {
        view->notifyWindowChanged();
    }
    if (appearing) {
        controller->viewDidAppear(false);
    }
}

void UIView::attachSubviewWidget(std::size_t index) {
    UIViewHost* host = m_subviews[index]->m_host;
    if (!m_host->isGrouped()) {
        if (m_subviews.size() > UIViewHost::kDirectChildren) {
            restack();
            return;
        }
        host->setParent(m_host);
        if (index + 1 < m_subviews.size()) {
            host->stackUnder(m_subviews[index + 1]->m_host);
        }
        UIFocusSystem::widgetChanged(m_host);
        return;
    }
    // Grouped widgets do not all share a parent, and Qt stacks only siblings, so the new one joins
    // the parent of the widget just above it.
    if (index + 1 < m_subviews.size()) {
        UIViewHost* above = m_subviews[index + 1]->m_host;
        host->setParent(above->parentWidget());
        host->stackUnder(above);
    } else {
        host->setParent(m_host->topParent());
    }
}

// Rebuilds the widget order from m_subviews. A host that is grouped already takes the first way
// even when few subviews are left.
void UIView::restack() {
    if (m_host->isGrouped() || m_subviews.size() > UIViewHost::kDirectChildren) {
        std::vector<UIViewHost*> hosts;
        hosts.reserve(m_subviews.size());
        for (auto& child : m_subviews) {
            hosts.push_back(child->m_host);
        }
        m_host->regroup(hosts);
        UIFocusSystem::widgetChanged(m_host);
        return;
    }
    for (auto& child : m_subviews) {
        child->m_host->raise();
    }
    UIFocusSystem::widgetChanged(m_host);
}

void UIView::removeFromSuperview() {
    UIView* parent = m_superview;
    if (parent == nullptr) {
        return;
    }
    hierarchyChanged();
    UIWindow* oldWindow = window();
    UIViewController* controller = m_viewController;
    const bool disappearing =
        controller != nullptr && controller->appearsWithWindow() && oldWindow != nullptr;
    if (disappearing) {
        controller->viewWillDisappear(false);
    }
    parent->willRemoveSubview(this);
    auto it = std::find_if(parent->m_subviews.begin(), parent->m_subviews.end(),
                           [this](const std::shared_ptr<UIView>& v) { return v.get() == this; });
    // The superview may hold the only reference; this one keeps the view alive through the notices
    // below.
    std::shared_ptr<UIView> keep;
    if (it != parent->m_subviews.end()) {
        keep = *it;
        parent->m_subviews.erase(it);
    }
    m_superview = nullptr;
    m_host->setParent(nullptr);
    parent->updateExtent(false);
    didMoveToSuperview();
    if (oldWindow != nullptr) {
        notifyWindowChanged();
    }
    if (disappearing) {
        controller->viewDidDisappear(false);
    }
    // `keep` may hold the last reference: nothing of this view is used below.
}

void UIView::bringSubviewToFront(const UIView* view) {
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(),
                           [view](const std::shared_ptr<UIView>& v) { return v.get() == view; });
    if (it == m_subviews.end()) {
        return;
    }
    auto keep = *it;
    hierarchyChanged();
    m_subviews.erase(it);
    m_subviews.push_back(keep);
    // raise works only among widgets with one parent, so a grouped widget first moves to the top
    // group.
    if (m_host->isGrouped()) {
        UIViewHost::moveInto(keep->m_host, m_host->topParent());
    }
    keep->m_host->raise();
    UIFocusSystem::widgetChanged(m_host);
}

void UIView::sendSubviewToBack(const UIView* view) {
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(),
                           [view](const std::shared_ptr<UIView>& v) { return v.get() == view; });
    if (it == m_subviews.end()) {
        return;
    }
    auto keep = *it;
    hierarchyChanged();
    m_subviews.erase(it);
    m_subviews.insert(m_subviews.begin(), keep);
    if (m_host->isGrouped()) {
        UIViewHost::moveInto(keep->m_host, m_host->bottomParent());
    }
    keep->m_host->lower();
    UIFocusSystem::widgetChanged(m_host);
}

bool UIView::isDescendantOfView(const UIView* view) const {
    for (const UIView* v = this; v != nullptr; v = v->m_superview) {
        if (v == view) {
            return true;
        }
    }
    return false;
}

UIView* UIView::viewWithTag(int tag) {
    if (m_tag == tag) {
        return this;
    }
    for (auto& child : m_subviews) {
        if (UIView* found = child->viewWithTag(tag)) {
            return found;
        }
    }
    return nullptr;
}

UIWindow* UIView::window() const {
    const UIView* root = this;
    while (root->m_superview != nullptr) {
        root = root->m_superview;
    }
    return dynamic_cast<UIWindow*>(const_cast<UIView*>(root));
}

void UIView::notifyWindowChanged() {
    didMoveToWindow();
    for (auto& child : subviews()) {
        child->notifyWindowChanged();
    }
}

// Appearance ----------------------------------------------------------------

void UIView::setBackgroundColor(const UIColor& color) {
    m_background = color;
    m_host->update();
}

void UIView::setAlpha(double alpha) {
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (alpha == m_alpha && !m_presAlpha) {
        return;
    }
    UIViewAnimation::willChange(this, kAlpha);
    if ((alpha < 0.01) != (m_alpha < 0.01)) {
        hierarchyChanged();  // a view that cannot be seen is left out of the tree
    }
    m_alpha = alpha;
    if (!UIViewAnimation::isRecording()) {
        m_animationSerial[kAlpha] = 0;
        m_presAlpha.reset();
    }
    updateOpacity();
}

void UIView::setHidden(bool hidden) {
    if (hidden == m_hidden) {
        return;
    }
    m_hidden = hidden;
    hierarchyChanged();
    // A widget without a parent would open as a window of its own if shown, so only the flag is
    // kept; insertAt applies it later.
    if (m_superview != nullptr) {
        m_host->setVisible(!hidden && !m_drawnElsewhere);
        m_superview->childChanged(this);
    }
}

// Hides only the widget: the view still counts for the extent and for hit testing, which look at
// m_hidden.
void UIView::setDrawnByAnotherView(bool elsewhere) {
    if (elsewhere == m_drawnElsewhere) {
        return;
    }
    m_drawnElsewhere = elsewhere;
    if (m_superview != nullptr) {
        m_host->setVisible(!m_hidden && !elsewhere);
    }
}

// Clipping works through the extent: a host limited to the bounds makes Qt cut the subviews'
// widgets off at its edges.
void UIView::setClipsToBounds(bool clips) {
    if (clips != m_clips) {
        m_clips = clips;
        updateExtent(true);
    }
}

void UIView::setContentMode(UIViewContentMode mode) {
    m_contentMode = mode;
    m_host->update();
}

void UIView::updateOpacity() {
    const double a = presentationAlpha();
    // Close to opaque the effect is taken off, which spares Qt the off-screen drawing an effect
    // needs. Otherwise an existing opacity effect is reused.
    if (a >= 0.999) {
        if (m_host->graphicsEffect() != nullptr) {
            m_host->setGraphicsEffect(nullptr);
        }
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_host->graphicsEffect());
    if (effect == nullptr) {
        effect = new QGraphicsOpacityEffect(m_host);
        m_host->setGraphicsEffect(effect);
    }
    effect->setOpacity(a);
}

// Drawing and layout --------------------------------------------------------

void UIView::setNeedsDisplay() {
    m_host->update();
}

// Several requests before the next turn of the event loop end in one layout. The host is the
// timer's context, so the call is dropped if the view is destroyed first.
void UIView::setNeedsLayout() {
    m_needsLayout = true;
    if (m_layoutScheduled) {
        return;
    }
    m_layoutScheduled = true;
    QTimer::singleShot(0, m_host, [this] {
        m_layoutScheduled = false;
        layoutIfNeeded();
    });
}

// Goes into the subviews even when this view itself needs nothing. The flag is cleared before
// layoutSubviews so that a request made inside it is not lost.
void UIView::layoutIfNeeded() {
    if (m_needsLayout) {
        m_needsLayout = false;
        layoutSubviews();
        if (m_viewController != nullptr) {
            m_viewController->viewDidLayoutSubviews();
        }
    }
    for (auto& child : subviews()) {
        child->layoutIfNeeded();
    }
}

void UIView::drawRect(QPainter&, const CGRect&) {}

void UIView::drawBackground(QPainter& painter, const CGRect& rect) {
    if (!m_background.isClear()) {
        painter.fillRect(QRectF(rect.x, rect.y, rect.width, rect.height), m_background.brush());
    }
}

void UIView::layoutSubviews() {}

CGSize UIView::sizeThatFits(CGSize) const {
    return m_frame.size();
}

void UIView::sizeToFit() {
    const CGSize size = sizeThatFits(m_frame.size());
    setFrame({m_frame.x, m_frame.y, size.width, size.height});
}

// Sets the painter up so that drawing code works in bounds coordinates. Read from the last step
// back, a point loses the bounds origin, goes through placement into the superview, is measured
// from the host's corner and is scaled to pixels.
void UIView::paintHost(QPainter& painter) {
    const double s = UIScreen::scale();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    painter.scale(s, s);
    painter.translate(-m_widgetOrigin);
    if (m_superview != nullptr) {
        painter.setTransform(placement(), true);
    }
    painter.translate(-m_boundsOrigin.x, -m_boundsOrigin.y);
    const CGRect shown = presentationFrame();
    const CGRect rect{m_boundsOrigin.x, m_boundsOrigin.y, shown.width, shown.height};
    // The host also covers subviews that stick out, so the view's own drawing is limited to its
    // bounds.
    painter.setClipRect(QRectF(rect.x, rect.y, rect.width, rect.height), Qt::IntersectClip);
    drawBackground(painter, rect);
    drawRect(painter, rect);
}

// Placement of the widgets --------------------------------------------------

QTransform UIView::placement() const {
    // Maps a point measured from this view's top left corner to one measured from the superview's.
    // Shown values are used, so it follows a running animation.
    const CGRect f = presentationFrame();
    double ox = f.x;
    double oy = f.y;
    if (m_superview != nullptr) {
        ox -= m_superview->m_boundsOrigin.x;
        oy -= m_superview->m_boundsOrigin.y;
    }
    const CGAffineTransform t = presentationTransform();
    if (t.isIdentity()) {
        return QTransform::fromTranslate(ox, oy);
    }
    const double cx = f.width / 2;
    const double cy = f.height / 2;
    // The leftmost factor acts first: centre to zero, transform, back into place. For a frame {10,
    // 0, 40, 20} scaled by 2, the corner (0, 0) goes to (-20, -10), then (-40, -20) and, with (30,
    // 10) added, to (-10, -10).
    return QTransform::fromTranslate(-cx, -cy) * t.toQTransform() *
           QTransform::fromTranslate(cx + ox, cy + oy);
}

// placement works from corner to corner; this takes off the view's bounds origin before it and
// adds the superview's after it.
QTransform UIView::boundsToSuperviewBounds() const {
    QTransform m = QTransform::fromTranslate(-m_boundsOrigin.x, -m_boundsOrigin.y) * placement();
    if (m_superview != nullptr) {
        m = m *
            QTransform::fromTranslate(m_superview->m_boundsOrigin.x, m_superview->m_boundsOrigin.y);
    }
    return m;
}

// Reports the topmost view through root, so that callers can tell whether two views are in the
// same tree. For the topmost view itself the transform is the identity.
QTransform UIView::boundsToRoot(const UIView** root) const {
    QTransform m;
    const UIView* v = this;
    while (v->m_superview != nullptr) {
        m = m * v->boundsToSuperviewBounds();
        v = v->m_superview;
    }
    *root = v;
    return m;
}

// The area the host has to cover, since Qt cuts child widgets off at their parent's edge. A view
// 100 wide with a subview starting at -10 has an extent from -10 to 100. The subviews' stored
// extents are used, so those have to be current.
QRectF UIView::computeExtent() const {
    const CGRect f = presentationFrame();
    QRectF extent(0, 0, f.width, f.height);
    if (m_clips) {
        return extent;
    }
    for (const auto& child : m_subviews) {
        if (!child->m_hidden) {
            extent = extent.united(child->placement().mapRect(child->m_extent));
        }
    }
    return extent;
}

// Subview widgets are placed relative to the extent's corner, so all of them move when it changes.
// The superview is told in any case, because this view's frame or transform may have changed while
// its extent did not.
void UIView::updateExtent(bool placeAllChildren) {
    const QRectF extent = computeExtent();
    const bool changed = extent != m_extent;
    m_extent = extent;
    if (changed || placeAllChildren) {
        for (auto& child : m_subviews) {
            child->placeWidget();
        }
    }
    if (m_superview != nullptr) {
        m_superview->childChanged(this);
    }
}

// The way up the tree ends here when the extent stays the same.
void UIView::childChanged(UIView* child) {
    if (computeExtent() != m_extent) {
        updateExtent(true);
    } else {
        child->placeWidget();
    }
}

void UIView::childAdded(UIView* child) {
    // A new child can only widen the extent: no need to go over the others
    // again (a chart adds thousands of children one by one).
    QRectF extent = m_extent;
    if (!m_clips && !child->m_hidden) {
        extent = extent.united(child->placement().mapRect(child->m_extent));
    }
    if (extent != m_extent) {
        updateExtent(true);
    } else {
        child->placeWidget();
    }
}

void UIView::placeWidget() {
    if (m_superview == nullptr) {
        return;
    }
    const double s = UIScreen::scale();
    constexpr double kSlack = 1e-6;
    QRectF r = placement().mapRect(m_extent);
    r.translate(-m_superview->m_extent.topLeft());
    // Rounds outwards so that no part is cut off: at a scale of 1.5 a span from 3 to 9 is 4.5 to
    // 13.5 and becomes 4 to 14. The slack keeps an error such as 30.0000000001 from adding a
    // pixel.
    const int left = static_cast<int>(std::floor(r.left() * s + kSlack));
    const int top = static_cast<int>(std::floor(r.top() * s + kSlack));
    const int right = static_cast<int>(std::ceil(r.right() * s - kSlack));
    const int bottom = static_cast<int>(std::ceil(r.bottom() * s - kSlack));
    const QRect geometry(left, top, std::max(0, right - left), std::max(0, bottom - top));
    // The corner after rounding, in units; paintHost subtracts it, so the content keeps its exact
    // position inside the rounded widget.
    const QPointF origin = QPointF(left / s, top / s) + m_superview->m_extent.topLeft();
    if (m_host->geometry() != geometry) {
        m_host->setGeometry(geometry);
    }
    if (origin != m_widgetOrigin || !m_placedOnce) {
        m_widgetOrigin = origin;
        m_placedOnce = true;
        m_host->update();
        UIFocusSystem::widgetChanged(m_host);
    }
}

// Goes from bounds coordinates to pixels of this view's host, for Qt widgets put inside it. Each
// value is rounded to the nearest: with no offset, x 7 at a scale of 1.5 is 10.5 and becomes 11.
QRect UIView::widgetRectForRect(const CGRect& rect) const {
    const double s = UIScreen::scale();
    const double x = (rect.x - m_boundsOrigin.x - m_extent.left()) * s;
    const double y = (rect.y - m_boundsOrigin.y - m_extent.top()) * s;
    return QRect(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)),
                 static_cast<int>(std::lround(rect.width * s)),
                 static_cast<int>(std::lround(rect.height * s)));
}

// Alpha leaves the geometry alone, so updating the opacity effect is enough.
void UIView::presentationChanged(AnimatedProperty property) {
    if (property == kAlpha) {
        updateOpacity();
        return;
    }
    updateExtent(false);
    m_host->update();
}

// Touches -------------------------------------------------------------------

UIView* UIView::hitTest(CGPoint point) {
    if (m_hidden || !m_userInteraction || presentationAlpha() < 0.01) {
        return nullptr;
    }
    // Tested before the subviews, so a subview is not hit where it sticks out of this view, even
    // if it is drawn there.
    if (!pointInside(point)) {
        return nullptr;
    }
    // Goes from front to back, so that the topmost of overlapping subviews wins. The inverse
    // transform brings the point into the subview's bounds.
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it) {
        UIView* child = it->get();
        const QPointF p =
            child->boundsToSuperviewBounds().inverted().map(QPointF(point.x, point.y));
        if (UIView* hit = child->hitTest({p.x(), p.y()})) {
            return hit;
        }
    }
    return this;
}

bool UIView::pointInside(CGPoint point) const {
    return bounds().contains(point);
}

// By default a touch goes up the tree until a view overrides this without passing it on. The set
// is handed on as it is, since touches hold root coordinates.
void UIView::touchesBegan(const UITouchSet& touches) {
    if (m_superview != nullptr) {
        m_superview->touchesBegan(touches);
    }
}

void UIView::touchesMoved(const UITouchSet& touches) {
    if (m_superview != nullptr) {
        m_superview->touchesMoved(touches);
    }
}

void UIView::touchesEnded(const UITouchSet& touches) {
    if (m_superview != nullptr) {
        m_superview->touchesEnded(touches);
    }
}

void UIView::touchesCancelled(const UITouchSet& touches) {
    if (m_superview != nullptr) {
        m_superview->touchesCancelled(touches);
    }
}

bool UIView::scrollWheel(CGPoint, double, double) {
    return false;
}

// Accessibility and the keyboard ---------------------------------------------

UIAccessibilityRole UIView::accessibilityRole() const {
    return m_accessibility && m_accessibility->role ? *m_accessibility->role
                                                    : ownAccessibilityRole();
}

void UIView::setAccessibilityRole(UIAccessibilityRole role) {
    if (!m_accessibility) {
        m_accessibility = std::make_unique<AccessibilitySettings>();
    }
    m_accessibility->role = role;
    hierarchyChanged();
}

QString UIView::accessibilityLabel() const {
    return m_accessibility && m_accessibility->label ? *m_accessibility->label
                                                     : ownAccessibilityLabel();
}

void UIView::setAccessibilityLabel(const QString& label) {
    if (!m_accessibility) {
        m_accessibility = std::make_unique<AccessibilitySettings>();
    }
    if (m_accessibility->label == label) {
        return;
    }
    // Compared before the new label is stored. Going from no text to Pay changes the hierarchy;
    // going from Pay to Total only posts the text change.
    if (accessibilityLabel().isEmpty() != label.isEmpty()) {
        hierarchyChanged();
    }
    m_accessibility->label = label;
    UIAccessibility::postTextChanged(this);
}

QString UIView::accessibilityValue() const {
    return m_accessibility && m_accessibility->value ? *m_accessibility->value
                                                     : ownAccessibilityValue();
}

void UIView::setAccessibilityValue(const QString& value) {
    if (!m_accessibility) {
        m_accessibility = std::make_unique<AccessibilitySettings>();
    }
    if (m_accessibility->value == value) {
        return;
    }
    m_accessibility->value = value;
    UIAccessibility::postTextChanged(this);
}

QString UIView::accessibilityHint() const {
    return m_accessibility && m_accessibility->hint ? *m_accessibility->hint
                                                    : ownAccessibilityHint();
}

void UIView::setAccessibilityHint(const QString& hint) {
    if (!m_accessibility) {
        m_accessibility = std::make_unique<AccessibilitySettings>();
    }
    m_accessibility->hint = hint;
    UIAccessibility::postTextChanged(this);
}

bool UIView::accessibilityElementsHidden() const {
    return m_accessibility && m_accessibility->hidden;
}

void UIView::setAccessibilityElementsHidden(bool hidden) {
    if (!m_accessibility) {
        m_accessibility = std::make_unique<AccessibilitySettings>();
    }
    m_accessibility->hidden = hidden;
    hierarchyChanged();
}

UIAccessibilityRole UIView::ownAccessibilityRole() const {
    return UIAccessibilityRole::None;
}

QString UIView::ownAccessibilityLabel() const {
    return {};
}

QString UIView::ownAccessibilityValue() const {
    return {};
}

QString UIView::ownAccessibilityHint() const {
    return {};
}

bool UIView::accessibilityActivate() {
    return false;
}

bool UIView::accessibilityIncrement() {
    return false;
}

bool UIView::accessibilityDecrement() {
    return false;
}

// True means that no field in this view or below it is in the way; false comes only from a field
// whose delegate refuses to end.
bool UIView::endEditing() {
    UITextField* field = UITextField::currentFirstResponder();
    if (field == nullptr || (field != this && !field->isDescendantOfView(this))) {
        return true;
    }
    return field->resignFirstResponder();
}

bool UIView::canBecomeFocused() const {
    return false;
}

bool UIView::isFocused() const {
    return UIFocusSystem::focusedView() == this;
}

bool UIView::keyPressed(const QKeyEvent&) {
    return false;
}

// Goes by way of the common root. A null view gives root coordinates, and a view in another tree
// gives the point back unconverted.
CGPoint UIView::convertPointToView(CGPoint point, const UIView* view) const {
    const UIView* root = nullptr;
    const QPointF inRoot = boundsToRoot(&root).map(QPointF(point.x, point.y));
    if (view == nullptr) {
        return {inRoot.x(), inRoot.y()};
    }
    const UIView* otherRoot = nullptr;
    const QTransform other = view->boundsToRoot(&otherRoot);
    if (otherRoot != root) {
        return point;
    }
    const QPointF p = other.inverted().map(inRoot);
    return {p.x(), p.y()};
}

// The reverse of convertPointToView; with a null view the point is taken as root coordinates.
CGPoint UIView::convertPointFromView(CGPoint point, const UIView* view) const {
    const UIView* root = nullptr;
    const QTransform own = boundsToRoot(&root);
    QPointF inRoot(point.x, point.y);
    if (view != nullptr) {
        const UIView* otherRoot = nullptr;
        const QTransform other = view->boundsToRoot(&otherRoot);
        if (otherRoot != root) {
            return point;
        }
        inRoot = other.map(inRoot);
    }
    const QPointF p = own.inverted().map(inRoot);
    return {p.x(), p.y()};
}

// Converts two opposite corners and sorts them, so a half turn, which swaps them, still gives a
// positive width and height. The result is the converted rectangle for moves, scales and quarter
// turns.
CGRect UIView::convertRectToView(const CGRect& rect, const UIView* view) const {
    const CGPoint a = convertPointToView(rect.origin(), view);
    const CGPoint b = convertPointToView({rect.maxX(), rect.maxY()}, view);
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

CGRect UIView::convertRectFromView(const CGRect& rect, const UIView* view) const {
    const CGPoint a = convertPointFromView(rect.origin(), view);
    const CGPoint b = convertPointFromView({rect.maxX(), rect.maxY()}, view);
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

// Animations ----------------------------------------------------------------

void UIView::animateWithDuration(double duration, const std::function<void()>& animations,
                                 std::function<void(bool)> completion) {
    animateWithDuration(duration, 0, UIViewAnimationCurve::EaseInOut, animations,
                        std::move(completion));
}

// The settings belong to the recording that begin opens, so they come after it. The block runs at
// once, and the setters it calls find a recording and leave shown values in place until commit
// closes it.
void UIView::animateWithDuration(double duration, double delay, UIViewAnimationCurve curve,
                                 const std::function<void()>& animations,
                                 std::function<void(bool)> completion) {
    UIViewAnimation::begin();
    UIViewAnimation::setDuration(duration);
    UIViewAnimation::setDelay(delay);
    UIViewAnimation::setCurve(curve);
    UIViewAnimation::setCompletion(std::move(completion));
    if (animations) {
        animations();
    }
    UIViewAnimation::commit();
}

// The open form of animateWithDuration: settings and changes go between this and commitAnimations,
// which has to follow.
void UIView::beginAnimations() {
    UIViewAnimation::begin();
}
void UIView::setAnimationDuration(double duration) {
    UIViewAnimation::setDuration(duration);
}
void UIView::setAnimationDelay(double delay) {
    UIViewAnimation::setDelay(delay);
}
void UIView::setAnimationCurve(UIViewAnimationCurve curve) {
    UIViewAnimation::setCurve(curve);
}
// Wraps the callback to fit a completion that takes a flag; the flag is ignored and an empty
// callback is skipped.
void UIView::setAnimationDidStop(std::function<void()> done) {
    UIViewAnimation::setCompletion([done = std::move(done)](bool) {
        if (done) {
            done();
        }
    });
}
void UIView::commitAnimations() {
    UIViewAnimation::commit();
}
void UIView::setAnimationsEnabled(bool enabled) {
    UIViewAnimation::setEnabled(enabled);
}
bool UIView::areAnimationsEnabled() {
    return UIViewAnimation::enabled();
}

}  // namespace tollmeter::ui
