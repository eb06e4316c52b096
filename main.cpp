// Drawlight: turns a photograph into a drawing.
#include "platform/appkit/Application.h"
#include "views/MainMenu.h"

int main(int argc, char** argv) {
    return applicationMain(argc, argv, [] { return std::make_unique<MainMenu>(); });
}
