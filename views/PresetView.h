#pragma once
// The container of the preset effect's controls in the settings panel; draws nothing.

#include <QWidget>

class PresetView : public QWidget {
    Q_OBJECT
public:
    explicit PresetView(QWidget* parent = nullptr) : QWidget(parent) {}
};
