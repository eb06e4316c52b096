/*
 * A busy arc turned by a timer: each tick advances the phase modulo twelve and repaints, and
 * painting draws a three-quarter arc rotated by the phase times 30 degrees.
 */
#include "platform/appkit/Spinner.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace {
constexpr int kSteps = 12;
} // namespace

Spinner::Spinner(QWidget* parent) : QWidget(parent) {
    resize(32, 32);
    // Clicks pass through to the widgets beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        phase_ = (phase_ + 1) % kSteps;
        update();
    });
}

void Spinner::start() {
    timer_.start();
    show();
    raise();
}

void Spinner::stop() {
    hide();
    timer_.stop();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int side = std::min(width(), height());
    const qreal pen = std::max(2.0, side / 10.0);
    p.setPen(QPen(palette().color(QPalette::WindowText), pen, Qt::SolidLine, Qt::RoundCap));
    // Inset by the pen width so the round caps stay inside; at 32 x 32 the pen is 3.2 and the
    // arc's square 25.6.
    const QRectF r((width() - side) / 2.0 + pen, (height() - side) / 2.0 + pen, side - 2 * pen,
                   side - 2 * pen);
    // Qt angles are in 1/16 degree, counter-clockwise; turn clockwise one step per tick.
    const int start = (90 - phase_ * 360 / kSteps) * 16;
    p.drawArc(r, start, -270 * 16);
}
