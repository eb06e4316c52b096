// Drawlight: turns a photograph into a drawing.
#include "platform/appkit/Application.h"
#include "views/MainMenu.h"

int main(int argc, char** argv) {
    return applicationMain(argc, argv, [] {
        auto menu = std::make_unique<MainMenu>();
        menu->checkResources();
        return menu;
    });
}
