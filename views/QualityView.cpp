/*
 * Backs the save panel's accessory. The pop-up and slider actions keep nFormat and nQuality, and
 * changeFormat hides or shows the quality controls and sets the running panel's file type. The
 * save panel's side reads the width and height fields as integers and writes them back.
 * placeSizeFields moves the fields into the accessory, and returnSizeFields undoes that once per
 * placement.
 */
#include "views/QualityView.h"

#include "platform/appkit/FloatSlider.h"
#include "platform/appkit/Frames.h"
#include "platform/appkit/SavePanel.h"
#include "platform/imageio/ImageFormats.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <utility>

namespace {

// The size fields' places in the accessory (its own frame: origin at the lower left, y up),
// beside their labels, the width above the height.
constexpr Point kWidthFieldOrigin{180, 130};
constexpr Point kHeightFieldOrigin{180, 102};

// Large values stop growing far beyond any size that can be saved.
long long leadingInteger(const QString& text) {
    // Reads an integer prefix: leading spaces, one optional sign, then digits, so "  -12px" gives
    // -12 and "abc" gives 0. Each digit step clamps at 10^12, so a long run of digits cannot
    // overflow.
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min(value * 10 + (text[i].unicode() - u'0'), 1'000'000'000'000LL);
    return negative ? -value : value;
}

// A null field is skipped; show() is needed because a widget given a new parent stays hidden until
// shown again.
void putInto(QWidget* field, QWidget* parent) {
    if (!field) return;
    field->setParent(parent);
    field->show();
}

} // namespace

const char* QualityView::fileType(int format) {
    // The format's first listed extension is the one required.
    return writableImageFormat(format).extensions.front().c_str();
}

void QualityView::listFormats() {
    if (!popFormat) return;
    popFormat->clear();
    for (ImageFormat format : writableImageFormats())
        popFormat->addItem(QString::fromStdString(imageFormatInfo(format).name));
}

void QualityView::changeQuality(const FloatSlider* sender) {
    if (sender) nQuality = sender->floatValue();
}

void QualityView::changeFormat() {
    nFormat = popFormat ? popFormat->currentIndex() : 0;
    // For a format without a quality setting all four quality widgets are hidden; a missing outlet
    // is skipped.
    const bool hidden = !writableImageFormat(nFormat).hasQuality;
    for (QWidget* w : std::initializer_list<QWidget*>{quality, qualityslide, low, high})
        if (w) w->setHidden(hidden);
    // Only a panel handed over through setSavePanel gets the new type.
    if (sp) sp->setRequiredFileType(fileType(nFormat));
}

QLineEdit* QualityView::sizeField(SizeField field) const {
    switch (field) {
    case SizeField::Width: return tfWidth;
    case SizeField::Height: return tfHeight;
    case SizeField::None: break;
    }
    return nullptr;
}

SaveAccessory::SizeField QualityView::sizeFieldOf(const QObject* sender) const {
    if (!sender) return SizeField::None;
    if (sender == tfWidth) return SizeField::Width;
    if (sender == tfHeight) return SizeField::Height;
    return SizeField::None;
}

long long QualityView::sizeValue(SizeField field) const {
    const QLineEdit* f = sizeField(field);
    // A missing field reads as 0.
    return f ? leadingInteger(f->text()) : 0;
}

void QualityView::setSizeValue(SizeField field, int value) {
    if (QLineEdit* f = sizeField(field)) f->setText(QString::number(value));
}

void QualityView::enableSizeFields() {
    if (tfWidth) tfWidth->setEnabled(true);
    if (tfHeight) tfHeight->setEnabled(true);
}

void QualityView::placeSizeFields() {
    // The old parents are held in QPointers, so a home deleted in the meantime reads as null when
    // the fields go back.
    fieldsPlaced_ = true;
    widthHome_ = tfWidth ? tfWidth->parentWidget() : nullptr;
    heightHome_ = tfHeight ? tfHeight->parentWidget() : nullptr;
    putInto(tfWidth, this);
    if (tfWidth) setFrameOrigin(tfWidth, kWidthFieldOrigin);
    putInto(tfHeight, this);
    if (tfHeight) setFrameOrigin(tfHeight, kHeightFieldOrigin);
}

void QualityView::returnSizeFields() {
    // std::exchange clears the flag and returns its old value, so a second call, or one before any
    // placement, does nothing.
    if (!std::exchange(fieldsPlaced_, false)) return;
    putInto(tfWidth, widthHome_);
    putInto(tfHeight, heightHome_);
}

void QualityView::setTipHidden(bool hidden) {
    if (tipText) tipText->setHidden(hidden);
}
