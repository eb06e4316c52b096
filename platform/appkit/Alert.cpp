#include "platform/appkit/Alert.h"

#include <QApplication>
#include <QPushButton>

namespace {

AlertResponder& responder() {
    static AlertResponder r;
    return r;
}

constexpr const char* kAnswerProperty = "_drawlight_answer";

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
