#pragma once
// Switches the six menu items that must not be used while an effect renders.

#include "Control/Outlets.h"

class QAction;

class MenuController : public MenuItemSwitch {
public:
    // Outlets: open, save, zoom in, zoom out, fit, rotate.
    QAction* loadItem = nullptr;
    QAction* saveItem = nullptr;
    QAction* zoominItem = nullptr;
    QAction* zoomoutItem = nullptr;
    QAction* fittoscreenItem = nullptr;
    QAction* rotateItem = nullptr;

    // All six off / on, in the order of the outlets. No count is kept.
    void setItemUnabled() override;
    void setItemEnabled() override;

private:
    void setItemsEnabled(bool enabled);
};
