// Test runner: one offscreen QApplication for the whole run, so widget, timer and
// notification tests share the real event loop.
#include "support/TempFolder.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Made first and gone last: everything the run writes in the temporary folder is inside it.
    const RunTempFolder temp;
    int status = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    return status;
}
