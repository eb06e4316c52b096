#include "platform/appkit/Alert.h"
#include "platform/appkit/OpenPanel.h"
#include "platform/appkit/SavePanel.h"
#include "platform/appkit/Workspace.h"

#include <QComboBox>
#include <QLabel>
#include <QDir>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>

#include "TestSupport.h"
#include "support/Files.h"
#include "support/Widgets.h"

namespace {

const std::vector<std::string> kPhotoTypes = {"jpg", "jpeg", "png", "tif", "tiff", "bmp", "gif"};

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

TEST_F(PanelsTest, OpenDialogModes) {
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
}

// The filter reads as a person would write it, and the dialog still lists photos whatever the
// letter case of their names.
TEST_F(PanelsTest, OpenDialogFilterReadsPlainAndMatchesAnyCase) {
    QTemporaryDir tmp;
    const QStringList photos = {"B.JPG", "IMG_0001.Jpeg", "a.jpg", "c.Png", "d.TIF", "e.tiff", "f.BMP", "g.gif"};
    for (const QString& name : photos + QStringList{"notes.txt", "photo.jpg.txt", "jpg"})
        ASSERT_TRUE(writeBytes(tmp.filePath(name), {}));
    auto d = makeOpenDialog({tmp.path().toStdString(), kPhotoTypes});
    EXPECT_EQ(d->nameFilters(), QStringList{"Images (*.jpg *.jpeg *.png *.tif *.tiff *.bmp *.gif)"});
    // The dialog's model says when its thread has read the whole folder.
    auto* files = d->findChild<QFileSystemModel*>();
    ASSERT_TRUE(files);
    bool folderRead = false;
    QObject::connect(files, &QFileSystemModel::directoryLoaded, [&](const QString& path) {
        folderRead = folderRead || QDir(path) == QDir(tmp.path());
    });

    d->show();
    auto* list = d->findChild<QListView*>("listView");
    ASSERT_TRUE(list);
    auto listed = [&] {
        QStringList names;
        const QModelIndex root = list->rootIndex();
        for (int r = 0; r < list->model()->rowCount(root); ++r)
            if (!list->isRowHidden(r)) names << list->model()->index(r, 0, root).data().toString();
        names.sort(Qt::CaseSensitive);
        return names;
    };
    // Anything the filter let through shows by the time the whole folder has been read.
    ASSERT_TRUE(waitUntil([&] { return folderRead; }));
    EXPECT_EQ(listed(), photos);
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
        // A name typed without the extension of a picture format takes the new one after it.
        p.dialog()->selectFile("Beach.v2");
        accessory.format->setCurrentText("tiff");
        names.push_back(p.nameFieldStringValue());
        // An emptied name field stays empty.
        for (auto* edit : p.dialog()->findChildren<QLineEdit*>())
            if (edit->text() == "Beach.v2.tiff") edit->clear();
        accessory.format->setCurrentText("jpg");
        names.push_back(p.nameFieldStringValue());
        return std::string("/pictures/Beach");
    });
    EXPECT_EQ(panel.runModal(), "/pictures/Beach.jpg");
    EXPECT_TRUE(accessoryInDialog);
    EXPECT_EQ(names,
              (std::vector<std::string>{"Untitled.jpg", "Untitled.tiff", "Beach.png", "Beach.v2.tiff", ""}));
    EXPECT_EQ(panel.requiredFileType(), "jpg");
    // The accessory survives the dialog and is back where it was.
    EXPECT_EQ(panel.dialog(), nullptr);
    EXPECT_EQ(accessory.format->parentWidget(), &accessory.holder);
}

TEST_F(PanelsTest, NameEndsWithTheChosenFormatsExtension) {
    const struct {
        const char *name, *ext, *expected;
    } cases[] = {
        {"Untitled", "jpg", "Untitled.jpg"},
        {"mismatch.png", "jpg", "mismatch.jpg"},
        {"close-save.png", "tiff", "close-save.tiff"},
        {"scan.TIFF", "png", "scan.png"},
        {"old.bmp", "jpg", "old.jpg"},
        {"anim.gif", "tiff", "anim.tiff"},
        {"shot.jpeg", "png", "shot.png"},
        // Another spelling of the chosen format is already right, in any letter case.
        {"shot.jpeg", "jpg", "shot.jpeg"},
        {"IMG_1.JPG", "jpg", "IMG_1.JPG"},
        {"IMG_1.Jpeg", "jpg", "IMG_1.Jpeg"},
        {"scan.tif", "tiff", "scan.tif"},
        {"scan.TIFF", "tiff", "scan.TIFF"},
        {"plain.PNG", "png", "plain.PNG"},
        // Any other ending is part of the name.
        {"photo.v2", "png", "photo.v2.png"},
        {"notes.txt", "jpg", "notes.txt.jpg"},
        {"archive.png.bak", "png", "archive.png.bak.png"},
        {"trailing.", "tiff", "trailing.tiff"},
        {".hidden", "png", ".hidden.png"},
        // Only the file's own name counts, not its folders'.
        {"/out/pics.png/photo", "jpg", "/out/pics.png/photo.jpg"},
        {"/out/pics.v1/photo.png", "jpg", "/out/pics.v1/photo.jpg"},
        {"", "jpg", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(nameWithFileType(c.name, c.ext), c.expected) << c.name << " as " << c.ext;
}

TEST_F(PanelsTest, SavePanelAnswersEndWithTheRequiredExtension) {
    const struct {
        std::string answer, expected;
    } cases[] = {
        {"/out/Untitled", "/out/Untitled.tiff"},
        {"/out/scan.TIFF", "/out/scan.TIFF"},
        {"/out/scan.tif", "/out/scan.tif"},
        {"/out/scan.png", "/out/scan.tiff"},
        {"/out/scan.v2", "/out/scan.v2.tiff"},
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

// A name typed into the focused name field and confirmed with Return, as a user saves.
TEST_F(PanelsTest, SaveDialogTypedNameGetsTheExtension) {
    QTemporaryDir tmp;
    SavePanel panel;
    panel.setRequiredFileType("jpg");
    QString accepted;
    setSavePanelResponder([&](SavePanel& p) {
        QFileDialog* d = p.dialog();
        d->setDirectory(tmp.path());
        d->show();
        d->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        auto* nameField = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        EXPECT_TRUE(nameField);
        if (!nameField) return std::string();
        nameField->setFocus();
        EXPECT_TRUE(nameField->hasFocus());
        nameField->clear();
        QTest::keyClicks(nameField, "typed.png");
        QTest::keyClick(nameField, Qt::Key_Return);
        EXPECT_EQ(d->result(), QDialog::Accepted);
        // What the dialog itself hands over when it closes, as an unattended run takes it.
        accepted = d->selectedFiles().value(0);
        return accepted.toStdString();
    });
    EXPECT_EQ(panel.runModal(), tmp.filePath("typed.jpg").toStdString());
    EXPECT_EQ(accepted.toStdString(), tmp.filePath("typed.jpg").toStdString());
}

// The question comes for the file that will really be written, once, and its answer decides.
TEST_F(PanelsTest, SaveDialogAsksOnceBeforeReplacingTheFileItWrites) {
    QTemporaryDir tmp;
    for (const char* name : {"mismatch.png", "taken.jpg"}) ASSERT_TRUE(writeBytes(tmp.filePath(name), {}));
    const struct {
        const char* typed;
        int answer;              // to the question, when it comes
        const char* asked;       // the file the question names; empty: no question
        const char* written;     // the answer of the panel; empty: the dialog stays open
    } cases[] = {
        {"mismatch.png", kAlertDefaultReturn, "", "mismatch.jpg"},
        {"taken.png", kAlertAlternateReturn, "taken.jpg", "taken.jpg"},
        {"taken.png", kAlertDefaultReturn, "taken.jpg", ""},
        {"taken", kAlertAlternateReturn, "taken.jpg", "taken.jpg"},
        {"taken.jpg", kAlertDefaultReturn, "taken.jpg", ""},
        {"fresh.tif", kAlertDefaultReturn, "", "fresh.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        std::vector<Alert> questions;
        setAlertResponder([&](const Alert& a) {
            questions.push_back(a);
            return c.answer;
        });
        SavePanel panel;
        panel.setRequiredFileType("jpg");
        bool accepted = false;
        setSavePanelResponder([&](SavePanel& p) {
            // The stock dialog must not ask a second time (its question would also block here).
            EXPECT_TRUE(p.dialog()->testOption(QFileDialog::DontConfirmOverwrite));
            p.dialog()->setDirectory(tmp.path());
            p.dialog()->selectFile(c.typed);
            static_cast<QDialog*>(p.dialog())->accept();
            accepted = p.dialog()->result() == QDialog::Accepted;
            return accepted ? p.dialog()->selectedFiles().value(0).toStdString() : std::string();
        });
        const std::string answer = panel.runModal();
        EXPECT_EQ(answer, *c.written ? tmp.filePath(c.written).toStdString() : std::string());
        EXPECT_EQ(accepted, *c.written != 0);
        if (*c.asked) {
            ASSERT_EQ(questions.size(), 1u);
            EXPECT_EQ(questions[0].messageText,
                      std::string("\"") + c.asked + "\" already exists. Do you want to replace it?");
            EXPECT_NE(questions[0].informativeText.find(tmp.path().toStdString()), std::string::npos);
            EXPECT_EQ(questions[0].defaultButton, "Cancel");
            EXPECT_EQ(questions[0].alternateButton, "Replace");
        } else {
            EXPECT_TRUE(questions.empty());
        }
    }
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

// The lines a label of a shown alert box lays its text out in, each paragraph's lines joined
// by a "|".
QStringList shownLines(const QLabel* label) {
    QTextDocument doc;
    doc.setDefaultFont(label->font());
    doc.setDocumentMargin(0);
    doc.setPlainText(label->text());
    doc.setTextWidth(label->contentsRect().width() - 2 * label->margin());
    (void)doc.size(); // lays the text out
    QStringList lines;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (int i = 0; i < b.layout()->lineCount(); ++i) {
            const QTextLine line = b.layout()->lineAt(i);
            lines << b.text().mid(line.textStart(), line.textLength());
        }
    return lines;
}

// A long path in an alert is shown whole on one line, wherever it stands: the box is made as
// wide as the path instead of breaking it at its slashes. The words shown are the words given.
TEST_F(PanelsTest, AlertShowsALongPathWhole) {
    const QString path = "\"/home/someone/Pictures/holidays-by-the-sea/week-two/IMG_20240817_193512.jpg\"";
    const struct {
        QString message, informative;
        const char* label;
    } cases[] = {
        {"The picture could not be saved.", "Could not save the picture to " + path + ": no space left on the device.",
         "qt_msgbox_informativelabel"},
        {path + " already exists. Do you want to replace it?", "A file of that name is already there.",
         "qt_msgbox_label"},
        {"The photo could not be opened.", path + " is incomplete or damaged.", "qt_msgbox_informativelabel"},
        // Too long for one line even at the widest: the path gets a line of its own.
        {"The picture could not be saved.",
         "Could not save the picture to " + path + ": the folder that holds it cannot be written to by this user, "
         "or the disk it is on is full or mounted read-only.",
         "qt_msgbox_informativelabel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto box = makeAlertBox({Alert::Style::Warning, c.message.toStdString(), c.informative.toStdString(), "OK", "", ""});
        box->show();
        ASSERT_TRUE(waitUntil([&] { return box->isVisible(); }));
        const QLabel* label = box->findChild<QLabel*>(c.label);
        ASSERT_TRUE(label);
        const QStringList lines = shownLines(label);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(path); }))
            << lines.join(" | ").toStdString();
        EXPECT_EQ(lines.join(" ").simplified().toStdString(), // lines break at spaces only
                  (label->objectName() == "qt_msgbox_label" ? c.message : c.informative).toStdString());
        box->hide();
    }
}

TEST_F(PanelsTest, OpenURLGoesToTheHandler) {
    {
        const OpenedURLs urls;
        EXPECT_TRUE(openURL("https://example.org/help"));
        EXPECT_EQ(urls.addresses, std::vector<std::string>{"https://example.org/help"});
    }
    // Refused before the desktop is asked.
    EXPECT_FALSE(openURL(""));
    EXPECT_FALSE(openURL("no scheme here"));
}

} // namespace
