// The memory freed by renders is given back to the system once the engines have been idle for a
// moment: once after a burst of renders, never in the middle of one.
#include "platform/foundation/MemoryGiveBack.h"

#include "EngineFakes.h"

namespace {

TEST(MemoryGiveBack, ComesOnceTheRendersHaveSettled) {
    QTemporaryDir dir;
    SketchImageModel model;
    ClassicRig rig{model};
    // Whatever was pending goes first.
    giveBackFreeMemoryWhenIdle();
    int before = freeMemoryGiveBacks();
    ASSERT_TRUE(waitUntil([&] { return freeMemoryGiveBacks() > before; }));

    rig.load(writePhoto(dir, "photo.png", 64, 48));
    before = freeMemoryGiveBacks();
    ASSERT_TRUE(waitUntil([&] { return rig.idle(); }));
    EXPECT_EQ(freeMemoryGiveBacks(), before) << "given back as the render ended, not once idle";
    EXPECT_TRUE(waitUntil([&] { return freeMemoryGiveBacks() > before; }));
}

TEST(MemoryGiveBack, RequestsCloseTogetherGiveBackOnce) {
    giveBackFreeMemoryWhenIdle();
    const int before = freeMemoryGiveBacks();
    giveBackFreeMemoryWhenIdle();
    giveBackFreeMemoryWhenIdle();
    ASSERT_TRUE(waitUntil([&] { return freeMemoryGiveBacks() > before; }));
    EXPECT_EQ(freeMemoryGiveBacks(), before + 1);
}

} // namespace
