#pragma once

#include <memory>

#include <QPointer>
#include <QString>

#include "toolkit/UIImageView.h"
#include "toolkit/UILabel.h"
#include "toolkit/UITableViewDataSource.h"
#include "toolkit/UIView.h"

class QVariantAnimation;

namespace tollmeter::ui {

class UIButton;
class UITableView;

enum class UITableViewCellStyle { Default, Value1, Value2, Subtitle };
enum class UITableViewCellAccessoryType {
    None,
    DisclosureIndicator,
    DetailDisclosureButton,
    Checkmark
};
enum class UITableViewCellSelectionStyle { None, Blue, Gray };

// One row of a table: a content view that holds the row's views, with the
// built-in text label, detail label (value-right, subtitle) and image view,
// an accessory at the right, and the highlight of a selected row. Reused by
// its identifier (UITableView::dequeueReusableCellWithIdentifier).
class UITableViewCell : public UIView {
public:
    UITableViewCell(UITableViewCellStyle style, QString reuseIdentifier);
    ~UITableViewCell() override;

    UITableViewCellStyle style() const { return m_style; }
    const QString& reuseIdentifier() const { return m_reuseIdentifier; }

    // The view to add the row's own views to.
    UIView* contentView() const { return m_contentView.get(); }
    // The built-in views; each goes back into the content view when it is
    // asked for after having been removed from it.
    UILabel* textLabel();
    UILabel* detailTextLabel();
    UIImageView* imageView();

    UITableViewCellAccessoryType accessoryType() const { return m_accessoryType; }
    void setAccessoryType(UITableViewCellAccessoryType type);
    const std::shared_ptr<UIView>& accessoryView() const { return m_accessoryView; }
    void setAccessoryView(std::shared_ptr<UIView> view);
    UITableViewCellSelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(UITableViewCellSelectionStyle style);

    bool isSelected() const { return m_selected; }
    // Told by the table when the row is selected or deselected; a fading
    // highlight when animated.
    virtual void setSelected(bool selected, bool animated);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted, bool animated);
    bool isEditing() const { return m_editing; }
    virtual void setEditing(bool editing, bool animated);
    UITableViewCellEditingStyle editingStyle() const { return m_editingStyle; }
    // The delete button of a row whose delete control was tapped.
    bool showingDeleteConfirmation() const { return m_deleteButton != nullptr; }

    // What a tap on the editing control does: Insert commits at once, Delete
    // shows (or hides) the Delete button; and what a tap on that button does.
    void editingControlTapped();
    void deleteConfirmed();
    // Moves the keyboard focus to the Delete button, when it is shown.
    void focusDeleteConfirmation();

    // Called before the table hands the cell out again.
    virtual void prepareForReuse();
    // The table the cell is shown in, if any.
    UITableView* tableView() const { return m_table; }

    void layoutSubviews() override;
    void drawRect(QPainter& painter, const CGRect& rect) override;

    // A row takes the keyboard focus; Return, Space and "Press" tap it.
    bool canBecomeFocused() const override;
    bool accessibilityActivate() override;
    // In editing mode the Delete key shows the Delete button of a row that
    // can be deleted, and moves the focus to it; Escape hides it again.
    bool keyPressed(const QKeyEvent& event) override;

protected:
    void drawBackground(QPainter& painter, const CGRect& rect) override;
    // A list item: its labels by lines, the first its name and what follows
    // on its line (the detail label) its value; its icons in its description.
    UIAccessibilityRole ownAccessibilityRole() const override {
        return UIAccessibilityRole::ListItem;
    }
    QString ownAccessibilityLabel() const override;
    QString ownAccessibilityValue() const override;
    QString ownAccessibilityHint() const override;

private:
    friend class UITableView;
    friend class UITestSupport;

    enum class GroupPosition { None, Single, Top, Middle, Bottom };

    void ensureInContent(const std::shared_ptr<UIView>& view);
    void updateHighlightedSubviews();
    void setGroupPosition(GroupPosition position);
    // Tells a screen reader when what the row reads changed since it was
    // last shown (a table fills its rows anew at each reload).
    void announceChanges();
    void setEditingStyle(UITableViewCellEditingStyle style);
    void showDeleteConfirmation(bool show);
    double accessoryWidth() const;

    UITableViewCellStyle m_style;
    QString m_reuseIdentifier;
    std::shared_ptr<UIView> m_contentView;
    std::shared_ptr<UILabel> m_textLabel;
    std::shared_ptr<UILabel> m_detailLabel;
    std::shared_ptr<UIImageView> m_imageView;
    std::shared_ptr<UIView> m_accessoryView;
    std::shared_ptr<UIButton> m_detailButton;
    std::shared_ptr<UIView> m_editingControl;
    std::shared_ptr<UIButton> m_deleteButton;
    // The built-in labels' shrink limits from before the Delete button came.
    double m_textScaleBeforeDelete = 0;
    double m_detailScaleBeforeDelete = 0;
    UITableViewCellAccessoryType m_accessoryType = UITableViewCellAccessoryType::None;
    UITableViewCellSelectionStyle m_selectionStyle = UITableViewCellSelectionStyle::Blue;
    UITableViewCellEditingStyle m_editingStyle = UITableViewCellEditingStyle::None;
    GroupPosition m_position = GroupPosition::None;
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_editing = false;
    double m_highlightLevel = 0;  // 0 none, 1 full highlight
    QPointer<QVariantAnimation> m_fade;
    UITableView* m_table = nullptr;
    QString m_announced;
};

}  // namespace tollmeter::ui
