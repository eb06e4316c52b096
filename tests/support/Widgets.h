#pragma once
// Driving widgets offscreen as a user does (mouse, keys, file drops), and standing in for the
// user at the application's alerts, open and save panels and web pages. Each stand-in answers
// for as long as it lives and unsets its hook when it goes, also when a test stops early, so
// that no later test reaches a stand-in that is gone.

#include "platform/appkit/Alert.h"
#include "platform/appkit/OpenPanel.h"
#include "platform/appkit/SavePanel.h"
#include "platform/appkit/Workspace.h"

#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QList>
#include <QMimeData>
#include <QMouseEvent>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A press, move, double click or release of the left button at pos; the button is held on
// all but the release.
inline void sendMouse(QWidget* target, QEvent::Type type, QPointF pos, Qt::KeyboardModifiers modifiers = {}) {
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, target->mapToGlobal(pos), Qt::LeftButton, buttons, modifiers);
    QApplication::sendEvent(target, &event);
}

inline void mouseClick(QWidget* target, QPointF pos, Qt::KeyboardModifiers modifiers = {}) {
    sendMouse(target, QEvent::MouseButtonPress, pos, modifiers);
    sendMouse(target, QEvent::MouseButtonRelease, pos, modifiers);
}

// A key going down, for the widgets that act on the press alone.
inline void sendKeyPress(QWidget* target, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
}

// A whole keystroke: down and up again.
inline void typeKey(QWidget* target, int key, const QString& text = {}) {
    sendKeyPress(target, key, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

// What a drag of files from a file manager carries.
inline std::unique_ptr<QMimeData> fileDrag(const std::vector<std::string>& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const std::string& p : paths) urls << QUrl::fromLocalFile(QString::fromStdString(p));
    data->setUrls(urls);
    return data;
}

// Whether the target took the drag as it entered, and the drop that followed.
struct DropAnswer {
    bool entered = false;
    bool dropped = false;
};

inline DropAnswer dropOn(QWidget* target, const QMimeData* data, QPoint at = {5, 5},
                         Qt::DropActions offered = Qt::CopyAction) {
    QDragEnterEvent enter(at, offered, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), offered, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return {enter.isAccepted(), drop.isAccepted()};
}

// Answers every alert with `answer`, or with what `decide` says, and keeps each alert shown.
class AnsweredAlerts {
public:
    explicit AnsweredAlerts(int answer = kAlertDefaultReturn)
        : AnsweredAlerts(std::function<int(const Alert&)>([answer](const Alert&) { return answer; })) {}
    explicit AnsweredAlerts(std::function<int(const Alert&)> decide) {
        setAlertResponder([this, decide = std::move(decide)](const Alert& a) {
            shown.push_back(a);
            return decide(a);
        });
    }
    ~AnsweredAlerts() { setAlertResponder({}); }
    AnsweredAlerts(const AnsweredAlerts&) = delete;
    AnsweredAlerts& operator=(const AnsweredAlerts&) = delete;

    // One alert alone was shown, and its explanation names `part`.
    bool toldAbout(const std::string& part) const {
        return shown.size() == 1 && shown.front().informativeText.find(part) != std::string::npos;
    }

    std::vector<Alert> shown;
};

// Answers every open panel with `paths` (none: cancelled), or with what `answer` says, and
// counts the panels.
class AnsweredOpenPanels {
public:
    explicit AnsweredOpenPanels(std::vector<std::string> paths = {})
        : AnsweredOpenPanels([paths = std::move(paths)](const OpenPanelSettings&) { return paths; }) {}
    explicit AnsweredOpenPanels(std::function<std::vector<std::string>(const OpenPanelSettings&)> answer) {
        setOpenPanelResponder([this, answer = std::move(answer)](const OpenPanelSettings& s) {
            ++shown;
            return answer(s);
        });
    }
    ~AnsweredOpenPanels() { setOpenPanelResponder({}); }
    AnsweredOpenPanels(const AnsweredOpenPanels&) = delete;
    AnsweredOpenPanels& operator=(const AnsweredOpenPanels&) = delete;

    int shown = 0;
};

// Answers every save panel with what `answer` says after it has worked the panel, and counts
// the panels.
class AnsweredSavePanels {
public:
    explicit AnsweredSavePanels(std::function<std::string(SavePanel&)> answer) {
        setSavePanelResponder([this, answer = std::move(answer)](SavePanel& p) {
            ++runs;
            return answer(p);
        });
    }
    ~AnsweredSavePanels() { setSavePanelResponder({}); }
    AnsweredSavePanels(const AnsweredSavePanels&) = delete;
    AnsweredSavePanels& operator=(const AnsweredSavePanels&) = delete;

    int runs = 0;
};

// Keeps the web addresses the application opens, and opens none.
class OpenedURLs {
public:
    OpenedURLs() {
        setOpenURLHandler([this](const std::string& address) {
            addresses.push_back(address);
            return true;
        });
    }
    ~OpenedURLs() { setOpenURLHandler({}); }
    OpenedURLs(const OpenedURLs&) = delete;
    OpenedURLs& operator=(const OpenedURLs&) = delete;

    std::vector<std::string> addresses;
};
