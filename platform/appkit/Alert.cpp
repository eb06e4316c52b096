#include "platform/appkit/Alert.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>

#include <algorithm>

namespace {

AlertResponder& responder() {
    static AlertResponder r;
    return r;
}

constexpr const char* kAnswerProperty = "_drawlight_answer";

// A path, quoted or not: a run without spaces holding a "/", or a quoted name holding one.
const QRegularExpression& pathPattern() {
    static const QRegularExpression path(R"("[^"\n]*/[^"\n]*"\S*|[^\s"]*/\S*)");
    return path;
}

// A label breaks a path at its slashes, so a label that shows one is made wide enough for it:
// for the whole text on one line where that fits in `widest` pixels, else for its longest path,
// which then gets a line of its own. A path wider than that still breaks, rather than make the
// box wider than the screen.
void showPathsWhole(QLabel* label, int widest) {
    if (!label) return;
    QString text = label->text();
    if (!text.contains(pathPattern())) return;
    label->ensurePolished();
    const QFontMetrics fm(label->font());
    auto widestLine = [&](const QString& t) {
        int w = 0;
        for (const QString& line : t.split('\n')) w = std::max(w, fm.horizontalAdvance(line));
        return w;
    };
    int needed = widestLine(text);
    if (needed > widest) {
        needed = 0;
        QString apart;
        qsizetype from = 0;
        for (auto it = pathPattern().globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const int w = fm.horizontalAdvance(m.captured());
            if (w > widest) continue;
            needed = std::max(needed, w);
            apart += text.mid(from, m.capturedStart() - from).trimmed() + '\n' + m.captured() + '\n';
            from = m.capturedEnd();
        }
        apart += text.mid(from).trimmed();
        text = apart.trimmed();
        if (needed == 0) return;
        label->setText(text);
    }
    const QMargins m = label->contentsMargins();
    // Slack for the label's own rounding of the text's width.
    label->setMinimumWidth(needed + m.left() + m.right() + 2 * label->margin() + 4);
}

} // namespace

void setAlertResponder(AlertResponder r) {
    responder() = std::move(r);
}

std::unique_ptr<QMessageBox> makeAlertBox(const Alert& a, QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setIcon(a.style == Alert::Style::Warning ? QMessageBox::Warning : QMessageBox::Information);
    box->setText(QString::fromStdString(a.messageText));
    box->setInformativeText(QString::fromStdString(a.informativeText));
    auto add = [&](const std::string& title, QMessageBox::ButtonRole role, int answer) {
        if (title.empty()) return static_cast<QPushButton*>(nullptr);
        QPushButton* b = box->addButton(QString::fromStdString(title), role);
        b->setProperty(kAnswerProperty, answer);
        return b;
    };
    QPushButton* def = add(a.defaultButton.empty() ? std::string("OK") : a.defaultButton,
                           QMessageBox::AcceptRole, kAlertDefaultReturn);
    add(a.alternateButton, QMessageBox::DestructiveRole, kAlertAlternateReturn);
    QPushButton* other = add(a.otherButton, QMessageBox::RejectRole, kAlertOtherReturn);
    box->setDefaultButton(def);
    box->setEscapeButton(other ? other : def);
    // As wide as most of the screen at most, as the box itself is; less its icon.
    const QScreen* screen = box->screen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    const int widest = std::max(200, std::min(screenWidth <= 1024 ? screenWidth : screenWidth - 480, 1000) - 120);
    showPathsWhole(box->findChild<QLabel*>("qt_msgbox_label"), widest);
    showPathsWhole(box->findChild<QLabel*>("qt_msgbox_informativelabel"), widest);
    return box;
}

int alertAnswer(const QMessageBox& box) {
    const QAbstractButton* b = box.clickedButton();
    const QVariant v = b ? b->property(kAnswerProperty) : QVariant();
    if (v.isValid()) return v.toInt();
    return box.escapeButton() ? box.escapeButton()->property(kAnswerProperty).toInt()
                              : kAlertDefaultReturn;
}

int runAlert(const Alert& alert) {
    if (responder()) return responder()(alert);
    auto box = makeAlertBox(alert, QApplication::activeWindow());
    box->exec();
    return alertAnswer(*box);
}

void showAlert(Alert::Style style, const std::string& message, const std::string& informative) {
    runAlert(Alert{style, message, informative, "OK", {}, {}});
}
