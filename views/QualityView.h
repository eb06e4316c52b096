#pragma once
// The save panel's accessory: the format pop-up (JPEG, TIFF, PNG) and the JPEG quality slider
// with its texts. The size fields join it while a save panel runs. The chosen format and
// quality last for the whole run, so each save starts with those of the last one.

#include <QWidget>

#include <memory>

class FloatSlider;
class QComboBox;
class QLabel;
class SavePanel;

class QualityView : public QWidget {
    Q_OBJECT
public:
    explicit QualityView(QWidget* parent = nullptr) : QWidget(parent) {}

    // Outlets, wired once at start-up and not owned.
    QComboBox* popFormat = nullptr;
    FloatSlider* qualityslide = nullptr;
    QLabel* quality = nullptr;
    QLabel* low = nullptr;
    QLabel* high = nullptr;

    float nQuality = 0.9f; // JPEG quality, 0.0 to 1.0
    int nFormat = 0;       // 0 JPEG, 1 TIFF, anything else PNG
    // The panel of the last save; a format change while it runs changes its required type.
    std::shared_ptr<SavePanel> sp;

    // The slider's action.
    void changeQuality(const FloatSlider* sender);
    // The pop-up's action: takes the chosen format, shows the quality controls only for JPEG.
    void changeFormat();

    // The file extension a format requires.
    static const char* fileType(int format);
};
