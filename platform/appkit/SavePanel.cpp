#include "platform/appkit/SavePanel.h"

#include "platform/appkit/Alert.h"
#include "platform/imageio/ImageFormats.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>

namespace {

SavePanelResponder& responder() {
    static SavePanelResponder r;
    return r;
}

// Where the extension of a path's last part begins (at its dot), or -1. A leading dot marks a
// hidden file, not an extension.
qsizetype extensionDot(const QString& path) {
    const qsizetype nameStart = path.lastIndexOf('/') + 1;
    const qsizetype dot = path.lastIndexOf('.');
    return dot > nameStart ? dot : -1;
}

// Gives every accepted name the required extension, then asks before an existing file is
// replaced: the question is about the file that will really be written, and it is asked here
// alone, not again by the stock dialog.
class RequiredTypeDialog : public QFileDialog {
public:
    RequiredTypeDialog(QWidget* parent, const SavePanel& panel)
        : QFileDialog(parent), panel_(panel) {
        setOption(QFileDialog::DontConfirmOverwrite);
    }

protected:
    void accept() override {
        const QString typed = selectedFiles().value(0);
        // A folder typed or chosen is opened by the stock dialog.
        if (typed.isEmpty() || QFileInfo(typed).isDir()) {
            QFileDialog::accept();
            return;
        }
        const QString target = panel_.withRequiredType(typed);
        const QFileInfo info(target);
        if (info.exists() && !info.isDir() && !confirmReplace(info)) return;
        selectFile(target);
        // selectFile leaves the name field alone while it has the focus, which it has whenever
        // the user typed the name and pressed Return: the stock accept would take the typed name.
        if (auto* nameField = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            nameField->setText(info.fileName());
        QFileDialog::accept();
    }

private:
    static bool confirmReplace(const QFileInfo& file) {
        Alert question;
        question.style = Alert::Style::Warning;
        const std::string name = file.fileName().toStdString(), folder = file.absolutePath().toStdString();
        question.messageText = "\"" + name + "\" already exists. Do you want to replace it?";
        question.informativeText = "A file with the same name already exists in \"" + folder +
                                   "\". Replacing it will overwrite its current contents.";
        // Keeping the file is the answer Return and Escape give.
        question.defaultButton = "Cancel";
        question.alternateButton = "Replace";
        return runAlert(question) == kAlertAlternateReturn;
    }

    const SavePanel& panel_;
};

// The name in the dialog's name field. With the field empty the dialog answers its folder
// instead, which is no name.
QString typedName(const QFileDialog& d) {
    const QString typed = d.selectedFiles().value(0);
    if (typed.isEmpty() || QFileInfo(typed) == QFileInfo(d.directory().absolutePath())) return {};
    return QFileInfo(typed).fileName();
}

} // namespace

std::string nameWithFileType(const std::string& name, const std::string& ext) {
    const QString path = QString::fromStdString(name);
    if (path.isEmpty() || path.endsWith('/') || ext.empty()) return name;
    const QString wanted = QString::fromStdString(ext);
    const qsizetype dot = extensionDot(path);
    if (dot < 0) return (path + '.' + wanted).toStdString();
    const QString current = path.mid(dot + 1);
    if (current.compare(wanted, Qt::CaseInsensitive) == 0) return name;
    const ImageFormatInfo* format = imageFormatForExtension(current.toStdString());
    if (format && format == imageFormatForExtension(ext)) return name;
    // Another picture format's extension gives way; a bare dot at the end takes the extension.
    if (format || current.isEmpty()) return (path.left(dot + 1) + wanted).toStdString();
    return (path + '.' + wanted).toStdString();
}

void setSavePanelResponder(SavePanelResponder r) {
    responder() = std::move(r);
}

QString SavePanel::withRequiredType(const QString& name) const {
    return QString::fromStdString(nameWithFileType(name.toStdString(), fileType_));
}

void SavePanel::setNameFieldStringValue(const std::string& name) {
    name_ = name;
    if (dialog_) dialog_->selectFile(withRequiredType(QString::fromStdString(name_)));
}

std::string SavePanel::nameFieldStringValue() const {
    if (dialog_) return typedName(*dialog_).toStdString();
    return withRequiredType(QString::fromStdString(name_)).toStdString();
}

void SavePanel::setRequiredFileType(const std::string& ext) {
    name_ = nameFieldStringValue();
    fileType_ = ext;
    if (dialog_) {
        dialog_->setDefaultSuffix(QString::fromStdString(fileType_));
        dialog_->selectFile(withRequiredType(QString::fromStdString(name_)));
    }
}

std::string SavePanel::runModal() {
    RequiredTypeDialog d(QApplication::activeWindow(), *this);
    // Our own dialog: a native one cannot hold the accessory.
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setFileMode(QFileDialog::AnyFile);
    d.setDefaultSuffix(QString::fromStdString(fileType_));
    d.selectFile(withRequiredType(QString::fromStdString(name_)));

    QWidget* accessory = accessory_;
    QPointer<QWidget> accessoryParent = accessory ? accessory->parentWidget() : nullptr;
    const bool accessoryHidden = accessory && accessory->isHidden();
    if (accessory) {
        if (auto* grid = qobject_cast<QGridLayout*>(d.layout()))
            grid->addWidget(accessory, grid->rowCount(), 0, 1, grid->columnCount());
        accessory->show();
    }

    dialog_ = &d;
    QString chosen;
    if (responder()) {
        const std::string answer = responder()(*this);
        if (!answer.empty()) chosen = withRequiredType(QFile::decodeName(answer.c_str()));
    } else if (d.exec() == QDialog::Accepted) {
        chosen = d.selectedFiles().value(0);
    }
    // Keep what the user typed for the next question about the name.
    name_ = typedName(d).toStdString();
    dialog_ = nullptr;

    if (accessory_) {
        // The accessory outlives the dialog: hand it back before the dialog deletes it.
        accessory_->setParent(accessoryParent);
        if (accessoryParent && !accessoryHidden) accessory_->show();
    }
    return QFile::encodeName(chosen).toStdString();
}
