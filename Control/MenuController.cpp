/*
 * Enables or disables the six menu actions together; an unwired (null) action is skipped.
 */
#include "Control/MenuController.h"

#include <QAction>

void MenuController::setItemsEnabled(bool enabled) {
    for (QAction* item : {loadItem, saveItem, zoominItem, zoomoutItem, fittoscreenItem, rotateItem})
        if (item) item->setEnabled(enabled);
}

void MenuController::setItemUnabled() {
    setItemsEnabled(false);
}

void MenuController::setItemEnabled() {
    setItemsEnabled(true);
}
