#pragma once
// The container of the classic effect's controls in the settings panel; draws nothing.

#include <QWidget>

class ClassicView : public QWidget {
    Q_OBJECT
public:
    explicit ClassicView(QWidget* parent = nullptr) : QWidget(parent) {}
};
