// How the main window looks where a user reads it: tool buttons stay readable under the mouse
// and look disabled while a render runs; the settings side is dark before the first photo.
#include "platform/appkit/TiledBackdrop.h"
#include "platform/foundation/Resources.h"
#include "ui_MainMenu.h"
#include "views/MainMenu.h"

#include "support/MainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

double luminance(QRgb c) {
    return 0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c);
}

// How far the icon and the label stand out from the button's own background: the background is
// the most common luminance inside the button (its edge left out), the ink the pixels furthest
// from it. The 98th percentile of the distances, so that a stray pixel does not decide.
double inkContrast(const QImage& button) {
    std::vector<double> l;
    for (int y = 4; y < button.height() - 4; ++y)
        for (int x = 4; x < button.width() - 4; ++x) l.push_back(luminance(button.pixel(x, y)));
    int counts[256] = {};
    for (double v : l) ++counts[std::clamp(int(v), 0, 255)];
    const double background = double(std::max_element(counts, counts + 256) - counts);
    std::vector<double> distance;
    for (double v : l) distance.push_back(std::abs(v - background));
    std::sort(distance.begin(), distance.end());
    return distance[size_t(double(distance.size()) * 0.98)];
}

// The button as it shows on the window: grabbed from its parent, over the strip's backdrop.
QImage grab(QWidget* w) {
    return w->parentWidget()->grab(w->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
}

// Every tool button as it is, under the mouse, and disabled while a render runs.
TEST(WindowLook, ToolButtonsStayReadableUnderTheMouseAndLookDisabledWhenOff) {
    ShownWindow w;
    BaseToolView& strip = *w.u.toolStrip;
    for (QAbstractButton* b : {strip.load, strip.zoomin, strip.zoomout, strip.fittoscreen, strip.actualsize,
                               strip.rotation, strip.showOrigin, strip.save}) {
        SCOPED_TRACE(b->text().toStdString());
        const double plain = inkContrast(grab(b));

        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        b->setAttribute(Qt::WA_UnderMouse, true);
        QApplication::sendEvent(b, &enter);
        const double hovered = inkContrast(grab(b));
        QEvent leave(QEvent::Leave);
        b->setAttribute(Qt::WA_UnderMouse, false);
        QApplication::sendEvent(b, &leave);

        strip.setButtonsUnable();
        const double disabled = inkContrast(grab(b));
        strip.setButtonsEnable();

        EXPECT_GT(plain, 120);
        EXPECT_GT(hovered, 0.6 * plain) << "under the mouse the icon and label fade into the button";
        EXPECT_LT(disabled, 0.5 * plain) << "a disabled button looks like an enabled one";
        EXPECT_GT(disabled, 15) << "a disabled button is still there to see";
    }
}

// Before the first photo the settings panel is hidden, and its side of the window shows the
// panel's own backdrop.
TEST(WindowLook, SettingsSideBeforeTheFirstPhotoShowsThePanelsBackdrop) {
    ShownWindow w;
    ASSERT_TRUE(w.u.settingView->isHidden());
    const QRect side = w.u.settingView->geometry();
    const QImage shown = w.u.centralwidget->grab(side).toImage().convertToFormat(QImage::Format_RGB32);

    QImage expected(side.size(), QImage::Format_RGB32);
    expected.fill(Qt::magenta);
    {
        QPainter p(&expected);
        paintTiledBackdrop(p, side.size(), resourcePath() + "/rightbg.png", QRect(QPoint(0, 0), side.size()));
    }
    ASSERT_NE(expected.pixel(5, 5), QColor(Qt::magenta).rgb()) << "the backdrop picture is missing";
    int unlike = 0;
    for (int y = 0; y < side.height(); y += 7)
        for (int x = 0; x < side.width(); x += 7)
            unlike += std::abs(luminance(shown.pixel(x, y)) - luminance(expected.pixel(x, y))) > 2;
    EXPECT_EQ(unlike, 0);
    EXPECT_LT(luminance(shown.pixel(side.width() / 2, side.height() / 2)), 110) << "the side is not dark";
}

} // namespace
