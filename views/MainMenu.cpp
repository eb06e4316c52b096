/*
 * Builds the main window from the interface description and wires it to the application's
 * controllers: outlets first, then the engines' control adapters, then the actions, then the three
 * picture browsers, and last each object's awakeFromNib. The window, its Ui description, the
 * controllers and the adapters all live in MainMenu, which hands the controllers raw pointers to
 * its own widgets and members, so the destructor stops every worker thread before the window goes.
 * builtInResources and checkResources list and check the pictures the window needs.
 */
#include "views/MainMenu.h"

#include "platform/appkit/Autoresizing.h"
#include "platform/appkit/FloatSlider.h"
#include "platform/appkit/PictureFile.h"
#include "views/ClassicBgBrowserView.h"
#include "views/MaskBrowserView.h"
#include "views/PresetBgBrowserView.h"
#include "platform/foundation/Resources.h"
#include "ui_MainMenu.h"
#include "views/BaseToolView.h"
#include "views/BrowserEffectsScroller.h"
#include "views/QualityView.h"

#include <QComboBox>
#include <QApplication>
#include <QIcon>
#include <QLineEdit>
#include <QMainWindow>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace {

// Tool icons are files among the resources, named by each button's "resourceIcon".
void loadButtonIcons(QWidget* root) {
    // Every button in the window at any depth; those without the property are left as they are.
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
        const QVariant name = b->property("resourceIcon");
        // A property "open.png" is read from resourcePath() + "/open.png".
        if (name.isValid()) b->setIcon(toolButtonIcon(resourcePath() + "/" + name.toString().toStdString()));
    }
}

} // namespace

MainMenu::MainMenu() : window_(std::make_unique<QMainWindow>()), ui_(std::make_unique<Ui::MainWindow>()) {
    // setupUi must run first: every later step reads widgets from ui_.
    ui_->setupUi(window_.get());
    loadButtonIcons(window_.get());
    // The scroll view takes ownership of each new bar and deletes the one it replaces; awake later
    // casts these bars back to BrowserEffectsScroller, so they must be in place before it.
    ui_->scrollView->setHorizontalScrollBar(new BrowserEffectsScroller(Qt::Horizontal));
    ui_->scrollView->setVerticalScrollBar(new BrowserEffectsScroller(Qt::Vertical));
    enableAutoresizing(window_->centralWidget());
    connectOutlets();
    connectEngineOutlets();
    connectActions();
    connectEngineActions();
    connectBrowsers();
    // Last, because the awakeFromNib steps use the outlets and adapters set above; the settings
    // panel, for one, skips containers still null and would never take them in.
    awake();
}

MainMenu::~MainMenu() {
    // No thread may reach a view once the first one goes: a save being written ends first (it
    // uses the engines), then the photos being read and the engines' workers, and what they
    // posted on their way out finds nobody.
    baseToolControl.stop();
    effectCtl.stopThread();
    presetCtrl.stopThread();
    // Then the window: its views hold outlets to the objects below.
    baseToolControl.setWindow(nullptr);
    window_.reset();
}

QWidget* MainMenu::mainWindow() const {
    return window_.get();
}

// Only pointer assignments: each view and controller gets the widgets it reaches, the tool
// controller also the other controllers and the shared model.
void MainMenu::connectOutlets() {
    Ui::MainWindow& u = *ui_;
    BaseToolView* strip = u.toolStrip;
    strip->load = u.load;
    strip->zoomin = u.zoomin;
    strip->zoomout = u.zoomout;
    strip->fittoscreen = u.fittoscreen;
    strip->actualsize = u.actualsize;
    strip->rotation = u.rotation;
    strip->showOrigin = u.showOrigin;
    strip->save = u.save;
    u.showOrigin->sketchView = u.sketchView;

    BrowserSettingView* panel = u.settingView;
    panel->classicView = u.classicView;
    panel->presetView = u.presetView;
    panel->classicBtn = u.classicBtn;
    panel->presetBtn = u.presetBtn;
    panel->classicField = u.classicField;
    panel->presetField = u.presetField;

    // Sketch view and document view point at each other; both also reach the tool controller.
    u.sketchView->basetCtrl = &baseToolControl;
    u.sketchView->docView = u.scrollDocView;
    u.sketchView->setProgress(u.progress);
    u.scrollDocView->sketchView = u.sketchView;
    u.scrollDocView->basetCtrl = &baseToolControl;
    u.scrollDocView->scrollImgView = u.scrollImgView;

    baseToolControl.setSketchModel(&sketchModel);
    baseToolControl.sketchView = u.sketchView;
    baseToolControl.browseView = panel;
    baseToolControl.baseToolView = strip;
    baseToolControl.scrollDocView = u.scrollDocView;
    QualityView* quality = u.qualityview;
    quality->popFormat = u.popFormat;
    quality->qualityslide = u.qualityslide;
    quality->quality = u.quality;
    quality->low = u.low;
    quality->high = u.high;
    quality->tfWidth = u.tfWidth;
    quality->tfHeight = u.tfHeight;
    quality->tipText = u.tipText;
    // The pop-up's items come from the table of formats, not from the description.
    quality->listFormats();
    baseToolControl.qualityview = quality;
    baseToolControl.ibmatrix = u.ibmatrix;
    baseToolControl.IMEffectCtrl = &effectCtl;
    baseToolControl.presetCtrl = &presetCtrl;
    // Undone with nullptr in the destructor before the window is reset.
    baseToolControl.setWindow(window_.get());
    baseToolControl.menuCtl = &menuController;
    // A save switches off the controls the engines' renders switch off.
    baseToolControl.shareBusyState(engineBusyState);

    menuController.loadItem = u.actionOpen;
    menuController.saveItem = u.actionSave;
    menuController.zoominItem = u.actionZoomIn;
    menuController.zoomoutItem = u.actionZoomOut;
    menuController.fittoscreenItem = u.actionFit;
    menuController.rotateItem = u.actionRotate;
}

void MainMenu::connectEngineOutlets() {
    Ui::MainWindow& u = *ui_;
    // The same busy state baseToolControl shares in connectOutlets: one object for all three
    // controllers.
    effectCtl.shareBusyState(engineBusyState);
    presetCtrl.shareBusyState(engineBusyState);
    // Assigned into members of this object: the engines below keep pointers to these members, not
    // copies, so each adapter lives exactly as long as MainMenu.
    pensizeSlide_ = SliderOutlet(u.pensizeSlide);
    moistureSlide_ = SliderOutlet(u.moistureSlide);
    colorizeSlide_ = SliderOutlet(u.colorizeSlide);
    brightnessSlide_ = SliderOutlet(u.brightnessSlide);
    contrastSlide_ = SliderOutlet(u.contrastSlide);
    alphaSlide_ = SliderOutlet(u.alphaSlide);
    presetBrightnessSlide_ = SliderOutlet(u.presetBrightnessSlide);
    presetContrastSlide_ = SliderOutlet(u.presetContrastSlide);
    moistureButton_ = CheckBoxOutlet(u.moistureButton);
    colorizeButton_ = CheckBoxOutlet(u.colorizeButton);
    pencolorButton_ = ColorWellOutlet(u.pencolorButton);
    backgroundColorWell_ = ColorWellOutlet(u.backgroundColorWell);

    // The classic engine reaches ten adapters, the preset engine below three sliders.
    effectCtl.sketchModel = &sketchModel;
    effectCtl.sketchView = u.sketchView;
    effectCtl.browserView = u.settingView;
    effectCtl.baseToolView = u.toolStrip;
    effectCtl.menuCtl = &menuController;
    effectCtl.pensizeSlide = &pensizeSlide_;
    effectCtl.pencolorButton = &pencolorButton_;
    effectCtl.moistureButton = &moistureButton_;
    effectCtl.moistureSlide = &moistureSlide_;
    effectCtl.colorizeButton = &colorizeButton_;
    effectCtl.colorizeSlide = &colorizeSlide_;
    effectCtl.brightnessSlide = &brightnessSlide_;
    effectCtl.contrastSlide = &contrastSlide_;
    effectCtl.backgroundColorWell = &backgroundColorWell_;
    effectCtl.colorPanel = &colorPanel_;

    presetCtrl.sketchModel = &sketchModel;
    presetCtrl.sketchView = u.sketchView;
    presetCtrl.browserView = u.settingView;
    presetCtrl.baseToolView = u.toolStrip;
    presetCtrl.menuCtl = &menuController;
    presetCtrl.alphaSlide = &alphaSlide_;
    presetCtrl.brightnessSlide = &presetBrightnessSlide_;
    presetCtrl.contrastSlide = &presetContrastSlide_;
}

void MainMenu::connectEngineActions() {
    Ui::MainWindow& u = *ui_;
    IMEffectController* classic = &effectCtl;
    PresetControl* preset = &presetCtrl;
    // Each slider's action hands the engine the adapter, not the slider, so the engine reads the
    // value through the same interface it uses to set it.
    auto onSlide = [](FloatSlider* s, SliderOutlet* outlet, auto action) {
        s->setAction([outlet, action](FloatSlider*) { action(outlet); });
    };
    onSlide(u.pensizeSlide, &pensizeSlide_, [classic](SliderOutlet* o) { classic->setPenSize(o); });
    onSlide(u.moistureSlide, &moistureSlide_, [classic](SliderOutlet* o) { classic->slideMoisture(o); });
    onSlide(u.colorizeSlide, &colorizeSlide_, [classic](SliderOutlet* o) { classic->slideOriginAlpha(o); });
    onSlide(u.brightnessSlide, &brightnessSlide_, [classic](SliderOutlet* o) { classic->slideBrightness(o); });
    onSlide(u.contrastSlide, &contrastSlide_, [classic](SliderOutlet* o) { classic->slideContrast(o); });
    onSlide(u.alphaSlide, &alphaSlide_, [preset](SliderOutlet* o) { preset->slideAlpha(o); });
    onSlide(u.presetBrightnessSlide, &presetBrightnessSlide_, [preset](SliderOutlet* o) { preset->slideBrightness(o); });
    onSlide(u.presetContrastSlide, &presetContrastSlide_, [preset](SliderOutlet* o) { preset->slideContrast(o); });

    CheckBoxOutlet* moisture = &moistureButton_;
    CheckBoxOutlet* colorize = &colorizeButton_;
    // clicked comes after the box has already toggled, so the engine reads the new state through
    // the adapter.
    QObject::connect(u.moistureButton, &QAbstractButton::clicked, u.moistureButton, [classic, moisture] { classic->isMoisture(moisture); });
    QObject::connect(u.colorizeButton, &QAbstractButton::clicked, u.colorizeButton, [classic, colorize] { classic->btnColorize(colorize); });

    ColorWellOutlet* pen = &pencolorButton_;
    ColorWellOutlet* background = &backgroundColorWell_;
    // The engine gets the adapter pointer, not the well, and reads the chosen colour from it.
    u.pencolorButton->setAction([classic, pen](ColorWell*) { classic->setPenColor(pen); });
    u.backgroundColorWell->setAction([classic, background](ColorWell*) { classic->setBackground(background); });

    // Reset buttons pass a null sender; the engines get no outlet for them.
    QObject::connect(u.classicResetButton, &QAbstractButton::clicked, u.classicResetButton, [classic] { classic->reset(nullptr); });
    QObject::connect(u.presetResetButton, &QAbstractButton::clicked, u.presetResetButton, [preset] { preset->resetArguments(nullptr); });
}

namespace {

// Puts a browser view over the whole of its area, following the area's size.
template <class View>
View* fillArea(QWidget* area) {
    // Installing the layout on area makes the view follow area's size; zero margins leave no
    // border of area showing.
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    // Parented to area, which deletes it with itself.
    auto* view = new View(area);
    layout->addWidget(view);
    return view;
}

template <class Controller, class View>
void connectBrowser(Controller& ctl, View* view, QAbstractButton* add, FloatSlider* zoom) {
    // The controller keeps the view twice, as its browser and as its backdrop, and the view points
    // back at the controller for its items, its delegate calls and its drops.
    ctl._imageBrowser = view;
    ctl.backdrop = view;
    view->setDataSource(&ctl);
    view->setDelegate(&ctl);
    view->setDraggingDestination(&ctl);
    Controller* c = &ctl;
    // The add button is the context object: the connection ends when the button is deleted, even
    // if the controller remains.
    QObject::connect(add, &QAbstractButton::clicked, add, [c] { c->addImageButtonClicked(); });
    zoom->setAction([c](FloatSlider* slider) { c->zoomSliderDidChange(slider); });
}

} // namespace

void MainMenu::connectBrowsers() {
    Ui::MainWindow& u = *ui_;
    // Made before connectBrowser hands them to their controllers; the pointers kept here are owned
    // by their areas, not by MainMenu.
    classicBgBrowserView_ = fillArea<ClassicBgBrowserView>(u.classicBgBrowserArea);
    maskBrowserView_ = fillArea<MaskBrowserView>(u.maskBrowserArea);
    presetBgBrowserView_ = fillArea<PresetBgBrowserView>(u.presetBgBrowserArea);
    connectBrowser(classicBgBrowserCtl, classicBgBrowserView_, u.classicAddButton, u.classicZoomSlider);
    connectBrowser(maskBrowserCtl, maskBrowserView_, u.maskAddButton, u.maskZoomSlider);
    connectBrowser(presetBgBrowserCtl, presetBgBrowserView_, u.presetBgAddButton, u.presetBgZoomSlider);
    // The classic controller and its view both reach the classic engine, and the engine reaches
    // back to the controller; the preset engine does the same with the mask and preset background
    // controllers.
    classicBgBrowserCtl.effectCtl = &effectCtl;
    classicBgBrowserView_->effectCtl = &effectCtl;
    effectCtl.classicBgBrowserCtl = &classicBgBrowserCtl;
    maskBrowserCtl.presetCtrl = &presetCtrl;
    presetBgBrowserCtl.presetCtrl = &presetCtrl;
    presetCtrl.maskbrowserCtl = &maskBrowserCtl;
    presetCtrl.presetBgBrowserCtl = &presetBgBrowserCtl;
}

void MainMenu::connectActions() {
    Ui::MainWindow& u = *ui_;
    BaseToolControl* c = &baseToolControl;
    // Connections use the button or action as context, so each ends when that widget is deleted
    // with the window.
    auto onClick = [](QAbstractButton* b, auto fn) { QObject::connect(b, &QAbstractButton::clicked, b, fn); };
    auto onTrigger = [](QAction* a, auto fn) { QObject::connect(a, &QAction::triggered, a, fn); };

    onClick(u.load, [c] { c->loadImage(); });
    onClick(u.zoomin, [c] { c->zoomIn(); });
    onClick(u.zoomout, [c] { c->zoomOut(); });
    onClick(u.fittoscreen, [c] { c->fitToScreen(); });
    onClick(u.actualsize, [c] { c->autualSize(); });
    onClick(u.rotation, [c] { c->rotation(); });
    // The press shows the photo; the end of the press, wherever the mouse is let go, shows the
    // picture again.
    QObject::connect(u.showOrigin, &QAbstractButton::released, u.showOrigin, [c] { c->showOrigin(); });
    onClick(u.save, [c] { c->saveToDisk(); });
    onClick(u.classicBtn, [c] { c->chooseClassicModel(); });
    onClick(u.presetBtn, [c] { c->choosePresetModel(); });

    QualityView* quality = u.qualityview;
    // activated fires only on a user's choice, not when code sets the current item.
    QObject::connect(u.popFormat, &QComboBox::activated, quality, [quality] { quality->changeFormat(); });
    u.qualityslide->setAction([quality](FloatSlider* s) { quality->changeQuality(s); });
    // Every text the user edits anywhere in the application: the size fields couple, any other
    // edit hides the size tip. Fields outside the window (the save panel's name) join when they
    // first get the focus.
    auto hook = [c](QLineEdit* field) {
        // The property marks a field already hooked; without it every focus gain would add another
        // connection and textDidChange would run once more per keystroke.
        if (field->property("reportsTextChanges").toBool()) return;
        field->setProperty("reportsTextChanges", true);
        // textEdited, unlike textChanged, fires only on the user's edits, so text set from code
        // reports nothing.
        QObject::connect(field, &QLineEdit::textEdited, field, [c, field] { c->textDidChange(field); });
    };
    for (QLineEdit* field : window_->findChildren<QLineEdit*>()) hook(field);
    // The window is the context, so this application-wide connection goes when the window is reset
    // in the destructor.
    QObject::connect(qApp, &QApplication::focusChanged, window_.get(), [hook](QWidget*, QWidget* now) {
        if (auto* field = qobject_cast<QLineEdit*>(now)) hook(field);
    });

    onTrigger(u.actionOpen, [c] { c->loadImage(); });
    onTrigger(u.actionSave, [c] { c->saveToDisk(); });
    // Quitting closes the window, so the question about unsaved changes comes first.
    QMainWindow* window = window_.get();
    onTrigger(u.actionQuit, [window] { window->close(); });
    onTrigger(u.actionZoomIn, [c] { c->zoomIn(); });
    onTrigger(u.actionZoomOut, [c] { c->zoomOut(); });
    onTrigger(u.actionFit, [c] { c->fitToScreen(); });
    onTrigger(u.actionActualSize, [c] { c->autualSize(); });
    onTrigger(u.actionRotate, [c] { c->rotation(); });
    onTrigger(u.actionFlipVertical, [c] { c->flipVertical(); });
    onTrigger(u.actionFlipHorizontal, [c] { c->flipHorizon(); });
    onTrigger(u.actionHelp, [c] { c->help(); });
    onTrigger(u.actionVornel, [c] { c->helpVornel(); });
    onTrigger(u.actionSelvane, [c] { c->helpSelvane(); });
    onTrigger(u.actionTindrel, [c] { c->helpTindrel(); });
    onTrigger(u.actionMarrowen, [c] { c->helpMarrowen(); });
    // Review goes to the application delegate, not to the tool controller.
    UntitledAppDelegate* delegate = &appDelegate;
    onTrigger(u.actionReview, [delegate] { delegate->review_app(); });
}

void MainMenu::awake() {
    Ui::MainWindow& u = *ui_;
    // Settings panel first: it takes its containers in and hides itself before the engines wake.
    u.settingView->awakeFromNib();
    effectCtl.awakeFromNib();
    presetCtrl.awakeFromNib();
    // The browsers list their folders on threads of their own; the items show once the run
    // loop runs, and the first ones are then handed to the engines.
    classicBgBrowserCtl.awakeFromNib();
    maskBrowserCtl.awakeFromNib();
    presetBgBrowserCtl.awakeFromNib();
    // These casts hold only because the constructor installed BrowserEffectsScroller bars before
    // awake.
    static_cast<BrowserEffectsScroller*>(u.scrollView->horizontalScrollBar())->awakeFromNib();
    static_cast<BrowserEffectsScroller*>(u.scrollView->verticalScrollBar())->awakeFromNib();
}

// Every picture path the window depends on: the fixed ones, the two picture folders, and any named
// by a widget's "resourceIcon" or "backdrop" property, each path once.
BuiltInResources MainMenu::builtInResources() const {
    BuiltInResources r;
    // Fixed pictures the code reads by name; widget-named ones are added below.
    r.pictures = {"/mask.jpg", "/buttonbg.png", "/rightbg.png", "/DisplayBg.png",
                  "/classic.png", "/classic-a.png", "/preset.png", "/preset-a.png"};
    r.pictureFolders = {"/SketchBg.bundle", "/SketchMask.bundle"};
    for (const QWidget* w : window_->findChildren<QWidget*>()) {
        // A widget without the property gives an invalid value, whose string is empty, so it is
        // skipped.
        for (const char* property : {"resourceIcon", "backdrop"}) {
            const QString name = w->property(property).toString();
            if (name.isEmpty()) continue;
            // Paths get one leading slash to match the fixed list: "classic.png" and
            // "/classic.png" both give "/classic.png", found already present and not added twice.
            const std::string path = (name.startsWith('/') ? name : "/" + name).toStdString();
            if (std::find(r.pictures.begin(), r.pictures.end(), path) == r.pictures.end()) r.pictures.push_back(path);
        }
    }
    return r;
}

void MainMenu::checkResources() {
    // Off the main thread: the window shows at once, and the check reads every picture.
    resourceCheck_.start([resources = builtInResources(), folder = resourcePath()] {
        // Each problem is reported on its own line; none stops the application.
        for (const std::string& problem : resourceProblems(resources, folder))
            std::fprintf(stderr, "drawlight: a built-in resource cannot be used: %s\n", problem.c_str());
    });
}
