#pragma once
// Switches the six menu items that must not be used while an effect renders.

class QAction;

class MenuController {
public:
    // Outlets: open, save, zoom in, zoom out, fit, rotate.
    QAction* loadItem = nullptr;
    QAction* saveItem = nullptr;
    QAction* zoominItem = nullptr;
    QAction* zoomoutItem = nullptr;
    QAction* fittoscreenItem = nullptr;
    QAction* rotateItem = nullptr;

    // All six off / on, in the order of the outlets. No count is kept.
    void setItemUnabled();
    void setItemEnabled();

private:
    void setItemsEnabled(bool enabled);
};
