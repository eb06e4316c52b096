#pragma once
// Modal alerts: the three-button question and the one-button report.

#include <QMessageBox>

#include <functional>
#include <memory>
#include <string>

struct Alert {
    enum class Style { Informational, Warning };
    Style style = Style::Warning;
    std::string messageText;
    std::string informativeText;
    // An empty alternate or other title leaves that button out; the default button is always
    // there ("OK" when its title is empty).
    std::string defaultButton = "OK";
    std::string alternateButton;
    std::string otherButton;
};

// The answers of runAlert.
constexpr int kAlertDefaultReturn = 1;
constexpr int kAlertAlternateReturn = 0;
constexpr int kAlertOtherReturn = -1;

// Shows the alert and answers which button was pressed. Closing it any other way (Escape,
// the window's close button) counts as the other button when there is one, else as the
// default button.
int runAlert(const Alert& alert);

// A one-button report (a failed save, for instance).
void showAlert(Alert::Style style, const std::string& message, const std::string& informative);

// While set, runAlert and showAlert ask the responder instead of showing a box; the
// responder answers as runAlert would. An empty function restores the box.
using AlertResponder = std::function<int(const Alert&)>;
void setAlertResponder(AlertResponder responder);

// The box runAlert shows, set up but not shown, and how its clicked button maps to an answer.
std::unique_ptr<QMessageBox> makeAlertBox(const Alert& alert, QWidget* parent = nullptr);
int alertAnswer(const QMessageBox& box);
