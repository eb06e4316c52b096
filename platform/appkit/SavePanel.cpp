#include "platform/appkit/SavePanel.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>

namespace {

SavePanelResponder& responder() {
    static SavePanelResponder r;
    return r;
}

bool hasExtension(const QString& name, const std::string& ext) {
    return name.endsWith("." + QString::fromStdString(ext), Qt::CaseInsensitive);
}

// Gives every accepted name the required extension before the dialog's own check for an
// existing file, so that the file the user is asked about is the one that gets written.
class RequiredTypeDialog : public QFileDialog {
public:
    RequiredTypeDialog(QWidget* parent, const SavePanel& panel)
        : QFileDialog(parent), panel_(panel) {}

protected:
    void accept() override {
        const QString typed = selectedFiles().value(0);
        const std::string& ext = panel_.requiredFileType();
        if (!typed.isEmpty() && !ext.empty() && !hasExtension(typed, ext))
            selectFile(typed + "." + QString::fromStdString(ext));
        QFileDialog::accept();
    }

private:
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

void setSavePanelResponder(SavePanelResponder r) {
    responder() = std::move(r);
}

QString SavePanel::withRequiredType(const QString& name) const {
    if (name.isEmpty() || fileType_.empty() || hasExtension(name, fileType_)) return name;
    return name + "." + QString::fromStdString(fileType_);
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
    QString name = QString::fromStdString(nameFieldStringValue());
    if (!fileType_.empty() && hasExtension(name, fileType_))
        name.chop(int(fileType_.size()) + 1);
    name_ = name.toStdString();
    fileType_ = ext;
    if (dialog_) {
        dialog_->setDefaultSuffix(QString::fromStdString(fileType_));
        dialog_->selectFile(withRequiredType(name));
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
