#pragma once
// The main window as the application makes it from its description, shown offscreen and laid
// out before a test touches it.

#include "ui_MainMenu.h"
#include "views/MainMenu.h"

#include "../TestSupport.h"

#include <QMainWindow>
#include <gtest/gtest.h>

struct ShownWindow {
    MainMenu menu;
    Ui::MainWindow& u = menu.ui();

    ShownWindow() {
        menu.mainWindow()->show();
        EXPECT_TRUE(waitUntil([&] {
            return menu.mainWindow()->isVisible() && u.scrollView->viewport()->width() > 0 && u.toolStrip->width() > 0;
        }));
    }
};
