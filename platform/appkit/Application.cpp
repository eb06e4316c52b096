#include "platform/appkit/Application.h"

#include <QApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

// The drop a user makes by dragging one file from a file manager onto the window's middle.
void dropFile(QWidget* window, const QString& path) {
    const QPoint middle(window->width() / 2, window->height() / 2);
    QWidget* target = window->childAt(middle);
    while (target && !target->acceptDrops()) target = target->parentWidget();
    if (!target) return;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())});
    const QPointF at = target->mapFrom(window, middle);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return;
    QDropEvent drop(at, enter.dropAction(), &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

} // namespace

void scheduleScriptedRun(QWidget* window) {
    const QString shot = qEnvironmentVariable("DRAWLIGHT_SCREENSHOT");
    const QString drop = qEnvironmentVariable("DRAWLIGHT_DROP");
    if (!drop.isEmpty()) QTimer::singleShot(300, window, [window, drop] { dropFile(window, drop); });
    if (shot.isEmpty()) return;
    bool ok = false;
    int delay = qEnvironmentVariableIntValue("DRAWLIGHT_SCREENSHOT_DELAY", &ok);
    if (!ok) delay = 3000;
    QTimer::singleShot(delay, window, [window, shot] {
        const bool written = window->grab().save(shot, "PNG");
        if (!written) std::fprintf(stderr, "screenshot not written\n");
        // Straight out, past the window's close: nobody could answer its question about saving
        // on a display no one sees. This also ends any dialog that is open.
        QCoreApplication::exit(written ? 0 : 1);
    });
}

int applicationMain(int argc, char** argv, const MainInterfaceLoader& loadMainInterface) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Drawlight");
    // The main window's controller decides when the application ends.
    QApplication::setQuitOnLastWindowClosed(false);
    const std::unique_ptr<MainInterface> interface = loadMainInterface();
    if (!interface || !interface->mainWindow()) return 1;
    interface->mainWindow()->show();
    scheduleScriptedRun(interface->mainWindow());
    return QApplication::exec();
}
