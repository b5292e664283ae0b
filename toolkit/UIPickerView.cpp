/*
 * Shows columns of rows as turning drums and keeps one selected row for each. The wheels are
 * loaded from the data source on the first query or layout after a change. A drag moves a wheel
 * directly through moveWheel; its end, a tap, the mouse wheel, the keyboard and the select calls
 * all go through settle, which turns the wheel to a whole row and ends in finishSettle. Finishing
 * can call the delegate, which may reload the picker, so code that ends a settle checks the
 * component again before it touches m_wheels. Rows appear as views from the delegate or, lacking
 * one, as titles painted by drawWheel.
 */
#include "toolkit/UIPickerView.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "toolkit/UIAccessibility.h"
#include "toolkit/UIDrawing.h"
#include "toolkit/UIFocusSystem.h"
#include "toolkit/UIViewAnimation.h"

namespace tollmeter::ui {

namespace {
constexpr double kSide = 10;
constexpr double kTopBottom = 9;
constexpr double kGap = 3;
constexpr double kDefaultRowHeight = 44;
// In radians, just short of a quarter turn (about 1.571), where a row would be seen edge-on. Rows
// at or beyond it are left out.
constexpr double kLimitAngle = 1.48;
constexpr double kWheelNotch = 40;
constexpr double kTitleFontSize = 20;
constexpr double kSmallestTitleFontSize = 12;
constexpr double kTitleInset = 8;

// The pickers with a settle under way.
std::vector<std::weak_ptr<UIView>>& settlingPickers() {
    static std::vector<std::weak_ptr<UIView>> pickers;
    return pickers;
}
}  // namespace

// One wheel: draws its rows on the turning drum; touches go on to the picker.
// For the keyboard and screen readers it is one adjustable element: Up and
// Down (and "increment" and "decrement") turn it by a row, Page Up and Page
// Down by five, Left and Right move to the wheel beside it. A reader sees the
// rows as the picker's users count them (the picker's own operations, which
// a specialised picker answers), and the text of the selected row.
class PickerWheelView : public UIView, public UIAccessibilityAdjustable {
public:
    PickerWheelView(UIPickerView* picker, int component)
        : m_picker(picker), m_component(component) {
        // A row near the rim is centred close to the wheel's edge, so part of its height would
        // stick out without clipping.
        setClipsToBounds(true);
    }
    void drawRect(QPainter& painter, const CGRect& rect) override {
        m_picker->drawWheel(painter, m_component, rect);
    }

    int accessibilityRowCount() const override {
        return wheel() != nullptr ? m_picker->numberOfRowsInComponent(m_component) : 0;
    }
    int accessibilitySelectedRow() const override {
        return wheel() != nullptr ? m_picker->selectedRowInComponent(m_component) : -1;
    }
    void accessibilitySelectRow(int row) override {
        const int rows = accessibilityRowCount();
        if (rows <= 0) {
            return;
        }
        // The delegate called at the end of a turn may let go of the picker; this reference keeps
        // it alive until the call returns.
        const auto keep = m_picker->weak_from_this().lock();
        m_picker->chooseRow(std::clamp(row, 0, rows - 1), m_component, true);
    }
    QString accessibilityTextForRow(int row) const override {
        UIPickerViewDelegate* delegate = m_picker->delegate();
        if (wheel() == nullptr || delegate == nullptr) {
            return {};
        }
        // A row shown as a view is read from the texts of that view; the title serves when there
        // is no view or it has no text.
        if (UIView* shown = m_picker->viewForRow(row, m_component)) {
            const QString text = UIAccessibility::textsOf(shown).name;
            if (!text.isEmpty()) {
                return text;
            }
        }
        return delegate->titleForRow(m_picker, row, m_component).value_or(QString());
    }
    int accessibilityFirstValue() const override {
        return m_picker->m_delegate != nullptr
                   ? m_picker->m_delegate->accessibilityFirstValueForComponent(m_picker,
                                                                               m_component)
                   : 0;
    }
    // The text of one of the wheel's own rows.
    QString textOfWheelRow(int row) const {
        const UIPickerView::Wheel* w = wheel();
        if (w == nullptr || m_picker->m_delegate == nullptr) {
            return {};
        }
        // Looks straight into the wheel's own rows, so the row number here is always the one the
        // wheel itself counts.
        if (const auto shown = w->rowViews.find(row); shown != w->rowViews.end()) {
            const QString text = UIAccessibility::textsOf(shown->second.get()).name;
            if (!text.isEmpty()) {
                return text;
            }
        }
        return m_picker->m_delegate->titleForRow(m_picker, row, m_component).value_or(QString());
    }

    // An empty wheel has nothing to turn and takes no focus.
    bool canBecomeFocused() const override { return accessibilityRowCount() > 0; }
    bool accessibilityIncrement() override { return turnBy(1); }
    bool accessibilityDecrement() override { return turnBy(-1); }
    bool keyPressed(const QKeyEvent& event) override {
        if (event.modifiers() != Qt::NoModifier) {
            return false;
        }
        switch (event.key()) {
            case Qt::Key_Up:
                return accessibilityDecrement();
            case Qt::Key_Down:
                return accessibilityIncrement();
            case Qt::Key_PageUp:
                return turnBy(-5);
            case Qt::Key_PageDown:
                return turnBy(5);
            case Qt::Key_Left:
            case Qt::Key_Right: {
                const int next = m_component + (event.key() == Qt::Key_Left ? -1 : 1);
                // Beyond the first or last wheel there is no view, so the focus stays; the key
                // still counts as handled.
                if (UIView* beside = m_picker->wheelView(next)) {
                    UIFocusSystem::focus(beside);
                }
                return true;
            }
            default:
                return false;
        }
    }

protected:
    UIAccessibilityRole ownAccessibilityRole() const override {
        return UIAccessibilityRole::PickerWheel;
    }
    QString ownAccessibilityLabel() const override {
        return m_picker->m_delegate != nullptr
                   ? m_picker->m_delegate->accessibilityLabelForComponent(m_picker, m_component)
                   : QString();
    }
    QString ownAccessibilityValue() const override {
        return accessibilityTextForRow(accessibilitySelectedRow());
    }

private:
    const UIPickerView::Wheel* wheel() const {
        // Loading comes first because it can change the number of wheels. The pointer returned is
        // valid only until the wheels are loaded again.
        m_picker->ensureLoaded();
        if (m_component < 0 || m_component >= static_cast<int>(m_picker->m_wheels.size())) {
            return nullptr;
        }
        return &m_picker->m_wheels[static_cast<std::size_t>(m_component)];
    }

    // A step turns the wheel's own rows, so that a wheel whose rows come
    // round again goes on past its last row to its first.
    bool turnBy(int rows) {
        const UIPickerView::Wheel* w = wheel();
        if (w != nullptr && w->rows > 0) {
            const auto keep = m_picker->weak_from_this().lock();
            // Steps stop at the ends: with 12 rows and row 10 selected, Page Down goes to row 11.
            // Since selected is already the goal of a turn under way, quick key presses add up.
            m_picker->settle(m_component, std::clamp(w->selected + rows, 0, w->rows - 1), true,
                             true, w->selected);
        }
        return true;
    }

    UIPickerView* m_picker;
    int m_component;
};

// The glass bar over the selected rows.
class PickerGlassView : public UIView {
public:
    explicit PickerGlassView(UIPickerView* picker) : m_picker(picker) {
        // The glass covers the whole picker, so it has to let touches through to the wheels.
        setUserInteractionEnabled(false);
    }
    void drawRect(QPainter& painter, const CGRect& rect) override {
        if (!m_picker->m_showsSelection || m_picker->m_wheels.empty()) {
            return;
        }
        // Starting from the opposite edges lets the first wheel set both values, after which the
        // tallest row decides. At height 216 with rows of 44 the bar runs from 84 to 132, the same
        // band that drawWheel tints.
        double top = rect.maxY();
        double bottom = rect.y;
        for (std::size_t c = 0; c < m_picker->m_wheels.size(); ++c) {
            const double h = m_picker->rowHeight(static_cast<int>(c));
            top = std::min(top, rect.midY() - h / 2 - 2);
            bottom = std::max(bottom, rect.midY() + h / 2 + 2);
        }
        const QRectF bar(rect.x + kSide - 4, top, rect.width - 2 * (kSide - 4), bottom - top);
        const QPainterPath path = UIDrawing::roundedRect(bar, 3);
        // The tint itself lies under the rows (drawWheel); the glass adds its
        // sheen and rim over them.
        QPainterPath sheen = UIDrawing::roundedRect(
            QRectF(bar.left(), bar.top(), bar.width(), bar.height() / 2), 3, UIDrawing::kTop);
        painter.fillPath(sheen, QColor(255, 255, 255, 40));
        UIDrawing::strokePath(painter, path, QColor(82, 92, 124, 200), 1);
        painter.fillRect(QRectF(bar.left() + 1, bar.top() + 1, bar.width() - 2, 1),
                         QColor(255, 255, 255, 140));
    }

private:
    UIPickerView* m_picker;
};

UIPickerView::UIPickerView(const CGRect& frame) : UIView(frame) {
    // The glass joins the picker only in load, after the wheels, because it has to lie over them.
    m_glass = std::make_shared<PickerGlassView>(this);
}

UIPickerView::~UIPickerView() {
    // The callbacks of a settle reach the picker through a weak pointer that has expired by now,
    // so stopping reports nothing to the delegate.
    for (Wheel& wheel : m_wheels) {
        if (wheel.animation) {
            wheel.animation->stop();
        }
    }
}

void UIPickerView::setDataSource(UIPickerViewDataSource* dataSource) {
    m_dataSource = dataSource;
    // Nothing is asked of the data source yet; loading waits for the next layout or query, so
    // setting the data source and the delegate in a row loads once.
    m_needsLoad = true;
    setNeedsLayout();
}

void UIPickerView::setDelegate(UIPickerViewDelegate* delegate) {
    m_delegate = delegate;
    m_needsLoad = true;
    setNeedsLayout();
}

void UIPickerView::setShowsSelectionIndicator(bool shows) {
    m_showsSelection = shows;
    m_glass->setNeedsDisplay();
}

void UIPickerView::ensureLoaded() const {
    if (m_needsLoad) {
        // Const queries load too, so a caller can ask for rows right after setting the data
        // source.
        const_cast<UIPickerView*>(this)->load();
    }
}

double UIPickerView::rowHeight(int component) const {
    const double h = m_delegate != nullptr
                         ? const_cast<UIPickerViewDelegate*>(m_delegate)
                               ->rowHeightForComponent(const_cast<UIPickerView*>(this), component)
                         : 0;
    // Without a delegate, or with a height of zero or less, rows are 44 high. The result is
    // therefore above zero, and other code divides by it.
    return h > 0 ? h : kDefaultRowHeight;
}

void UIPickerView::load() {
    // Cleared before anything else: the data source and delegate may query the picker during the
    // load, and layoutSubviews at the end would otherwise start it again.
    m_needsLoad = false;
    // Running turns end while the old wheels still exist, so their reports name rows the delegate
    // knows.
    endSettles();
    const int count = m_dataSource != nullptr
                          ? std::max(0, m_dataSource->numberOfComponentsInPickerView(this))
                          : 0;
    // Only surplus wheels go. The others keep their view and their selected row, as far as that
    // row still exists.
    while (static_cast<int>(m_wheels.size()) > count) {
        if (m_wheels.back().view) {
            m_wheels.back().view->removeFromSuperview();
        }
        m_wheels.pop_back();
    }
    m_wheels.resize(static_cast<std::size_t>(count));
    for (int c = 0; c < count; ++c) {
        Wheel& wheel = m_wheels[static_cast<std::size_t>(c)];
        if (!wheel.view) {
            wheel.view = std::make_shared<PickerWheelView>(this, c);
            addSubview(wheel.view);
        }
        loadComponent(c);
    }
    addSubview(m_glass);
    layoutSubviews();
}

void UIPickerView::loadComponent(int component) {
    if (component < 0 || component >= static_cast<int>(m_wheels.size())) {
        return;
    }
    // Ending the turn can call the delegate, which may reload with fewer wheels. That is why the
    // range is checked again and the reference taken only afterwards.
    endSettle(component);
    if (component >= static_cast<int>(m_wheels.size())) {
        return;
    }
    Wheel& wheel = m_wheels[static_cast<std::size_t>(component)];
    wheel.rows = m_dataSource != nullptr
                     ? std::max(0, m_dataSource->numberOfRowsInComponent(this, component))
                     : 0;
    // If row 7 was selected and only 5 rows are left, row 4 becomes selected; an empty wheel has
    // 0. The delegate is not told of this change.
    wheel.selected = std::clamp(wheel.selected, 0, std::max(0, wheel.rows - 1));
    wheel.position = wheel.selected;
    for (auto& [row, view] : wheel.rowViews) {
        view->removeFromSuperview();
    }
    // Views of the old content are dropped, spare ones included, so the delegate is asked for new
    // ones.
    wheel.rowViews.clear();
    wheel.spareViews.clear();
    refreshRowViews(component);
    if (wheel.view) {
        wheel.view->setNeedsDisplay();
    }
}

void UIPickerView::layoutSubviews() {
    if (m_needsLoad) {
        // load ends by calling this method again with the flag cleared, so the layout itself is
        // done by then.
        load();
        return;
    }
    const CGRect b = bounds();
    // Wheels without a width of their own share what is left. At width 320 with three wheels, 294
    // is available; if one asks for 100, the other two get 97 each.
    const double available =
        b.width - 2 * kSide - kGap * std::max(0, static_cast<int>(m_wheels.size()) - 1);
    std::vector<double> widths;
    double given = 0;
    int open = 0;
    for (std::size_t c = 0; c < m_wheels.size(); ++c) {
        const double w =
            m_delegate != nullptr ? m_delegate->widthForComponent(this, static_cast<int>(c)) : 0;
        widths.push_back(w);
        if (w > 0) {
            given += w;
        } else {
            ++open;
        }
    }
    const double share = open > 0 ? std::max(0.0, available - given) / open : 0;
    double total = kGap * std::max(0, static_cast<int>(m_wheels.size()) - 1);
    for (double& w : widths) {
        if (w <= 0) {
            w = share;
        }
        total += w;
    }
    // A narrow group is centred: two wheels of 100 make 203 with the gap and start at 58.5 in a
    // width of 320. A group that is too wide starts at the side margin and runs over on the right.
    double x = b.x + std::max(kSide, (b.width - total) / 2);
    for (std::size_t c = 0; c < m_wheels.size(); ++c) {
        Wheel& wheel = m_wheels[c];
        wheel.rect = {x, b.y + kTopBottom, widths[c], std::max(0.0, b.height - 2 * kTopBottom)};
        wheel.view->setFrame(wheel.rect);
        // The places of the row views depend on the wheel's size, so they follow after its frame
        // is set.
        refreshRowViews(static_cast<int>(c));
        x += widths[c] + kGap;
    }
    m_glass->setFrame(b);
    bringSubviewToFront(m_glass.get());
}

int UIPickerView::numberOfComponents() const {
    ensureLoaded();
    return static_cast<int>(m_wheels.size());
}

int UIPickerView::numberOfRowsInComponent(int component) const {
    ensureLoaded();
    if (component < 0 || component >= static_cast<int>(m_wheels.size())) {
        return 0;
    }
    return m_wheels[static_cast<std::size_t>(component)].rows;
}

void UIPickerView::reloadAllComponents() {
    load();
}

void UIPickerView::reloadComponent(int component) {
    ensureLoaded();
    loadComponent(component);
}

int UIPickerView::selectedRowInComponent(int component) const {
    ensureLoaded();
    if (component < 0 || component >= static_cast<int>(m_wheels.size())) {
        // A component that does not exist gives -1, while an empty wheel gives 0. During a turn
        // the result is already the row the wheel is heading for.
        return -1;
    }
    return m_wheels[static_cast<std::size_t>(component)].selected;
}

void UIPickerView::selectRow(int row, int component, bool animated) {
    ensureLoaded();
    if (component < 0 || component >= static_cast<int>(m_wheels.size())) {
        return;
    }
    // The false means the delegate is not told, as it is the program that selects here.
    // Accessibility still hears of the change.
    settle(component, row, animated, false, m_wheels[static_cast<std::size_t>(component)].selected);
}

void UIPickerView::chooseRow(int row, int component, bool animated) {
    turnWheelToRow(row, component, animated);
}

void UIPickerView::turnWheelToRow(int row, int component, bool animated) {
    ensureLoaded();
    if (component < 0 || component >= static_cast<int>(m_wheels.size())) {
        return;
    }
    // Unlike selectRow, this reports the new row to the delegate, as a turn made by the user does.
    settle(component, row, animated, true, m_wheels[static_cast<std::size_t>(component)].selected);
}

UIView* UIPickerView::wheelView(int component) const {
    ensureLoaded();
    if (component < 0 || component >= static_cast<int>(m_wheels.size())) {
        return nullptr;
    }
    return m_wheels[static_cast<std::size_t>(component)].view.get();
}

UIView* UIPickerView::viewForRow(int row, int component) const {
    ensureLoaded();
    if (component < 0 || component >= static_cast<int>(m_wheels.size())) {
        return nullptr;
    }
    const Wheel& wheel = m_wheels[static_cast<std::size_t>(component)];
    // Only rows near the middle have an entry. Null also comes back for a row that is painted from
    // its title.
    auto it = wheel.rowViews.find(row);
    return it == wheel.rowViews.end() ? nullptr : it->second.get();
}

CGSize UIPickerView::rowSizeForComponent(int component) const {
    ensureLoaded();
    if (component < 0 || component >= static_cast<int>(m_wheels.size())) {
        return {};
    }
    return {m_wheels[static_cast<std::size_t>(component)].rect.width, rowHeight(component)};
}

void UIPickerView::moveWheel(int component, double position) {
    // The callers check the component first. A position counts rows and may lie between them: 2.5
    // is halfway from row 2 to row 3.
    Wheel& wheel = m_wheels[static_cast<std::size_t>(component)];
    wheel.position = position;
    refreshRowViews(component);
    if (wheel.view) {
        wheel.view->setNeedsDisplay();
    }
}

// Turns a wheel to a row. startRow is the row the user or caller started from, and a change is
// reported only when the wheel ends on another one.
void UIPickerView::settle(int component, int row, bool animated, bool notify, int startRow) {
    // A settle under way ends first, with its report; the new one starts
    // where the wheel came to rest.
    if (m_wheels[static_cast<std::size_t>(component)].animation) {
        // If the caller counted from the goal of the old turn, the start is read again after that
        // turn ends, because the delegate may have selected another row in its report. A different
        // start, such as that of a drag, is kept.
        const bool fromThere = startRow == m_wheels[static_cast<std::size_t>(component)].selected;
        endSettle(component);
        if (component >= static_cast<int>(m_wheels.size())) {
            return;
        }
        if (fromThere) {
            startRow = m_wheels[static_cast<std::size_t>(component)].selected;
        }
    }
    Wheel& wheel = m_wheels[static_cast<std::size_t>(component)];
    if (wheel.rows <= 0) {
        return;
    }
    row = std::clamp(row, 0, wheel.rows - 1);
    // Set before the animation starts, so queries and further steps already count from the goal.
    wheel.selected = row;
    std::weak_ptr<UIView> weak = weak_from_this();
    auto finish = [weak, component, row, notify, startRow] {
        if (auto self = weak.lock()) {
            static_cast<UIPickerView*>(self.get())->finishSettle(component, row, notify, startRow);
        }
    };
    const double from = wheel.position;
    // The wheel goes straight to the row when it is practically there already. The same happens
    // when no shared pointer owns the picker, since the animation's callbacks could then never
    // find it.
    if (!animated || !UIViewAnimation::enabled() || std::abs(from - row) < 1e-3 || weak.expired()) {
        finishSettle(component, row, notify, startRow);
        return;
    }
    // One row takes 0.2 seconds and three take 0.3; from nine rows on the time stays at 0.6.
    const double seconds = std::clamp(0.15 + 0.05 * std::abs(from - row), 0.2, 0.6);
    wheel.animation = UIViewAnimation::run(
        seconds, UIViewAnimationCurve::EaseOut, widget(),
        [weak, component, from, row](double t) {
            if (auto self = weak.lock()) {
                auto* picker = static_cast<UIPickerView*>(self.get());
                if (component < static_cast<int>(picker->m_wheels.size())) {
                    // Going from 2.4 to row 5, the wheel is at 3.7 when t is 0.5.
                    picker->moveWheel(component, from + (row - from) * t);
                }
            }
        },
        finish);
    if (wheel.animation) {
        auto& settling = settlingPickers();
        // Entries of destroyed pickers are cleared here, so the list does not keep growing. A
        // picker may be listed twice; ending its settles a second time does nothing.
        settling.erase(std::remove_if(settling.begin(), settling.end(),
                                      [](const std::weak_ptr<UIView>& p) { return p.expired(); }),
                       settling.end());
        settling.push_back(weak);
    }
}

void UIPickerView::endSettle(int component) {
    if (component < 0 || component >= static_cast<int>(m_wheels.size())) {
        return;
    }
    QVariantAnimation* animation = m_wheels[static_cast<std::size_t>(component)].animation;
    if (animation != nullptr && animation->state() != QAbstractAnimation::Stopped) {
        // Its end moves the wheel onto the row and reports it.
        const auto keep = weak_from_this().lock();
        // Jumping to the end finishes the animation within this call, so afterwards the wheel is
        // at rest and the report has been made. The reference above keeps the picker alive if the
        // delegate lets go of it.
        animation->setCurrentTime(animation->totalDuration());
    }
}

void UIPickerView::endSettles() {
    // The size is read anew on each round because a report may reload the picker with fewer
    // wheels.
    for (int c = 0; c < static_cast<int>(m_wheels.size()); ++c) {
        endSettle(c);
    }
}

void UIPickerView::finishSettling() {
    // The list is taken out first. A report can start another settle, which then goes into the
    // emptied list and does not disturb the one being walked.
    const std::vector<std::weak_ptr<UIView>> pickers = std::move(settlingPickers());
    settlingPickers().clear();
    for (const auto& weak : pickers) {
        if (const auto picker = weak.lock()) {
            static_cast<UIPickerView*>(picker.get())->endSettles();
        }
    }
}

void UIPickerView::finishSettle(int component, int row, bool notify, int startRow) {
    if (component >= static_cast<int>(m_wheels.size())) {
        return;
    }
    // Puts the wheel exactly on the whole row, whatever position the last step left.
    moveWheel(component, row);
    if (row != startRow) {
        auto* wheel =
            static_cast<PickerWheelView*>(m_wheels[static_cast<std::size_t>(component)].view.get());
        UIAccessibility::postValueChanged(wheel);
        // The two texts are worked out only if an accessibility client is active and the wheel is
        // in a window.
        if (UIAccessibility::isActive() && wheel->window() != nullptr) {
            // The text a reader speaks is the row's title: the old one goes,
            // the new one comes. A wheel moved back to its central block
            // (an endless wheel) shows the same title and tells nothing.
            const QString before = wheel->textOfWheelRow(startRow);
            const QString after = wheel->textOfWheelRow(row);
            if (before != after) {
                QAccessibleTextUpdateEvent text(UIAccessibility::objectFor(wheel), 0, before,
                                                after);
                QAccessible::updateAccessibility(&text);
            }
        }
    }
    // The delegate comes last because it may reload the picker; the wheel pointer from above is
    // not used after this call.
    if (notify && row != startRow && m_delegate != nullptr) {
        m_delegate->didSelectRow(this, row, component);
    }
}

void UIPickerView::refreshRowViews(int component) {
    Wheel& wheel = m_wheels[static_cast<std::size_t>(component)];
    if (!wheel.view || m_delegate == nullptr) {
        return;
    }
    const double h = rowHeight(component);
    const CGRect area = wheel.view->bounds();
    const double radius = std::max(1.0, area.height / 2);
    // The number of rows worth a look on either side. With a radius of 99 and rows of 44, 3.33 is
    // rounded up to 4 and one is added, so at position 10 rows 5 to 15 are checked.
    const int reach = static_cast<int>(std::ceil(radius * kLimitAngle / h)) + 1;
    const int first = std::max(0, static_cast<int>(std::floor(wheel.position)) - reach);
    const int last = std::min(wheel.rows - 1, static_cast<int>(std::ceil(wheel.position)) + reach);
    for (auto it = wheel.rowViews.begin(); it != wheel.rowViews.end();) {
        if (it->first < first || it->first > last) {
            it->second->removeFromSuperview();
            // A view that leaves this range is kept as a spare, which the delegate can fill again
            // for another row.
            wheel.spareViews.push_back(it->second);
            it = wheel.rowViews.erase(it);
        } else {
            ++it;
        }
    }
    for (int row = first; row <= last; ++row) {
        // The distance from the middle is laid along the drum's surface. With the numbers above,
        // row 13 lies at 1.33 and is seen, while row 14 at 1.78 is beyond the limit.
        const double angle = (row - wheel.position) * h / radius;
        auto it = wheel.rowViews.find(row);
        if (std::abs(angle) >= kLimitAngle) {
            if (it != wheel.rowViews.end()) {
                // The row is still in range, so its view is only hidden and is there again after a
                // small turn. No new view is asked for at such an angle.
                it->second->setHidden(true);
            }
            continue;
        }
        std::shared_ptr<UIView> view;
        if (it != wheel.rowViews.end()) {
            view = it->second;
        } else {
            std::shared_ptr<UIView> spare;
            if (!wheel.spareViews.empty()) {
                spare = wheel.spareViews.back();
                // The spare leaves the list whether or not the delegate uses it, so one view
                // cannot be offered for two rows.
                wheel.spareViews.pop_back();
            }
            view = m_delegate->viewForRow(this, row, component, spare);
            if (!view) {
                // A row without a view gets no entry, which is the sign for drawWheel to paint its
                // title.
                continue;
            }
            wheel.rowViews[row] = view;
            wheel.view->addSubview(view);
        }
        // The sine moves rows closer together towards the rim: with a radius of 99, row 11 at
        // position 10 is 42.6 from the middle, not 44. The view keeps its full height, unlike a
        // painted title.
        const double y = area.midY() + radius * std::sin(angle);
        view->setHidden(false);
        view->setFrame({0, y - h / 2, area.width, h});
    }
}

void UIPickerView::drawRect(QPainter& painter, const CGRect& rect) {
    QPainterPath frame;
    frame.addRect(QRectF(rect.x, rect.y, rect.width, rect.height));
    UIDrawing::fillGradient(painter, frame, QColor(78, 80, 94), QColor(28, 29, 37));
    for (const Wheel& wheel : m_wheels) {
        // The widening of 1.5 is half the gap of 3, so the dark slots of neighbouring wheels meet.
        const QRectF slot = QRectF(wheel.rect.x, wheel.rect.y, wheel.rect.width, wheel.rect.height)
                                .adjusted(-1.5, -1.5, 1.5, 1.5);
        painter.fillRect(slot, QColor(12, 12, 16));
    }
}

void UIPickerView::drawWheel(QPainter& painter, int component, const CGRect& rect) {
    const QRectF area(rect.x, rect.y, rect.width, rect.height);
    QLinearGradient drum(area.topLeft(), area.bottomLeft());
    drum.setColorAt(0, QColor(150, 150, 156));
    drum.setColorAt(0.3, QColor(248, 248, 248));
    drum.setColorAt(0.7, QColor(248, 248, 248));
    drum.setColorAt(1, QColor(150, 150, 156));
    painter.fillRect(area, drum);
    if (component >= static_cast<int>(m_wheels.size())) {
        return;
    }
    const Wheel& wheel = m_wheels[static_cast<std::size_t>(component)];
    const double h = rowHeight(component);
    if (m_showsSelection) {
        QLinearGradient tint(0, rect.midY() - h / 2, 0, rect.midY() + h / 2);
        tint.setColorAt(0, QColor(222, 228, 244));
        tint.setColorAt(0.5, QColor(200, 208, 232));
        tint.setColorAt(1, QColor(184, 194, 224));
        // Painted before the titles so that they stay clear on it; it reaches 2 beyond the row
        // above and below.
        painter.fillRect(QRectF(area.left(), rect.midY() - h / 2 - 2, area.width(), h + 4), tint);
    }
    const double radius = std::max(1.0, rect.height / 2);
    // The same range and angle as in refreshRowViews; both must agree, or rows painted as titles
    // and rows shown as views would appear and vanish at different places.
    const int reach = static_cast<int>(std::ceil(radius * kLimitAngle / h)) + 1;
    const int first = std::max(0, static_cast<int>(std::floor(wheel.position)) - reach);
    const int last = std::min(wheel.rows - 1, static_cast<int>(std::ceil(wheel.position)) + reach);
    const double titleWidth = rect.width - 2 * kTitleInset;
    for (int row = first; row <= last; ++row) {
        if (wheel.rowViews.count(row) != 0) {
            continue;
        }
        const double angle = (row - wheel.position) * h / radius;
        if (std::abs(angle) >= kLimitAngle) {
            continue;
        }
        const std::optional<QString> title =
            m_delegate != nullptr ? m_delegate->titleForRow(this, row, component) : std::nullopt;
        const QString text = title.value_or(QStringLiteral("?"));
        const UIFont fitted = titleFont(text, rect.width);
        painter.save();
        // The origin moves to the row's centre, so the squeeze that follows shrinks the title
        // towards its own middle. Saving and restoring keeps this from reaching the next row.
        painter.translate(0, rect.midY() + radius * std::sin(angle));
        painter.scale(1, std::max(0.05, std::cos(angle)));
        // The middle row is black and rows turn greyer towards the rim: at an angle of 1.33 the
        // cosine is about 0.24, giving a shade of 45 and a title squeezed to that height.
        const int shade = static_cast<int>(60 * (1 - std::cos(angle)));
        UIDrawing::drawText(painter, text, fitted,
                            QRectF(rect.x + kTitleInset, -h / 2, titleWidth, h), Qt::AlignCenter,
                            QColor(shade, shade, shade));
        painter.restore();
    }
    painter.fillRect(QRectF(area.left(), area.top(), 1, area.height()), QColor(0, 0, 0, 60));
    painter.fillRect(QRectF(area.right() - 1, area.top(), 1, area.height()), QColor(0, 0, 0, 60));
}

UIFont UIPickerView::titleFont(const QString& title, double wheelWidth) {
    // A title too long for its wheel shrinks before it is cut off.
    const double room = wheelWidth - 2 * kTitleInset;
    UIFont font = UIFont::boldSystemFontOfSize(kTitleFontSize);
    // The size falls by one point at a time from 20. At 12 it stops even if the title is still too
    // wide. A wheel 100 wide leaves 84 for the text.
    while (font.pointSize() > kSmallestTitleFontSize &&
           QFontMetricsF(font.qfont()).horizontalAdvance(title) > room) {
        font = font.fontWithSize(font.pointSize() - 1);
    }
    return font;
}

int UIPickerView::componentAt(CGPoint point) const {
    for (std::size_t c = 0; c < m_wheels.size(); ++c) {
        const CGRect r = m_wheels[c].rect;
        // The ranges of neighbours overlap in the gap, where the first match, the left wheel,
        // wins. The height of the point is not looked at.
        if (point.x >= r.x - kGap && point.x < r.maxX() + kGap) {
            return static_cast<int>(c);
        }
    }
    return -1;
}

void UIPickerView::touchesBegan(const UITouchSet& touches) {
    ensureLoaded();
    m_dragComponent = -1;
    if (touches.empty()) {
        return;
    }
    const CGPoint p = touches.front().locationInView(this);
    const int c = componentAt(p);
    if (c < 0) {
        return;
    }
    // A turning wheel is brought to rest before the drag takes its start values. The report this
    // makes may reload the picker, hence the second check.
    endSettle(c);
    if (c >= static_cast<int>(m_wheels.size())) {
        return;
    }
    Wheel& wheel = m_wheels[static_cast<std::size_t>(c)];
    m_dragComponent = c;
    m_dragStartRow = wheel.selected;
    m_dragStartY = p.y;
    m_dragStartPosition = wheel.position;
    m_dragMoved = false;
}

void UIPickerView::touchesMoved(const UITouchSet& touches) {
    if (m_dragComponent < 0 || touches.empty()) {
        return;
    }
    const double dy = touches.front().locationInView(this).y - m_dragStartY;
    // Up to 4 points still count as a tap. Once passed, the drag stays a drag even if the finger
    // comes back, and the wheel follows the whole distance.
    if (std::abs(dy) > 4) {
        m_dragMoved = true;
    }
    if (m_dragMoved) {
        const Wheel& wheel = m_wheels[static_cast<std::size_t>(m_dragComponent)];
        const double h = rowHeight(m_dragComponent);
        // Dragging down by one row height lowers the position by one. In a wheel of ten rows it
        // can go from -0.45 to 9.45, which still rounds to row 0 or row 9.
        moveWheel(m_dragComponent,
                  std::clamp(m_dragStartPosition - dy / h, -0.45, wheel.rows - 0.55));
    }
}

void UIPickerView::touchesEnded(const UITouchSet& touches) {
    if (m_dragComponent < 0) {
        return;
    }
    const int c = m_dragComponent;
    // The drag is closed before settle runs, because the report may call back into the picker.
    m_dragComponent = -1;
    const Wheel& wheel = m_wheels[static_cast<std::size_t>(c)];
    int target = static_cast<int>(std::lround(wheel.position));
    if (!m_dragMoved && !touches.empty()) {
        // A tap on a row above or below the bar turns that row to it.
        const double offset =
            (touches.front().locationInView(this).y - wheel.rect.midY()) / rowHeight(c);
        target = static_cast<int>(std::lround(wheel.position + offset));
    }
    // Measured against the row at the start of the touch, so dragging away and back to it reports
    // nothing.
    settle(c, target, true, true, m_dragStartRow);
}

void UIPickerView::touchesCancelled(const UITouchSet&) {
    if (m_dragComponent < 0) {
        return;
    }
    const int c = m_dragComponent;
    m_dragComponent = -1;
    // A cancelled drag also goes to the nearest row and reports it, since the wheel may stand
    // between two rows. It is not taken for a tap.
    settle(c, static_cast<int>(std::lround(m_wheels[static_cast<std::size_t>(c)].position)), true,
           true, m_dragStartRow);
}

bool UIPickerView::scrollWheel(CGPoint point, double, double dy) {
    ensureLoaded();
    const int c = componentAt(point);
    if (c < 0) {
        return false;
    }
    m_wheelTravel += dy;
    // Small movements add up: three of 15 make 45, which turns one row and leaves 5 for later. The
    // division cuts towards zero, so both directions behave alike.
    const int steps = static_cast<int>(m_wheelTravel / kWheelNotch);
    if (steps == 0) {
        // The event counts as handled even when it is too small for a step.
        return true;
    }
    m_wheelTravel -= steps * kWheelNotch;
    const Wheel& wheel = m_wheels[static_cast<std::size_t>(c)];
    // Counts from selected and not from the current position, so fast scrolling goes on from the
    // goal of the turn before.
    settle(c, wheel.selected + steps, true, true, wheel.selected);
    return true;
}

}  // namespace tollmeter::ui
