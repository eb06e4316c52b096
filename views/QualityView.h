#pragma once
// The save panel's accessory: the format pop-up (the writable formats of imageFormats(), in
// its order), the quality slider with its texts and the size tip. The size fields join it
// while a save panel runs, each at its place beside its label, and go back to where they were
// kept afterwards. The chosen format and quality last for the whole run, so each save starts
// with those of the last one.

#include "Control/ViewOutlets.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class FloatSlider;
class QComboBox;
class QLabel;
class QLineEdit;
class SavePanel;

class QualityView : public QWidget, public SaveAccessory {
    Q_OBJECT
public:
    explicit QualityView(QWidget* parent = nullptr) : QWidget(parent) {}

    // Outlets, wired once at start-up and not owned.
    QComboBox* popFormat = nullptr;
    FloatSlider* qualityslide = nullptr;
    QLabel* quality = nullptr;
    QLabel* low = nullptr;
    QLabel* high = nullptr;
    QLineEdit* tfWidth = nullptr;
    QLineEdit* tfHeight = nullptr;
    QLabel* tipText = nullptr;

    float nQuality = 0.9f; // JPEG quality, 0.0 to 1.0
    // The chosen format: an index into writableImageFormats() (0 JPEG, 1 TIFF); any value
    // outside it is the last one, PNG.
    int nFormat = 0;
    // The panel of the last save; a format change while it runs changes its required type.
    std::shared_ptr<SavePanel> sp;

    // Lists the writable formats in the pop-up, by name, in the order nFormat counts them.
    void listFormats();

    // The slider's action.
    void changeQuality(const FloatSlider* sender);
    // The pop-up's action: takes the chosen format, shows the quality controls only for a
    // format that has a quality (JPEG).
    void changeFormat();

    QWidget* accessoryView() override { return this; }
    void setSavePanel(const std::shared_ptr<SavePanel>& panel) override { sp = panel; }
    int chosenFormat() const override { return nFormat; }
    float chosenQuality() const override { return nQuality; }
    SizeField sizeFieldOf(const QObject* sender) const override;
    long long sizeValue(SizeField field) const override;
    void setSizeValue(SizeField field, int value) override;
    void enableSizeFields() override;
    void placeSizeFields() override;
    void returnSizeFields() override;
    void setTipHidden(bool hidden) override;

    // The file extension the format at index nFormat requires.
    static const char* fileType(int format);

private:
    QLineEdit* sizeField(SizeField field) const;

    // Where the size fields are kept between panels.
    QPointer<QWidget> widthHome_, heightHome_;
    bool fieldsPlaced_ = false;
};
