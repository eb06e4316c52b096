// A save never writes a picture made from a file it could not read. The full-size renders give
// no picture, with a reason naming the file, for a photo that can no longer be read or now
// holds another picture than the one opened, and for a background, texture or frame mask that
// cannot be read; the save tells it and writes nothing, and a file already at the chosen path
// stays as it was.
#include "Control/IMEffectController.h"
#include "Control/PresetControl.h"
#include "Model/SketchImageModel.h"
#include "platform/foundation/Resources.h"
#include "ui_MainMenu.h"
#include "views/MainMenu.h"

#include "PictureFileFixtures.h"
#include "TestSupport.h"
#include "support/Files.h"
#include "support/Flows.h"
#include "support/Widgets.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Effect { Classic, Preset };

const char* name(Effect e) { return e == Effect::Classic ? "classic" : "preset"; }

// The two engines over a model with the photo opened, every layer chosen as a picture.
struct Engines {
    SketchImageModel model;
    IMEffectController classic;
    PresetControl preset;

    explicit Engines(const std::string& photo) {
        model.setImagepath(photo);
        EXPECT_TRUE(model.initAllImages());
        model.setScale(1.0);
        classic.sketchModel = &model;
        preset.sketchModel = &model;
    }
    ImageRef save(Effect effect, std::string* failure, int w = 40, int h = 30) {
        return effect == Effect::Classic ? classic.createSaveSketchImageInWidth(w, h, failure)
                                         : preset.createPresetSaveImageInWidth(w, h, failure);
    }
};

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

// What a file the user chose may have become since: each turns the file at path into it.
struct Damage {
    const char* what;
    std::function<void(const std::string& path)> make;
    // The reason a save gives, for the file at path.
    std::function<std::string(const std::string& path)> reason;
    bool permissions = false; // the superuser reads it all the same
};

void removeFile(const std::string& path) { ASSERT_EQ(std::remove(path.c_str()), 0) << path; }

std::string cannotBeOpened(const std::string& path) { return quoted(path) + " cannot be opened."; }
std::string notAPicture(const std::string& path) {
    return quoted(path) + " is not a picture file this application can read.";
}

// Shared by every file the save reads.
std::vector<Damage> commonDamage(Fifos& fifos) {
    return {
        {"deleted", removeFile, cannotBeOpened},
        {"replaced by text",
         [](const std::string& p) { writeBytes(QString::fromStdString(p), "this is not a picture"); }, notAPicture},
        {"replaced by a folder",
         [](const std::string& p) {
             removeFile(p);
             ASSERT_TRUE(QDir().mkpath(QString::fromStdString(p)));
         },
         notAPicture},
        {"replaced by a named pipe",
         [&fifos](const std::string& p) {
             removeFile(p);
             fifos.make(p);
         },
         notAPicture},
        {"made unreadable", [](const std::string& p) { ASSERT_EQ(::chmod(p.c_str(), 0), 0); }, cannotBeOpened, true},
    };
}

bool skipped(const Damage& d) { return d.permissions && ::geteuid() == 0; }

// ---- The photo ----------------------------------------------------------------------------------

TEST(SaveUnreadableFiles, PhotoThatIsNoLongerTheOneOpenedGivesNoPicture) {
    Fifos fifos;
    std::vector<Damage> cases = commonDamage(fifos);
    const auto changed = [](const std::string& p) { return quoted(p) + " has changed on disk since it was opened."; };
    cases.insert(cases.end(), {
        {"emptied", [](const std::string& p) { writeBytes(QString::fromStdString(p), {}); }, notAPicture},
        {"a symbolic link loop",
         [](const std::string& p) {
             removeFile(p);
             ASSERT_EQ(::symlink((p + ".loop").c_str(), p.c_str()), 0);
             ASSERT_EQ(::symlink(p.c_str(), (p + ".loop").c_str()), 0);
         },
         cannotBeOpened},
        // Another photo put in its place: a new file under the old name.
        {"replaced by another photo",
         [](const std::string& p) {
             const std::string other = p + ".new.png";
             writeSolidPicture(QString::fromStdString(other), Qt::red, {40, 30});
             ASSERT_EQ(std::rename(other.c_str(), p.c_str()), 0);
         },
         changed},
        // Written over in place: what it holds now cannot be told from its name.
        {"written over in place",
         [](const std::string& p) {
             QFile f(QString::fromStdString(p));
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             const QByteArray same = f.readAll();
             f.seek(0);
             f.write(same); // the same bytes, a later modification time
             f.close();
             struct timespec later[2] = {{0, UTIME_OMIT}, {}};
             ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &later[1]), 0);
             later[1].tv_sec += 10;
             ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), later, 0), 0);
         },
         changed},
    });
    for (const Damage& d : cases) {
        if (skipped(d)) continue;
        for (const Effect effect : {Effect::Classic, Effect::Preset}) {
            SCOPED_TRACE(std::string(d.what) + ", " + name(effect));
            QTemporaryDir dir;
            const std::string photo = writePhoto(dir, "photo.png", 40, 30);
            Engines e(photo);
            std::string failure;
            ASSERT_TRUE(e.save(effect, &failure)) << "the photo as opened saves";
            d.make(photo);
            EXPECT_FALSE(e.save(effect, &failure));
            EXPECT_EQ(failure, d.reason(photo));
            ::chmod(photo.c_str(), 0600);
        }
    }
}

// ---- Backgrounds, textures and the frame mask ---------------------------------------------------

enum class Layer { ClassicBackground, PresetTexture, PresetBackground, FrameMask };

const char* name(Layer l) {
    switch (l) {
    case Layer::ClassicBackground: return "classic background";
    case Layer::PresetTexture: return "preset texture";
    case Layer::PresetBackground: return "preset background";
    case Layer::FrameMask: return "frame mask";
    }
    return "";
}

// A resource folder of its own for the frame mask, restored when the test ends.
struct OwnResources {
    QTemporaryDir dir;
    OwnResources() { setResourcePath(dir.path().toStdString()); }
    ~OwnResources() { setResourcePath(""); }
    std::string mask() const { return dir.filePath("mask.jpg").toStdString(); }
};

TEST(SaveUnreadableFiles, LayerThatCannotBeReadGivesNoPicture) {
    Fifos fifos;
    std::vector<Damage> cases = commonDamage(fifos);
    cases.insert(cases.end(), {
        {"cut short",
         [](const std::string& p) {
             const QByteArray bytes = fileBytes(QString::fromStdString(p));
             writeBytes(QString::fromStdString(p), bytes.left(bytes.size() / 2));
         },
         [](const std::string& p) { return quoted(p) + " is incomplete or damaged."; }},
        {"a decompression bomb", [](const std::string& p) { ASSERT_TRUE(writePngHeader(p, 20000, 14000)); },
         [](const std::string& p) { return "The picture in " + quoted(p) + " is too large (20000 \u00D7 14000 pixels)."; }},
    });
    for (const Damage& d : cases) {
        if (skipped(d)) continue;
        for (const Layer layer : {Layer::ClassicBackground, Layer::PresetTexture, Layer::PresetBackground, Layer::FrameMask}) {
            SCOPED_TRACE(std::string(d.what) + ", " + name(layer));
            QTemporaryDir dir;
            OwnResources resources;
            Engines e(writePhoto(dir, "photo.png", 40, 30));
            const Effect effect = layer == Layer::ClassicBackground ? Effect::Classic : Effect::Preset;
            // A detailed picture, so that half of its file is not a whole picture.
            const std::string file = layer == Layer::FrameMask ? resources.mask() : dir.filePath("layer.png").toStdString();
            savePicture(detailedPicture(64, 48), QString::fromStdString(file), "PNG");
            switch (layer) {
            case Layer::ClassicBackground: {
                SketchArguments a = e.classic.arguments();
                a.isBackgroundColor = false;
                a.bgImagepath = file;
                e.classic.setArguments(a);
                break;
            }
            case Layer::PresetTexture: e.preset.setArguments({0.9, 0, 1, file, ""}); break;
            case Layer::PresetBackground: e.preset.setArguments({0.9, 0, 1, "", file}); break;
            case Layer::FrameMask: break;
            }
            std::string failure;
            if (layer != Layer::FrameMask) {
                ASSERT_TRUE(e.save(effect, &failure)) << "the layer as chosen saves";
                d.make(file);
            } else {
                // The mask is read when the engine wakes: one that cannot be read then is
                // looked for again at the save.
                d.make(file);
                e.preset.awakeFromNib();
                ASSERT_FALSE(e.preset.pictures().mbanImgRef);
            }
            EXPECT_FALSE(e.save(effect, &failure));
            EXPECT_EQ(failure, d.reason(file));
            ::chmod(file.c_str(), 0600);
        }
    }
}

// ---- The save ------------------------------------------------------------------------------------

// Through the window: the save tells "The picture could not be saved." with the photo's name
// and the reason, and the file chosen, which already holds a picture, is left as it was.
TEST(SaveUnreadableFiles, SaveTellsWhyAndLeavesTheChosenFileAlone) {
    setResourcePath(DRAWLIGHT_SOURCE_RESOURCES);
    QTemporaryDir dir;
    const std::string photo = writePhoto(dir, "photo.png", 60, 40);
    const QString target = dir.filePath("kept.png");
    const QByteArray precious = fileBytes(QString::fromStdString(writePhoto(dir, "kept.png", 20, 10, 3)));
    MainMenu menu;
    Ui::MainWindow& u = menu.ui();
    menu.mainWindow()->show();
    menu.sketchModel.setImagepath(photo);
    menu.baseToolControl.loadImageSuccess();
    ASSERT_TRUE(waitUntil([&] { return !u.sketchView->isBusy() && menu.presetCtrl.pictures().presetImgRef; }, 60000));
    ASSERT_TRUE(QFile::remove(QString::fromStdString(photo)));
    u.popFormat->setCurrentIndex(2);
    emit u.popFormat->activated(2); // PNG
    for (const bool classic : {true, false}) {
        SCOPED_TRACE(classic ? "classic" : "preset");
        classic ? menu.baseToolControl.chooseClassicModel() : menu.baseToolControl.choosePresetModel();
        AnsweredAlerts alerts;
        AnsweredSavePanels panel([&](SavePanel&) { return target.toStdString(); });
        EXPECT_FALSE(saveAndWait(menu.baseToolControl));
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].messageText, "The picture could not be saved.");
        EXPECT_EQ(alerts.shown[0].informativeText, cannotBeOpened(photo));
        EXPECT_EQ(fileBytes(target), precious);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"kept.png"});
        EXPECT_FALSE(u.sketchView->isBusy());
        EXPECT_TRUE(u.save->isEnabled());
    }
}

} // namespace
