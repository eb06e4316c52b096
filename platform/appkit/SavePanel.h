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

    // The extension (without the dot) every answer ends with. It may change while the panel
    // runs; the proposed name then takes the new extension in place of the old.
    void setRequiredFileType(const std::string& ext);
    const std::string& requiredFileType() const { return fileType_; }

    // The name proposed in the name field, without extension ("Untitled" by default); the
    // required type adds its extension. nameFieldStringValue answers what the field holds,
    // extension included, the user's typing included while the panel runs.
    void setNameFieldStringValue(const std::string& name);
    std::string nameFieldStringValue() const;

    // Runs the panel: the full path chosen, ending with the required extension, or an empty
    // string when it was cancelled.
    std::string runModal();

    // The dialog while runModal runs, else nullptr.
    QFileDialog* dialog() const { return dialog_; }

private:
    QString withRequiredType(const QString& name) const;

    QPointer<QWidget> accessory_;
    std::string fileType_;
    std::string name_ = "Untitled";
    QPointer<QFileDialog> dialog_;
};

// While set, runModal builds the dialog but does not show it, and asks the responder instead;
// the responder may work the panel (its accessory, its type) and answers the path the user
// chose, or an empty string to cancel. The required extension is then added as for a user's
// answer. An empty function restores the dialog.
using SavePanelResponder = std::function<std::string(SavePanel&)>;
void setSavePanelResponder(SavePanelResponder responder);
