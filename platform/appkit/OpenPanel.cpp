#include "platform/appkit/OpenPanel.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace {

OpenPanelResponder& responder() {
    static OpenPanelResponder r;
    return r;
}

// A file dialog in which folders can be chosen as well as files: the stock dialog would open
// a chosen folder instead of answering it.
class FilesAndFoldersDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override {
        const QStringList files = selectedFiles();
        if (files.isEmpty()) return;
        for (const QString& f : files)
            if (!QFileInfo::exists(f)) return;
        QDialog::accept();
    }
};

} // namespace

std::string documentsFolder() {
    const QString docs = QDir::homePath() + "/Documents";
    return QFile::encodeName(QFileInfo(docs).isDir() ? docs : QDir::homePath()).toStdString();
}

void setOpenPanelResponder(OpenPanelResponder r) {
    responder() = std::move(r);
}

std::unique_ptr<QFileDialog> makeOpenDialog(const OpenPanelSettings& s, QWidget* parent) {
    const bool both = s.canChooseFiles && s.canChooseDirectories;
    std::unique_ptr<QFileDialog> d =
        both ? std::make_unique<FilesAndFoldersDialog>(parent) : std::make_unique<QFileDialog>(parent);
    // Our own dialog everywhere: the folder-and-file choice needs it, and it looks the same
    // on every desktop.
    d->setOption(QFileDialog::DontUseNativeDialog);
    d->setAcceptMode(QFileDialog::AcceptOpen);
    if (s.canChooseDirectories && !s.canChooseFiles)
        d->setFileMode(QFileDialog::Directory);
    else
        d->setFileMode(s.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                 : QFileDialog::ExistingFile);
    if (!s.fileTypes.empty() && s.canChooseFiles) {
        QStringList patterns;
        for (const std::string& t : s.fileTypes) patterns << "*." + QString::fromStdString(t);
        d->setNameFilter(QString("Images (%1)").arg(patterns.join(' ')));
        // The patterns match names in any letter case (IMG_0001.JPG too) as long as the
        // dialog's model does not compare case-sensitively.
        d->setFilter(d->filter() & ~QDir::CaseSensitive);
    }
    if (!s.directory.empty()) d->setDirectory(QFile::decodeName(s.directory.c_str()));
    return d;
}

std::vector<std::string> runOpenPanel(const OpenPanelSettings& settings) {
    if (responder()) return responder()(settings);
    auto dialog = makeOpenDialog(settings, QApplication::activeWindow());
    std::vector<std::string> paths;
    if (dialog->exec() == QDialog::Accepted) {
        QStringList files = dialog->selectedFiles();
        if (!settings.allowsMultipleSelection && files.size() > 1) files = files.mid(0, 1);
        for (const QString& f : files) paths.push_back(QFile::encodeName(f).toStdString());
    }
    return paths;
}
