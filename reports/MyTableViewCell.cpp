/*
 * Builds and fills one row of the call list out of five views of its own. Both constructors run
 * prepareCell, which makes the views and sets their places; modCellWithNum then changes only texts
 * and the icon, so a cell can be filled again for another call. A caller with many rows can make
 * one formatter with makeDateFormat and pass it for each. The screen reader texts are read back
 * from the views, so they follow what was filled in last.
 */
#include "reports/MyTableViewCell.h"

#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <initializer_list>

#include <QStringList>

#include "platform/DeviceLocale.h"
#include "toolkit/LocalizedString.h"
#include "toolkit/UIColor.h"
#include "toolkit/UIFont.h"
#include "toolkit/UIImage.h"
#include "toolkit/UIImageView.h"
#include "toolkit/UILabel.h"

namespace tollmeter {

namespace {

constexpr double kMillisPerSecond = 1000.0;
constexpr double kFontSize = 12;

const QString kIncomingImage = QStringLiteral("incoming.png");
const QString kOutgoingImage = QStringLiteral("outgoing.png");
const QString kListFont = QStringLiteral("Arial");

// The texts of the labels that show one, joined for a screen reader.
QString joined(std::initializer_list<const ui::UIView*> views) {
    QStringList texts;
    for (const ui::UIView* view : views) {
        // simplified() trims and collapses white space, so a blank label counts as empty and
        // leaves no stray comma: without a name the row reads as date and length alone.
        const QString text = view->accessibilityLabel().simplified();
        if (!text.isEmpty()) {
            texts << text;
        }
    }
    return texts.join(QStringLiteral(", "));
}

std::shared_ptr<ui::UILabel> makeLabel(const ui::CGRect& frame, const ui::UIFont& font) {
    auto label = std::make_shared<ui::UILabel>(frame);
    label->setFont(font);
    label->setBackgroundColor(ui::UIColor::clearColor());
    return label;
}

}  // namespace

MyTableViewCell::MyTableViewCell(ui::UITableViewCellStyle style, const QString& reuseIdentifier)
    : ui::UITableViewCell(style, reuseIdentifier) {
    prepareCell();
}

MyTableViewCell::MyTableViewCell(const ui::CGRect& frame, const QString& reuseIdentifier)
    : ui::UITableViewCell(ui::UITableViewCellStyle::Default, reuseIdentifier) {
    setFrame(frame);
    prepareCell();
}

MyTableViewCell::~MyTableViewCell() = default;

// The base class is named in the call because this class's own textLabel() returns the length
// label, which is still null at this point.
void MyTableViewCell::prepareCell() {
    // The row's own views take the places of the built-in ones.
    ui::UITableViewCell::textLabel()->removeFromSuperview();
    ui::UITableViewCell::imageView()->removeFromSuperview();

    const std::shared_ptr<ui::UIImage> icon = ui::UIImage::imageNamed(kIncomingImage);
    m_imgView = std::make_shared<ui::UIImageView>(icon);
    // A null icon gives a frame of 0 by 0.
    m_imgView->setFrame({0, 0, icon ? icon->size().width : 0, icon ? icon->size().height : 0});
    const ui::UIFont bold = ui::UIFont::boldSystemFontOfSize(kFontSize);
    const ui::UIFont list = ui::UIFont::fontWithName(kListFont, kFontSize);
    m_nameLabel = makeLabel({30, 2, 130, 15}, bold);
    m_numLabel = makeLabel({30, 16, 120, 15}, list);
    m_dateLabel = makeLabel({170, 2, 150, 15}, list);
    m_dateLabel->setTextColor(ui::UIColor::blueColor());
    m_durationLabel = makeLabel({170, 16, 120, 15}, list);

    for (const auto& view : std::initializer_list<std::shared_ptr<ui::UIView>>{
             m_imgView, m_nameLabel, m_numLabel, m_dateLabel, m_durationLabel}) {
        contentView()->addSubview(view);
    }
}

QString MyTableViewCell::ownAccessibilityLabel() const {
    return joined({m_nameLabel.get(), m_dateLabel.get(), m_durationLabel.get()});
}

QString MyTableViewCell::ownAccessibilityHint() const {
    return joined({m_imgView.get(), m_numLabel.get()});
}

std::unique_ptr<icu::DateFormat> MyTableViewCell::makeDateFormat() {
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(
        icu::UnicodeString::fromUTF8(kDatePattern), DeviceLocale::dates(), status);
    // The ICU constructor reports failure through status alone, so the object must not be used
    // before this check; null tells the caller that there is no formatter.
    if (U_FAILURE(status)) {
        return nullptr;
    }
    return format;
}

// ICU counts dates in milliseconds, so a date of 60 becomes 60000. Its UTF-16 buffer can be read
// as QChars directly but need not end in a null, hence the explicit length.
QString MyTableViewCell::formatDate(const icu::DateFormat& format, TimePoint date) {
    icu::UnicodeString text;
    format.format(static_cast<UDate>(date) * kMillisPerSecond, text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

void MyTableViewCell::modCellWithNum(const QString& number, const QString& name, TimePoint date,
                                     const QString& duration, std::int32_t flags,
                                     const icu::DateFormat* dateFormat) {
    m_nameLabel->setText(name);
    m_numLabel->setText(number);
    // The value 4 alone means incoming; any other flags value gives the outgoing icon and text.
    m_imgView->setImage(ui::UIImage::imageNamed(flags == 4 ? kIncomingImage : kOutgoingImage));
    m_imgView->setAccessibilityLabel(flags == 4 ? ui::tr_("Incoming") : ui::tr_("Outgoing"));
    if (dateFormat != nullptr) {
        m_dateLabel->setText(formatDate(*dateFormat, date));
    } else if (const auto own = makeDateFormat()) {
        m_dateLabel->setText(formatDate(*own, date));
    } else {
        // Cleared, so that a reused cell does not keep the date of the call it showed before.
        m_dateLabel->setText(QString());
    }
    m_durationLabel->setText(duration);
}

}  // namespace tollmeter
