#include "Control/ImageBrowserController.h"

#include "platform/appkit/Alert.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

std::vector<AddedPicture> readAddedPictures(const std::vector<std::string>& paths) {
    std::vector<AddedPicture> read(paths.size());
    std::atomic<std::size_t> next{0};
    const auto readOn = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < paths.size();) {
            // A 1 x 1 box lets a JPEG (or a PNG) be decoded reduced; a damaged one is still found
            // out.
            read[i].readable = readFirstImageCovering(paths[i], 1, 1, nullptr, nullptr, &read[i].status) != nullptr;
        }
    };
    // A few at a time: a folder of photos is read several times faster, while no more than a
    // few large pictures are held at once.
    constexpr std::size_t kReaders = 4;
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t readers = std::min({kReaders, paths.size(), cores});
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < readers; ++t) {
        try {
            helpers.emplace_back(readOn);
        } catch (const std::system_error&) {
            break; // no thread to be had: this one reads the rest
        }
    }
    readOn();
    for (std::thread& helper : helpers) helper.join();
    return read;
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
