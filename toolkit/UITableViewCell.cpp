/*
 * Implements a table row whose look follows two pieces of state: the highlight, kept as a level
 * from 0 to 1, and the editing mode with its delete question. Selecting or highlighting a row sets
 * the level, which the painting code blends over the background and the labels follow as on or
 * off. In editing mode a round control at the left leads to the Delete button, and a press on that
 * hands the commit to the table. Changes of content or mode request a layout, where the content
 * view gets what the indent and the right-hand side leave over.
 */
#include "toolkit/UITableViewCell.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

#include "toolkit/LocalizedString.h"
#include "toolkit/NSString.h"
#include "toolkit/UIAccessibility.h"
#include "toolkit/UIButton.h"
#include "toolkit/UIControl.h"
#include "toolkit/UIDrawing.h"
#include "toolkit/UIFocusSystem.h"
#include "toolkit/UITableView.h"
#include "toolkit/UIViewAnimation.h"

namespace tollmeter::ui {

namespace {

constexpr double kPadding = 10;
constexpr double kEditingIndent = 32;
// The built-in labels start with this limit: a 17 point text may shrink to 13.6 points before it
// is cut off.
constexpr double kMinimumScaleFactor = 0.8;
// The lower limit while the Delete button takes up room: 17 points may then go down to 10.2.
constexpr double kBesideDeleteScale = 0.6;
constexpr double kDeleteWidth = 64;
constexpr double kDeleteInset = 10;
const QColor kBorder(171, 171, 171);
const QColor kSeparator(224, 224, 224);
const QColor kSelectionTop(5, 140, 245);
const QColor kSelectionBottom(1, 94, 230);
const QColor kGraySelectionTop(188, 188, 188);
const QColor kGraySelectionBottom(146, 146, 146);
const QColor kChevron(128, 128, 128);
const QColor kCheck(50, 79, 133);

// The round red minus or green plus at the left of a row in editing mode.
class EditingControl : public UIControl {
public:
    EditingControl(UITableViewCell* cell, bool insert) : m_cell(cell), m_insert(insert) {}

    void setRotated(bool rotated) {
        m_rotated = rotated;
        setNeedsDisplay();
    }

    void drawRect(QPainter& painter, const CGRect& rect) override {
        const double d = 21;
        // Centres the disc in the control: at 36 by 44 it starts at 7.5, 11.5. The control is
        // wider than the disc so that the area to touch is larger than what is seen.
        const QRectF circle(rect.x + (rect.width - d) / 2, rect.y + (rect.height - d) / 2, d, d);
        QPainterPath disc;
        disc.addEllipse(circle);
        if (m_insert) {
            UIDrawing::fillGloss(painter, disc, QColor(120, 210, 110), QColor(64, 176, 50),
                                 QColor(44, 156, 32), QColor(58, 170, 44));
        } else {
            UIDrawing::fillGloss(painter, disc, QColor(246, 110, 110), QColor(222, 46, 46),
                                 QColor(200, 20, 20), QColor(214, 34, 34));
        }
        UIDrawing::strokePath(painter, disc, QColor(255, 255, 255), 2);
        painter.save();
        // With the origin at the disc's centre, the bars below are given around 0, 0 and a quarter
        // turn spins them in place, so the minus of a row that asks for confirmation stands
        // upright.
        painter.translate(circle.center());
        if (m_rotated) {
            painter.rotate(90);
        }
        const QRectF dash(-5.5, -1.5, 11, 3);
        painter.fillRect(dash, QColor(255, 255, 255));
        if (m_insert) {
            painter.fillRect(QRectF(-1.5, -5.5, 3, 11), QColor(255, 255, 255));
        }
        painter.restore();
    }

    void touchesEnded(const UITouchSet& touches) override {
        // Read before the base class handles the end of the touch, so that whatever it does to the
        // tracking state cannot change the test below.
        const bool tracking = isTracking();
        UIControl::touchesEnded(touches);
        if (tracking && !touches.empty() &&
            bounds().insetBy(-10, -10).contains(touches.front().locationInView(this))) {
            m_cell->editingControlTapped();
        }
    }

    // Return, Space and "Press" tap it; the Delete button it shows takes the
    // keyboard, so that the next Return confirms.
    bool accessibilityActivate() override {
        if (!isEnabled()) {
            return false;
        }
        // Holds the control while the tap runs, because the cell drops its own reference when its
        // editing mode is set again, and an insert may lead the table to do that.
        const auto keep = weak_from_this().lock();
        m_cell->editingControlTapped();
        // Does nothing when no Delete button is shown, as after an insert or when this tap has
        // just taken the question back.
        m_cell->focusDeleteConfirmation();
        return true;
    }

protected:
    UIAccessibilityRole ownAccessibilityRole() const override {
        return UIAccessibilityRole::Button;
    }
    // "Delete" and what it deletes: the row's own name.
    QString ownAccessibilityLabel() const override {
        if (m_insert) {
            return tr_("Insert");
        }
        // The row's label is asked for at each call and not stored, so the name stays right when
        // the row's texts change. A row named "Garage" gives "Delete Garage" in English; a row
        // without a name gives the bare verb.
        const QString row = m_cell->accessibilityLabel();
        return row.isEmpty() ? tr_("Delete") : NSString::stringWithFormat(tr_("Delete %@"), {row});
    }

private:
    // A plain pointer back to the owner: the cell holds this control by shared pointer, and a
    // shared pointer in return would keep both alive for good.
    UITableViewCell* m_cell;
    bool m_insert;
    bool m_rotated = false;
};

// The red Delete button that confirms a delete.
class DeleteButton : public UIButton {
public:
    DeleteButton() : UIButton(UIButtonType::Custom) {
        setTitle(tr_("Delete"));
        titleLabel()->setShadowColor(QColor(0, 0, 0, 110));
        titleLabel()->setShadowOffset({0, -1});
    }

    void drawRect(QPainter& painter, const CGRect& rect) override {
        // The half-unit inset puts the 1 wide outline wholly inside the button, where otherwise
        // its outer half would fall beyond the edge.
        const QPainterPath path = UIDrawing::roundedRect(
            QRectF(rect.x, rect.y, rect.width, rect.height).adjusted(0.5, 0.5, -0.5, -0.5), 6);
        UIDrawing::fillGloss(painter, path, QColor(240, 120, 120), QColor(214, 52, 52),
                             QColor(190, 20, 20), QColor(204, 34, 34));
        UIDrawing::strokePath(painter, path, QColor(120, 10, 10), 1);
        if (isHighlighted()) {
            painter.fillPath(path, QColor(0, 0, 0, 60));
        }
        // The base class draws after the red ground, as anything it painted earlier would be
        // covered by the fill.
        UIButton::drawRect(painter, rect);
    }
};

// Walks depth first, a parent before its children. The starting view itself is not visited.
template <typename Visit>
void forEachDescendant(UIView* view, const Visit& visit) {
    for (const auto& child : view->subviews()) {
        visit(child.get());
        forEachDescendant(child.get(), visit);
    }
}

}  // namespace

// Builds all three built-in views whatever the style, so the rest of the class can use the detail
// label without a null check. In the Default style that label is simply left out of the content
// view.
UITableViewCell::UITableViewCell(UITableViewCellStyle style, QString reuseIdentifier)
    : UIView(CGRect{0, 0, 320, 44}),
      m_style(style),
      m_reuseIdentifier(std::move(reuseIdentifier)),
      m_contentView(std::make_shared<UIView>(CGRect{0, 0, 320, 44})),
      m_textLabel(std::make_shared<UILabel>()),
      m_detailLabel(std::make_shared<UILabel>()),
      m_imageView(std::make_shared<UIImageView>()) {
    setBackgroundColor(UIColor::whiteColor());
    addSubview(m_contentView);
    switch (style) {
        case UITableViewCellStyle::Default:
        case UITableViewCellStyle::Value1:
            m_textLabel->setFont(UIFont::boldSystemFontOfSize(17));
            m_detailLabel->setFont(UIFont::systemFontOfSize(17));
            m_detailLabel->setTextColor(UIColor::tableValueColor());
            m_detailLabel->setTextAlignment(UITextAlignment::Right);
            break;
        case UITableViewCellStyle::Value2:
            m_textLabel->setFont(UIFont::boldSystemFontOfSize(12));
            m_textLabel->setTextColor(UIColor::tableValueColor());
            m_textLabel->setTextAlignment(UITextAlignment::Right);
            m_detailLabel->setFont(UIFont::boldSystemFontOfSize(15));
            break;
        case UITableViewCellStyle::Subtitle:
            m_textLabel->setFont(UIFont::boldSystemFontOfSize(17));
            m_detailLabel->setFont(UIFont::systemFontOfSize(14));
            m_detailLabel->setTextColor(UIColor::secondaryTextColor());
            break;
    }
    m_textLabel->setHighlightedTextColor(UIColor::whiteColor());
    m_detailLabel->setHighlightedTextColor(UIColor::whiteColor());
    // A text a little too long for the row shrinks a little before it is
    // cut off.
    for (UILabel* label : {m_textLabel.get(), m_detailLabel.get()}) {
        label->setAdjustsFontSizeToFitWidth(true);
        label->setMinimumScaleFactor(kMinimumScaleFactor);
    }
    // The image goes in before the labels, so a text that overlaps it is drawn on top.
    m_contentView->addSubview(m_imageView);
    m_contentView->addSubview(m_textLabel);
    if (style != UITableViewCellStyle::Default) {
        m_contentView->addSubview(m_detailLabel);
    }
}

UITableViewCell::~UITableViewCell() = default;

void UITableViewCell::ensureInContent(const std::shared_ptr<UIView>& view) {
    if (view->superview() != m_contentView.get()) {
        m_contentView->addSubview(view);
        setNeedsLayout();
    }
}

// Asks for a layout at each call, even when the label is already in place: the caller can change
// the text through the returned pointer, and the frames depend on it.
UILabel* UITableViewCell::textLabel() {
    ensureInContent(m_textLabel);
    setNeedsLayout();
    return m_textLabel.get();
}

UILabel* UITableViewCell::detailTextLabel() {
    // In the Default style the label is returned but not put into the content view, so callers get
    // a valid pointer while a text set on it stays unseen.
    if (m_style != UITableViewCellStyle::Default) {
        ensureInContent(m_detailLabel);
    }
    setNeedsLayout();
    return m_detailLabel.get();
}

UIImageView* UITableViewCell::imageView() {
    ensureInContent(m_imageView);
    setNeedsLayout();
    return m_imageView.get();
}

void UITableViewCell::setAccessoryType(UITableViewCellAccessoryType type) {
    if (type == m_accessoryType) {
        return;
    }
    m_accessoryType = type;
    if (type == UITableViewCellAccessoryType::DetailDisclosureButton) {
        // The button is made once and kept when another type is chosen; going back to this type
        // only adds it again, with its one target still in place.
        if (!m_detailButton) {
            m_detailButton = UIButton::buttonWithType(UIButtonType::DetailDisclosure);
            m_detailButton->addTarget(
                [this] {
                    // The table is looked up at the time of the tap, because the cell can be in no
                    // table when the button is made.
                    if (m_table != nullptr) {
                        m_table->accessoryTapped(this);
                    }
                },
                UIControlEventTouchUpInside);
        }
        addSubview(m_detailButton);
    } else if (m_detailButton) {
        m_detailButton->removeFromSuperview();
    }
    setNeedsLayout();
    setNeedsDisplay();
}

// The given view wins over the accessory type: it sets the width kept free at the right, and the
// chevron or check mark is not drawn while it is there. Null takes the old view away and lets the
// type count again.
void UITableViewCell::setAccessoryView(std::shared_ptr<UIView> view) {
    if (m_accessoryView) {
        m_accessoryView->removeFromSuperview();
    }
    m_accessoryView = std::move(view);
    if (m_accessoryView) {
        addSubview(m_accessoryView);
    }
    setNeedsLayout();
}

void UITableViewCell::setSelectionStyle(UITableViewCellSelectionStyle style) {
    m_selectionStyle = style;
    updateHighlightedSubviews();
    setNeedsDisplay();
}

// Sets the highlight level from the selected and highlighted flags together, so a row stays lit
// while either holds. Lighting up is immediate even when animated is true; just the way back to 0
// fades.
void UITableViewCell::setSelected(bool selected, bool animated) {
    const bool changed = selected != m_selected;
    m_selected = selected;
    if (changed) {
        UIAccessibility::postSelectionChanged(this);
    }
    // A fade still running would go on writing its own level over the one set here, for example
    // when a row is selected again while its highlight fades out.
    if (m_fade) {
        m_fade->stop();
    }
    const double target = (m_selected || m_highlighted) ? 1 : 0;
    if (target == 0 && animated && m_highlightLevel > 0 && UIViewAnimation::enabled()) {
        // The fade starts at the present level, which may be less than 1 if an earlier fade was
        // cut short: from 0.6, half way through, the level is 0.3.
        const double start = m_highlightLevel;
        std::weak_ptr<UIView> weak = weak_from_this();
        // Both flags are off by now, so the labels and images get their normal look at once while
        // the background behind them still fades.
        updateHighlightedSubviews();
        m_fade = UIViewAnimation::run(0.3, UIViewAnimationCurve::EaseOut, widget(),
                                      [weak, start](double t) {
                                          // The animation can outlive the cell, so it holds the
                                          // cell weakly and skips its step once the cell is gone.
                                          if (auto self = weak.lock()) {
                                              auto* cell =
                                                  static_cast<UITableViewCell*>(self.get());
                                              cell->m_highlightLevel = start * (1 - t);
                                              cell->setNeedsDisplay();
                                          }
                                      },
                                      {});
        return;
    }
    m_highlightLevel = target;
    updateHighlightedSubviews();
    setNeedsDisplay();
}

QString UITableViewCell::ownAccessibilityLabel() const {
    return UIAccessibility::textsOf(this, m_detailLabel.get()).name;
}

QString UITableViewCell::ownAccessibilityValue() const {
    return UIAccessibility::textsOf(this, m_detailLabel.get()).value;
}

// The value, then what the row's icons say (the description falls back to
// the value alone).
QString UITableViewCell::ownAccessibilityHint() const {
    const UIAccessibility::Texts texts = UIAccessibility::textsOf(this, m_detailLabel.get());
    if (texts.described.isEmpty()) {
        return {};
    }
    return texts.value.isEmpty() ? texts.described
                                 : texts.value + QStringLiteral(", ") + texts.described;
}

// A table pointer is not enough: the cell must also be a direct child of that table, so a row that
// was taken out does not receive the focus.
bool UITableViewCell::canBecomeFocused() const {
    return m_table != nullptr && superview() == m_table;
}

bool UITableViewCell::accessibilityActivate() {
    if (m_table == nullptr || superview() != m_table) {
        return false;
    }
    // Both are held until the method returns, because selecting runs the table's handling of a
    // tap, which may reload rows and let go of this cell or the table.
    const auto self = weak_from_this().lock();
    const auto table = m_table->weak_from_this().lock();
    const std::optional<NSIndexPath> path = m_table->indexPathForCell(this);
    // The same limits apply as to selection in general: the table must allow it and, in editing
    // mode, must allow it there too. Returning false reports that nothing was activated.
    if (!path || !m_table->allowsSelection() ||
        (m_table->isEditing() && !m_table->allowsSelectionDuringEditing())) {
        return false;
    }
    m_table->selectFromTap(*path);
    return true;
}

void UITableViewCell::announceChanges() {
    const UIAccessibility::Texts texts = UIAccessibility::textsOf(this, m_detailLabel.get());
    QString now =
        texts.name + QLatin1Char('\n') + texts.value + QLatin1Char('\n') + texts.described;
    if (now != m_announced) {
        // A stored text has at least its two line breaks, even for a row with no texts, so an
        // empty string can only mean the first call. That call records the texts without an
        // announcement, since nothing has changed yet.
        const bool first = m_announced.isEmpty();
        m_announced = std::move(now);
        if (!first) {
            UIAccessibility::postTextChanged(this);
        }
    }
}

// The flag is stored first because setSelected works out the level from it. As the selection is
// passed on unchanged, no selection change is announced.
void UITableViewCell::setHighlighted(bool highlighted, bool animated) {
    m_highlighted = highlighted;
    setSelected(m_selected, animated);
}

void UITableViewCell::updateHighlightedSubviews() {
    // The flags are tested beside the level because during a fade the level is still above 0
    // though the row is no longer lit.
    const bool on = m_highlightLevel > 0 && (m_selected || m_highlighted) &&
                    m_selectionStyle != UITableViewCellSelectionStyle::None;
    forEachDescendant(m_contentView.get(), [on](UIView* view) {
        if (auto* label = dynamic_cast<UILabel*>(view)) {
            label->setHighlighted(on);
        } else if (auto* image = dynamic_cast<UIImageView*>(view)) {
            image->setHighlighted(on);
        }
    });
}

void UITableViewCell::setEditing(bool editing, bool animated) {
    m_editing = editing;
    // The question is taken back before the control is dropped, which also gives the labels their
    // shrink limits back and removes the Delete button.
    if (!editing) {
        showDeleteConfirmation(false);
    }
    // The control is made anew at each call, as its plus or minus is fixed when it is built. A
    // changed editing style therefore shows the next time the editing mode is set.
    if (m_editingControl) {
        m_editingControl->removeFromSuperview();
        m_editingControl.reset();
    }
    if (editing && m_editingStyle != UITableViewCellEditingStyle::None) {
        m_editingControl = std::make_shared<EditingControl>(
            this, m_editingStyle == UITableViewCellEditingStyle::Insert);
        addSubview(m_editingControl);
    }
    if (animated && UIViewAnimation::enabled()) {
        // The layout is run directly inside the block, so that the new frames are set while the
        // animation is collecting changes.
        UIView::animateWithDuration(0.3, [this] { layoutSubviews(); });
    } else {
        setNeedsLayout();
        layoutIfNeeded();
    }
}

void UITableViewCell::setEditingStyle(UITableViewCellEditingStyle style) {
    m_editingStyle = style;
}

void UITableViewCell::editingControlTapped() {
    if (m_editingStyle == UITableViewCellEditingStyle::Insert) {
        if (m_table != nullptr) {
            m_table->commitEditing(this, UITableViewCellEditingStyle::Insert);
        }
        return;
    }
    // A second tap on the minus takes the question back.
    showDeleteConfirmation(!showingDeleteConfirmation());
}

void UITableViewCell::focusDeleteConfirmation() {
    if (m_deleteButton) {
        UIFocusSystem::focus(m_deleteButton.get());
    }
}

bool UITableViewCell::keyPressed(const QKeyEvent& event) {
    // The keypad flag is masked out so that the Delete key of the numeric keypad works too; with
    // Shift, Ctrl or another modifier the key goes to the base class.
    if ((event.modifiers() & ~Qt::KeypadModifier) != 0 || !m_editing ||
        m_editingStyle != UITableViewCellEditingStyle::Delete || m_editingControl == nullptr) {
        return UIView::keyPressed(event);
    }
    // The Delete key on a row in editing mode asks as its minus does;
    // Escape takes the question back, the focus on the minus again.
    if (event.key() == Qt::Key_Delete) {
        // With the button already shown this call returns at once, and the key just moves the
        // focus to it.
        showDeleteConfirmation(true);
        focusDeleteConfirmation();
        return true;
    }
    if (event.key() == Qt::Key_Escape && showingDeleteConfirmation()) {
        // Has to be read before the button is hidden, since hiding resets m_deleteButton. The
        // focus goes to the minus only if the button had it, so a focus elsewhere is left alone.
        const bool wasFocused = UIFocusSystem::focusedView() == m_deleteButton.get();
        showDeleteConfirmation(false);
        if (wasFocused) {
            UIFocusSystem::focus(m_editingControl.get());
        }
        return true;
    }
    return UIView::keyPressed(event);
}

void UITableViewCell::showDeleteConfirmation(bool show) {
    // Besides saving work, this guards the code below: a second show would store the already
    // lowered limits as the ones to restore, and a hide without a button would use a null pointer.
    if (show == showingDeleteConfirmation()) {
        return;
    }
    if (auto* control = dynamic_cast<EditingControl*>(m_editingControl.get())) {
        control->setRotated(show);
    }
    // Beside the Delete button the row's texts may shrink further, so that
    // the owner still reads whole what is about to be deleted.
    if (show) {
        m_deleteButton = std::make_shared<DeleteButton>();
        m_deleteButton->addTarget([this] { deleteConfirmed(); }, UIControlEventTouchUpInside);
        addSubview(m_deleteButton);
        m_textScaleBeforeDelete = m_textLabel->minimumScaleFactor();
        m_detailScaleBeforeDelete = m_detailLabel->minimumScaleFactor();
        // Taking the smaller value means that the limit is never raised: 0.8 becomes 0.6, while a
        // label set to 0.5 keeps 0.5.
        m_textLabel->setMinimumScaleFactor(std::min(m_textScaleBeforeDelete, kBesideDeleteScale));
        m_detailLabel->setMinimumScaleFactor(
            std::min(m_detailScaleBeforeDelete, kBesideDeleteScale));
    } else {
        m_deleteButton->removeFromSuperview();
        m_deleteButton.reset();
        m_textLabel->setMinimumScaleFactor(m_textScaleBeforeDelete);
        m_detailLabel->setMinimumScaleFactor(m_detailScaleBeforeDelete);
    }
    setNeedsLayout();
    layoutIfNeeded();
}

void UITableViewCell::deleteConfirmed() {
    // Keeps the cell alive to the end of the method, because the commit can make the table remove
    // this very row.
    auto self = weak_from_this().lock();
    showDeleteConfirmation(false);
    if (m_table != nullptr) {
        m_table->commitEditing(this, UITableViewCellEditingStyle::Delete);
    }
}

// Clears the highlight straight through the fields and not through setSelected, so no fade starts
// and no selection change is announced for a row that is about to show something else. Texts,
// accessory and editing mode stay as they are for the one who fills the row to set.
void UITableViewCell::prepareForReuse() {
    if (m_fade) {
        m_fade->stop();
    }
    m_selected = false;
    m_highlighted = false;
    m_highlightLevel = 0;
    showDeleteConfirmation(false);
    updateHighlightedSubviews();
    setNeedsDisplay();
}

void UITableViewCell::setGroupPosition(GroupPosition position) {
    if (position != m_position) {
        m_position = position;
        setNeedsDisplay();
    }
}

// The width kept free at the right of the content view. It is 0 in editing mode, where
// layoutSubviews hides the accessories; an accessory view 50 wide takes 70, its padding on both
// sides included.
double UITableViewCell::accessoryWidth() const {
    if (m_editing) {
        return 0;
    }
    if (m_accessoryView) {
        return m_accessoryView->frame().width + 2 * kPadding;
    }
    switch (m_accessoryType) {
        case UITableViewCellAccessoryType::None:
            return 0;
        case UITableViewCellAccessoryType::DetailDisclosureButton:
            return 44;
        case UITableViewCellAccessoryType::DisclosureIndicator:
        case UITableViewCellAccessoryType::Checkmark:
            break;
    }
    return 30;
}

// Places the outer parts first and the built-in views last, since the latter are measured against
// the content view's new bounds.
void UITableViewCell::layoutSubviews() {
    const CGRect b = bounds();
    const double indent =
        (m_editing && m_editingStyle != UITableViewCellEditingStyle::None) ? kEditingIndent : 0;
    double right = accessoryWidth();
    if (m_deleteButton) {
        // As wide as its title needs ("Löschen" is longer than "Delete").
        const double width =
            std::max(kDeleteWidth, m_deleteButton->titleLabel()->textWidth() + 2 * kDeleteInset);
        // Leaves 8 on either side of the button. In a row 320 wide with a title of 50, the button
        // is 70 wide and 86 is kept free: after the indent of 32 the content view is 202 wide and
        // ends at 234, and the button runs from 242 to 312.
        right = std::max(right, width + 2 * 8);
        m_deleteButton->setFrame({b.width - 8 - width, (b.height - 30) / 2, width, 30});
    }
    if (m_editingControl) {
        // Reaches 4 beyond the indent, into the content view's left padding.
        m_editingControl->setFrame({0, 0, kEditingIndent + 4, b.height});
    }
    if (m_accessoryView) {
        const CGRect f = m_accessoryView->frame();
        m_accessoryView->setFrame(
            {b.width - kPadding - f.width, (b.height - f.height) / 2, f.width, f.height});
        m_accessoryView->setHidden(m_editing);
    }
    if (m_detailButton) {
        m_detailButton->setFrame({b.width - 8 - 29, (b.height - 31) / 2, 29, 31});
        m_detailButton->setHidden(m_editing);
    }
    // The width is held at 0 or more, as indent, button and accessory together can exceed a very
    // narrow row.
    m_contentView->setFrame({indent, 0, std::max(0.0, b.width - indent - right), b.height});

    // The built-in views, inside the content view.
    const CGRect c = m_contentView->bounds();
    double x = kPadding;
    if (m_imageView->image()) {
        const CGSize size = m_imageView->image()->size();
        m_imageView->setFrame(
            {kPadding / 2 + 1, (c.height - size.height) / 2, size.width, size.height});
        // The texts start after the image: one 29 wide sits at 6, ends at 35 and moves them to 45.
        // Without an image they start at 10.
        x = m_imageView->frame().maxX() + kPadding;
    } else {
        m_imageView->setFrame({});
    }
    const double width = std::max(0.0, c.width - x - kPadding);
    const bool hasDetail = !m_detailLabel->text().isEmpty();
    switch (m_style) {
        case UITableViewCellStyle::Default:
            m_textLabel->setFrame({x, 0, width, c.height});
            break;
        case UITableViewCellStyle::Value1:
            if (hasDetail) {
                UILabel::layoutSideBySide(*m_textLabel, *m_detailLabel, {x, 0, width, c.height}, 6);
            } else {
                m_textLabel->setFrame({x, 0, width, c.height});
                // An empty value gets no width, so the title has the whole row to itself.
                m_detailLabel->setFrame({x + width, 0, 0, c.height});
            }
            break;
        case UITableViewCellStyle::Value2:
            m_textLabel->setFrame({x, 0, 67, c.height});
            // The name column is 67 wide and a gap of 6 follows, which makes the 73 taken off
            // here.
            m_detailLabel->setFrame({x + 73, 0, std::max(0.0, width - 73), c.height});
            break;
        case UITableViewCellStyle::Subtitle:
            if (hasDetail) {
                // The two lines, 22 and 18 high, are placed as a block around the middle: in a row
                // 44 high the title starts at 1 and the detail at 23, ending at 41. Rounding keeps
                // the texts on whole coordinates.
                const double top = std::round(c.height / 2 - 21);
                m_textLabel->setFrame({x, top, width, 22});
                m_detailLabel->setFrame({x, top + 22, width, 18});
            } else {
                m_textLabel->setFrame({x, 0, width, c.height});
                m_detailLabel->setFrame({x, c.height, width, 0});
            }
            break;
    }
}

void UITableViewCell::drawBackground(QPainter& painter, const CGRect& rect) {
    const QRectF box(rect.x, rect.y, rect.width, rect.height);
    const double hair = UIDrawing::hairline();
    const bool grouped = m_position != GroupPosition::None;
    QPainterPath shape;
    if (grouped) {
        unsigned corners = 0;
        // Moved in by half a hairline, so that the border, which is centred on the path, stays
        // inside the row.
        QRectF area = box.adjusted(hair / 2, hair / 2, -hair / 2, -hair / 2);
        switch (m_position) {
            case GroupPosition::Single:
                corners = UIDrawing::kAll;
                break;
            case GroupPosition::Top:
                corners = UIDrawing::kTop;
                break;
            case GroupPosition::Bottom:
                corners = UIDrawing::kBottom;
                // The top edge moves out to where the row above draws its bottom border. Two rows
                // that touch thus share one line and do not show a double one.
                area.setTop(box.top() - hair / 2);
                break;
            default:
                // Reached by the middle rows of a group, whose corners stay square.
                area.setTop(box.top() - hair / 2);
                break;
        }
        shape = UIDrawing::roundedRect(area, 10, corners);
    } else {
        shape.addRect(box);
    }
    if (!backgroundColor().isClear()) {
        painter.fillPath(shape, backgroundColor().brush());
    }
    if (m_highlightLevel > 0 && m_selectionStyle != UITableViewCellSelectionStyle::None) {
        // The opacity must not leak into the border or separator drawn afterwards, hence the save
        // and restore.
        painter.save();
        painter.setOpacity(m_highlightLevel);
        if (m_selectionStyle == UITableViewCellSelectionStyle::Gray) {
            UIDrawing::fillGradient(painter, shape, kGraySelectionTop, kGraySelectionBottom);
        } else {
            UIDrawing::fillGradient(painter, shape, kSelectionTop, kSelectionBottom);
        }
        painter.restore();
    }
    if (grouped) {
        UIDrawing::strokePath(painter, shape, kBorder, hair);
    } else if (m_table == nullptr ||
               m_table->separatorStyle() == UITableViewCellSeparatorStyle::SingleLine) {
        painter.fillRect(QRectF(box.left(), box.bottom() - hair, box.width(), hair), kSeparator);
    }
}

void UITableViewCell::drawRect(QPainter& painter, const CGRect& rect) {
    // Nothing is drawn in editing mode or under an accessory view, matching the width that
    // accessoryWidth keeps free.
    if (m_editing || m_accessoryView) {
        return;
    }
    // While the highlight fades, the mark turns from white back to its own colour at the half-way
    // level; staying white to the end, it would be lost against a white background.
    const bool lit =
        m_highlightLevel > 0.5 && m_selectionStyle != UITableViewCellSelectionStyle::None;
    const QPointF centre(rect.maxX() - kPadding - 5, rect.midY());
    switch (m_accessoryType) {
        case UITableViewCellAccessoryType::DisclosureIndicator:
            UIDrawing::drawChevron(painter, centre, 11, lit ? QColor(255, 255, 255) : kChevron, 3);
            break;
        case UITableViewCellAccessoryType::Checkmark:
            // In a row 320 wide the centre is at 305, so the mark spans 296 to 310 and ends at the
            // usual padding from the edge.
            UIDrawing::drawCheckmark(painter, QRectF(centre.x() - 9, centre.y() - 7, 14, 13),
                                     lit ? QColor(255, 255, 255) : kCheck);
            break;
        // The detail disclosure button is a subview and draws itself.
        default:
            break;
    }
}

}  // namespace tollmeter::ui
