#include "views/QualityView.h"

#include "platform/appkit/FloatSlider.h"
#include "platform/appkit/SavePanel.h"

#include <QComboBox>
#include <QLabel>

const char* QualityView::fileType(int format) {
    return format == 0 ? "jpg" : format == 1 ? "tiff" : "png";
}

void QualityView::changeQuality(const FloatSlider* sender) {
    if (sender) nQuality = sender->floatValue();
}

void QualityView::changeFormat() {
    nFormat = popFormat ? popFormat->currentIndex() : 0;
    const bool hidden = nFormat != 0;
    for (QWidget* w : std::initializer_list<QWidget*>{quality, qualityslide, low, high})
        if (w) w->setHidden(hidden);
    if (sp) sp->setRequiredFileType(fileType(nFormat));
}
