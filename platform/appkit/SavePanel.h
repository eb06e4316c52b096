#pragma once
// The modal save panel: a file dialog with an accessory area for a caller's widget and a
// required file type.

#include <QFileDialog>
#include <QPointer>

#include <functional>
#include <string>

class SavePanel {
public:
    SavePanel() = default;
    SavePanel(const SavePanel&) = delete;
    SavePanel& operator=(const SavePanel&) = delete;

    // A widget shown below the file list while the panel runs. The panel does not own it:
    // afterwards it goes back to the parent it had.
    void setAccessoryView(QWidget* view) { accessory_ = view; }
    QWidget* accessoryView() const { return accessory_; }

    // The extension (without the dot) every answer ends with, by the rule of
    // nameWithFileType. It may change while the panel runs; the name in the name field then
    // takes the new extension.
    void setRequiredFileType(const std::string& ext);
    const std::string& requiredFileType() const { return fileType_; }

    // The name proposed in the name field ("Untitled" by default), given the required
    // extension by the rule of nameWithFileType. nameFieldStringValue answers what the field
    // holds, extension included, the user's typing included while the panel runs.
    void setNameFieldStringValue(const std::string& name);
    std::string nameFieldStringValue() const;

    // Runs the panel: the full path chosen, ending with the required extension, or an empty
    // string when it was cancelled. When that path names an existing file the user is asked,
    // once, whether to replace it.
    std::string runModal();

    // The dialog while runModal runs, else nullptr.
    QFileDialog* dialog() const { return dialog_; }

    // A name or path given the required extension by the rule of nameWithFileType.
    QString withRequiredType(const QString& name) const;

private:
    QPointer<QWidget> accessory_;
    std::string fileType_;
    std::string name_ = "Untitled";
    QPointer<QFileDialog> dialog_;
};

// The name that is written for a typed name when the extension ext is required: the name as
// it is when it already ends with ext or another spelling of the same picture format ("jpeg"
// or "JPG" for "jpg", "tif" for "tiff"), in any letter case; the name with its extension
// replaced when that is another picture format's (any format of imageFormats()); else the
// name with ".ext" added ("photo.v2" gives "photo.v2.png"). Only the last part of a path
// counts; an empty name stays empty.
std::string nameWithFileType(const std::string& name, const std::string& ext);

// While set, runModal builds the dialog but does not show it, and asks the responder instead;
// the responder may work the panel (its accessory, its type) and answers the path the user
// chose, or an empty string to cancel. The answer then takes the required extension as a
// user's does. The question about replacing a file belongs to the dialog's own accept, which a
// responder can drive through dialog(); a plain answer is taken as already confirmed. An empty
// function restores the dialog.
using SavePanelResponder = std::function<std::string(SavePanel&)>;
void setSavePanelResponder(SavePanelResponder responder);
