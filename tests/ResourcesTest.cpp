/*
 * Tests how the resource folder is found: the DRAWLIGHT_RESOURCES environment variable wins over a
 * path given to setResourcePath, which wins over the looked-up default, and trailing slashes are
 * dropped from each. The fixture unsets the variable before each test, then clears the override
 * and restores the variable afterwards, so every test starts from the looked-up path. A second
 * test reads the path from four threads while the main thread keeps switching the override.
 */
#include "platform/foundation/Resources.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Clears DRAWLIGHT_RESOURCES for the test and puts back what the environment had.
class Resources : public ::testing::Test {
protected:
    void SetUp() override {
        saved = qgetenv("DRAWLIGHT_RESOURCES");
        hadEnv = qEnvironmentVariableIsSet("DRAWLIGHT_RESOURCES");
        qunsetenv("DRAWLIGHT_RESOURCES");
    }
    void TearDown() override {
        setResourcePath("");
        if (hadEnv) qputenv("DRAWLIGHT_RESOURCES", saved);
    }
    QByteArray saved;
    bool hadEnv = false;
};

TEST_F(Resources, OverrideThenEnvironmentWin) {
    const std::string lookedUp = resourcePath();
    ASSERT_FALSE(lookedUp.empty());
    EXPECT_NE(lookedUp.back(), '/');

    setResourcePath("/tmp/own-resources/");
    EXPECT_EQ(resourcePath(), "/tmp/own-resources");
    // Both trailing slashes of the doubled ending are removed, not just one.
    qputenv("DRAWLIGHT_RESOURCES", "/opt/drawlight/res//");
    EXPECT_EQ(resourcePath(), "/opt/drawlight/res");
    qunsetenv("DRAWLIGHT_RESOURCES");
    EXPECT_EQ(resourcePath(), "/tmp/own-resources");
    setResourcePath("");
    EXPECT_EQ(resourcePath(), lookedUp);
}

TEST_F(Resources, SafeFromSeveralThreads) {
    std::atomic<bool> wellFormed{true};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                const std::string p = resourcePath();
                if (p.empty() || p.back() == '/') wellFormed = false;
            }
        });
    // Odd steps set a long path and even steps clear it, so readers run while the override changes
    // on every step.
    for (int i = 0; i < 2000; ++i) setResourcePath(i % 2 ? "/tmp/a-folder-with-a-long-name-" + std::to_string(i) : "");
    for (auto& t : readers) t.join();
    EXPECT_TRUE(wellFormed);
}

} // namespace
