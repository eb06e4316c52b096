#pragma once
// The open and save flows of the main window's controller, which end on the main thread some
// time after they start: a test waits for their end on the event loop, with a deadline.

#include "Control/BaseToolControl.h"

#include "../TestSupport.h"

#include <memory>

// Starts a save (panel and all) and waits for it to end; answers whether a file was written.
// A save that never ends fails the test that waits for it.
inline bool saveAndWait(BaseToolControl& control, int timeoutMs = 60000) {
    auto written = std::make_shared<int>(-1);
    control.saveToDisk([written](bool w) { *written = w; });
    const bool ended = waitUntil([&] { return *written >= 0; }, timeoutMs);
    EXPECT_TRUE(ended) << "the save did not end";
    return *written == 1;
}

// Waits until the photo asked for last has been opened, or its failure told.
inline bool photoSettled(const BaseToolControl& control, int timeoutMs = 60000) {
    return waitUntil([&] { return !control.isOpeningPhoto(); }, timeoutMs);
}
