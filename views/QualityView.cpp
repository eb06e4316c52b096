#include "views/QualityView.h"

#include "platform/appkit/FloatSlider.h"
#include "platform/appkit/SavePanel.h"
#include "platform/imageio/ImageFormats.h"

#include <QComboBox>
#include <QLabel>

const char* QualityView::fileType(int format) {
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
    const bool hidden = !writableImageFormat(nFormat).hasQuality;
    for (QWidget* w : std::initializer_list<QWidget*>{quality, qualityslide, low, high})
        if (w) w->setHidden(hidden);
    if (sp) sp->setRequiredFileType(fileType(nFormat));
}
