#include "Control/ImageBrowserController.h"

#include "platform/appkit/Alert.h"

bool isAddablePicture(const std::string& path, ImageReadStatus* status) {
    // A 1 x 1 box lets a JPEG (and a PNG) be decoded reduced; a damaged one is still found out.
    return readFirstImageCovering(path, 1, 1, nullptr, nullptr, status) != nullptr;
}

void reportRefusedAdditions(const std::vector<RefusedAddition>& refused) {
    if (refused.empty()) return;
    if (refused.size() == 1) {
        showAlert(Alert::Style::Warning, "The picture could not be added.",
                  imageReadFailureText(refused.front().path, refused.front().status));
        return;
    }
    // A folder full of other files must not make an alert taller than the screen.
    constexpr std::size_t kNamed = 10;
    std::string reasons;
    for (std::size_t i = 0; i < refused.size() && i < kNamed; ++i) {
        if (!reasons.empty()) reasons += "\n\n";
        reasons += imageReadFailureText(refused[i].path, refused[i].status);
    }
    if (refused.size() > kNamed) reasons += "\n\n… and " + std::to_string(refused.size() - kNamed) + " more.";
    showAlert(Alert::Style::Warning, std::to_string(refused.size()) + " files could not be added.", reasons);
}
