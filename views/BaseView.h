#pragma once
// Plain containers: they draw nothing, so the backdrop of the view behind them shows through.
// What they hold comes from the interface description.

#include <QWidget>

class BaseView : public QWidget {
    Q_OBJECT
public:
    explicit BaseView(QWidget* parent = nullptr) : QWidget(parent) {}
};
