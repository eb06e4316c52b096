#include "platform/appkit/ColorWell.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>

namespace {

QColor toQColor(const ColorRef& c) {
    const RGBA v = rgbaOf(c);
    auto unit = [](double x) { return std::clamp(x, 0.0, 1.0); };
    return QColor::fromRgbF(float(unit(v.r)), float(unit(v.g)), float(unit(v.b)), float(unit(v.a)));
}

// The panel belongs to the application object, so that its dialog goes before Qt does.
QPointer<ColorPanel>& instance() {
    static QPointer<ColorPanel> panel;
    return panel;
}

} // namespace

ColorPanel& ColorPanel::shared() {
    if (!instance()) instance() = new ColorPanel(QCoreApplication::instance());
    return *instance();
}

ColorPanel::ColorPanel(QObject* parent) : QObject(parent) {}

ColorPanel::~ColorPanel() {
    delete dialog_;
}

QColorDialog* ColorPanel::dialog() {
    if (!dialog_) {
        dialog_ = new QColorDialog;
        dialog_->setWindowTitle("Colors");
        // A panel, not a question: no OK or Cancel, colours apply as they are picked.
        dialog_->setOptions(QColorDialog::NoButtons | QColorDialog::ShowAlphaChannel |
                            QColorDialog::DontUseNativeDialog);
        dialog_->setCurrentColor(toQColor(color_));
        connect(dialog_, &QColorDialog::currentColorChanged, this, &ColorPanel::userPicked);
    }
    return dialog_;
}

void ColorPanel::setColor(const ColorRef& c) {
    pickPending_ = false; // a pick not yet delivered is overtaken
    color_ = c ? c : Color::rgba(0, 0, 0, 0);
    settingColor_ = true;
    dialog()->setCurrentColor(toQColor(color_));
    settingColor_ = false;
}

void ColorPanel::orderFront() {
    dialog()->show();
    dialog_->raise();
}

void ColorPanel::orderOut() {
    if (dialog_) dialog_->hide();
}

bool ColorPanel::isVisible() const {
    return dialog_ && dialog_->isVisible();
}

void ColorPanel::setActiveWell(ColorWell* well) {
    ColorWell* old = active_;
    active_ = well;
    if (old && old != well) old->update();
    if (well) well->update();
}

void ColorPanel::userPicked(const QColor& q) {
    if (settingColor_) return;
    // One pick can report twice (colour, then alpha): deliver the last report once.
    pending_ = q.toRgb();
    if (pickPending_) return; // the delivery on its way takes this report
    pickPending_ = true;
    // Posted rather than timed: it comes before the panel's own repaint, so the picture starts
    // to change at once.
    QMetaObject::invokeMethod(this, &ColorPanel::deliverPick, Qt::QueuedConnection);
}

void ColorPanel::deliverPick() {
    if (!pickPending_) return; // overtaken, or taken by an earlier delivery
    pickPending_ = false;
    const QRgba64 c = pending_.rgba64();
    color_ = Color::rgba(c.red() / 65535.0, c.green() / 65535.0, c.blue() / 65535.0,
                           c.alpha() / 65535.0);
    if (active_) active_->takeColorFromPanel(color_);
}

ColorWell::ColorWell(QWidget* parent) : QAbstractButton(parent) {
    // A plain well toggles: a click on the active well lets go of the panel.
    connect(this, &QAbstractButton::clicked, this, [this] { isActive() ? deactivate() : activate(); });
}

ColorWell::~ColorWell() {
    deactivate();
}

void ColorWell::setColor(const ColorRef& c) {
    color_ = c;
    update();
}

void ColorWell::activate() {
    ColorPanel& panel = ColorPanel::shared();
    panel.setActiveWell(this);
    panel.setColor(color_);
    panel.orderFront();
}

void ColorWell::deactivate() {
    if (isActive()) instance()->setActiveWell(nullptr);
}

bool ColorWell::isActive() const {
    return instance() && instance()->activeWell() == this;
}

void ColorWell::takeColorFromPanel(const ColorRef& c) {
    setColor(c);
    if (action_) action_(this);
}

void ColorWell::changeEvent(QEvent* e) {
    // A disabled well takes no colour.
    if (e->type() == QEvent::EnabledChange && !isEnabled()) deactivate();
    QAbstractButton::changeEvent(e);
}

void ColorWell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect outer = rect().adjusted(0, 0, -1, -1);
    p.setPen(palette().color(isActive() ? QPalette::Highlight : QPalette::Mid));
    p.setBrush(palette().color(QPalette::Button));
    p.drawRect(outer);
    const QRect swatch = rect().adjusted(4, 4, -4, -4);
    // A checkerboard under the colour shows its transparency.
    p.fillRect(swatch, QBrush(Qt::lightGray, Qt::Dense4Pattern));
    QColor c = toQColor(color_);
    if (!isEnabled()) c.setAlphaF(c.alphaF() * 0.5f);
    p.fillRect(swatch, c);
}
