#include "platform/appkit/Alert.h"
#include "platform/appkit/OpenPanel.h"
#include "platform/appkit/SavePanel.h"
#include "platform/appkit/Workspace.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

const std::vector<std::string> kPhotoTypes = {"jpg", "jpeg", "png", "tiff", "tif", "bmp", "gif"};

// Every test leaves the hooks as it found them: unset.
class PanelsTest : public ::testing::Test {
protected:
    void TearDown() override {
        setOpenPanelResponder({});
        setSavePanelResponder({});
        setAlertResponder({});
        setOpenURLHandler({});
    }
};

TEST_F(PanelsTest, DocumentsFolderFallsBackToHome) {
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    const std::string withoutDocs = documentsFolder();
    QDir(home.path()).mkdir("Documents");
    const std::string withDocs = documentsFolder();
    qputenv("HOME", oldHome);
    EXPECT_EQ(withoutDocs, home.path().toStdString());
    EXPECT_EQ(withDocs, home.path().toStdString() + "/Documents");
}

TEST_F(PanelsTest, OpenPanelAsksTheResponderWithItsSettings) {
    OpenPanelSettings seen;
    int calls = 0;
    setOpenPanelResponder([&](const OpenPanelSettings& s) {
        seen = s;
        ++calls;
        return std::vector<std::string>{"/photos/a.jpg"};
    });
    const OpenPanelSettings asked{"/photos", kPhotoTypes, true, false, false};
    EXPECT_EQ(runOpenPanel(asked), std::vector<std::string>{"/photos/a.jpg"});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen.directory, "/photos");
    EXPECT_EQ(seen.fileTypes, kPhotoTypes);
    EXPECT_FALSE(seen.canChooseDirectories);

    setOpenPanelResponder([](const OpenPanelSettings&) { return std::vector<std::string>{}; });
    EXPECT_TRUE(runOpenPanel(asked).empty()); // cancelled
}

TEST_F(PanelsTest, OpenDialogModesAndCaseInsensitiveFilter) {
    struct Case {
        bool files, folders, multiple;
        QFileDialog::FileMode mode;
    } cases[] = {
        {true, false, false, QFileDialog::ExistingFile},
        {true, false, true, QFileDialog::ExistingFiles},
        {false, true, false, QFileDialog::Directory},
        {true, true, true, QFileDialog::ExistingFiles},
    };
    for (const auto& c : cases) {
        auto d = makeOpenDialog({"", {}, c.files, c.folders, c.multiple});
        EXPECT_EQ(d->fileMode(), c.mode);
        EXPECT_TRUE(d->testOption(QFileDialog::DontUseNativeDialog));
    }

    auto d = makeOpenDialog({"/", kPhotoTypes});
    ASSERT_EQ(d->nameFilters().size(), 1);
    const QString filter = d->nameFilters().first();
    const QString patterns = filter.section('(', 1).chopped(1);
    auto offered = [&](const QString& name) {
        for (const QString& p : patterns.split(' '))
            if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(p))
                    .match(name)
                    .hasMatch())
                return true;
        return false;
    };
    EXPECT_TRUE(offered("IMG_0001.JPG"));
    EXPECT_TRUE(offered("scan.Tiff"));
    EXPECT_TRUE(offered("a.gif"));
    EXPECT_FALSE(offered("notes.txt"));
    EXPECT_FALSE(offered("photo.jpg.txt"));
}

TEST_F(PanelsTest, FilesAndFoldersDialogAnswersAChosenFolder) {
    QTemporaryDir tmp;
    QDir(tmp.path()).mkdir("Backdrops");
    auto d = makeOpenDialog({tmp.path().toStdString(), {}, true, true, true});
    d->selectFile(tmp.path() + "/Backdrops");
    static_cast<QDialog*>(d.get())->accept(); // as the dialog's Open button does
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(d->selectedFiles(), QStringList{tmp.path() + "/Backdrops"});
}

// A stand-in for the format pop-up of the save accessory: choosing a format changes the
// panel's required type while the panel runs.
struct FormatAccessory {
    QWidget holder; // the accessory's own parent between saves
    QComboBox* format = new QComboBox(&holder);
    explicit FormatAccessory(SavePanel& panel) {
        format->addItems({"jpg", "tiff", "png"});
        QObject::connect(format, &QComboBox::currentTextChanged,
                         [&panel](const QString& t) { panel.setRequiredFileType(t.toStdString()); });
    }
};

TEST_F(PanelsTest, SavePanelTypeChangesWhileRunningThroughTheAccessory) {
    SavePanel panel;
    FormatAccessory accessory(panel);
    panel.setAccessoryView(accessory.format);
    panel.setRequiredFileType("jpg");
    EXPECT_EQ(panel.nameFieldStringValue(), "Untitled.jpg");

    std::vector<std::string> names;
    bool accessoryInDialog = false;
    setSavePanelResponder([&](SavePanel& p) {
        accessoryInDialog = p.dialog() && p.dialog()->isAncestorOf(accessory.format);
        names.push_back(p.nameFieldStringValue());
        accessory.format->setCurrentText("tiff");
        names.push_back(p.nameFieldStringValue());
        // The user renames the file, then picks another format: the new name keeps.
        p.dialog()->selectFile("Beach.tiff");
        accessory.format->setCurrentText("png");
        names.push_back(p.nameFieldStringValue());
        // An emptied name field stays empty.
        for (auto* edit : p.dialog()->findChildren<QLineEdit*>())
            if (edit->text() == "Beach.png") edit->clear();
        accessory.format->setCurrentText("jpg");
        names.push_back(p.nameFieldStringValue());
        return std::string("/pictures/Beach");
    });
    EXPECT_EQ(panel.runModal(), "/pictures/Beach.jpg");
    EXPECT_TRUE(accessoryInDialog);
    EXPECT_EQ(names,
              (std::vector<std::string>{"Untitled.jpg", "Untitled.tiff", "Beach.png", ""}));
    EXPECT_EQ(panel.requiredFileType(), "jpg");
    // The accessory survives the dialog and is back where it was.
    EXPECT_EQ(panel.dialog(), nullptr);
    EXPECT_EQ(accessory.format->parentWidget(), &accessory.holder);
}

TEST_F(PanelsTest, SavePanelAnswersEndWithTheRequiredExtension) {
    const struct {
        std::string answer, expected;
    } cases[] = {
        {"/out/Untitled", "/out/Untitled.tiff"},
        {"/out/scan.TIFF", "/out/scan.TIFF"},
        {"/out/scan.png", "/out/scan.png.tiff"},
        {"", ""}, // cancelled
    };
    for (const auto& c : cases) {
        SavePanel panel;
        panel.setRequiredFileType("tiff");
        setSavePanelResponder([&](SavePanel&) { return c.answer; });
        EXPECT_EQ(panel.runModal(), c.expected) << c.answer;
    }
}

TEST_F(PanelsTest, SaveDialogAcceptAddsTheExtensionBeforeItChecksTheFile) {
    QTemporaryDir tmp;
    SavePanel panel;
    panel.setRequiredFileType("png");
    QString accepted;
    setSavePanelResponder([&](SavePanel& p) {
        p.dialog()->selectFile(tmp.path() + "/shot");
        static_cast<QDialog*>(p.dialog())->accept();
        accepted = p.dialog()->selectedFiles().value(0);
        return accepted.toStdString();
    });
    EXPECT_EQ(panel.runModal(), (tmp.path() + "/shot.png").toStdString());
    EXPECT_EQ(accepted, tmp.path() + "/shot.png");
}

TEST_F(PanelsTest, AlertResponderSeesTheQuestionAndAnswersIt) {
    Alert seen;
    setAlertResponder([&](const Alert& a) {
        seen = a;
        return kAlertOtherReturn;
    });
    const Alert prompt{Alert::Style::Warning, "Would you like to save?", "Changes will be lost.",
                       "Save", "Don't Save", "Cancel"};
    EXPECT_EQ(runAlert(prompt), -1);
    EXPECT_EQ(seen.messageText, prompt.messageText);
    EXPECT_EQ(seen.informativeText, prompt.informativeText);
    EXPECT_EQ(seen.alternateButton, "Don't Save");

    showAlert(Alert::Style::Warning, "The picture could not be saved.", "Disk full.");
    EXPECT_EQ(seen.messageText, "The picture could not be saved.");
    EXPECT_EQ(seen.defaultButton, "OK");
    EXPECT_TRUE(seen.alternateButton.empty());
    EXPECT_TRUE(seen.otherButton.empty());
}

TEST_F(PanelsTest, AlertBoxButtonsMapToOneZeroMinusOne) {
    const Alert prompt{Alert::Style::Warning, "m", "i", "Save", "Don't Save", "Cancel"};
    const struct {
        const char* title;
        int answer;
    } cases[] = {{"Save", 1}, {"Don't Save", 0}, {"Cancel", -1}};
    for (const auto& c : cases) {
        auto box = makeAlertBox(prompt);
        ASSERT_EQ(box->buttons().size(), 3);
        for (QAbstractButton* b : box->buttons())
            if (b->text() == c.title) b->click();
        EXPECT_EQ(alertAnswer(*box), c.answer) << c.title;
    }
    // Closed without a button: the other button's answer, or the default's when alone.
    EXPECT_EQ(alertAnswer(*makeAlertBox(prompt)), -1);
    auto report = makeAlertBox({Alert::Style::Informational, "m", "i", "OK", "", ""});
    EXPECT_EQ(report->buttons().size(), 1);
    EXPECT_EQ(alertAnswer(*report), 1);
}

TEST_F(PanelsTest, OpenURLGoesToTheHandler) {
    std::vector<std::string> opened;
    setOpenURLHandler([&](const std::string& a) {
        opened.push_back(a);
        return true;
    });
    EXPECT_TRUE(openURL("https://example.org/help"));
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/help"});
    setOpenURLHandler({});
    // Refused before the desktop is asked.
    EXPECT_FALSE(openURL(""));
    EXPECT_FALSE(openURL("no scheme here"));
}

} // namespace
