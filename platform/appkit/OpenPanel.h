#pragma once
// The modal open panel: a file dialog that answers the chosen paths.

#include <QFileDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct OpenPanelSettings {
    // The folder the panel starts in; empty lets the dialog choose.
    std::string directory;
    // Extensions without the dot, matched in any letter case and shown in this order in the
    // dialog's filter ("Images (*.jpg *.png)"); empty offers every file.
    std::vector<std::string> fileTypes;
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
};

// "~/Documents" expanded; the home folder when there is no such folder.
std::string documentsFolder();

// Shows the panel and answers the chosen paths, or nothing when it was cancelled.
std::vector<std::string> runOpenPanel(const OpenPanelSettings& settings);

// While set, runOpenPanel asks the responder instead of showing a dialog (tests, scripted
// runs); its answer is taken as the user's. An empty function restores the dialog.
using OpenPanelResponder = std::function<std::vector<std::string>(const OpenPanelSettings&)>;
void setOpenPanelResponder(OpenPanelResponder responder);

// The dialog runOpenPanel shows, set up but not shown.
std::unique_ptr<QFileDialog> makeOpenDialog(const OpenPanelSettings& settings,
                                            QWidget* parent = nullptr);
