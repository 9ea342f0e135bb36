#include "platform/sync/instance_lock.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace platform::sync {
namespace {
TEST(InstanceLock, OnlyOneHolderUntilReleased) {
    test::TempDir dir;
    const auto file = dir.Path() / "run" / "DormaneIns.lock";
    InstanceLock first(file);
    ASSERT_TRUE(first.IsHeld()) << first.Error();
    {
        InstanceLock second(file);
        EXPECT_FALSE(second.IsHeld());
        EXPECT_TRUE(second.Error().empty()) << "another holder is no error";
    }
    first.Release();
    EXPECT_FALSE(first.IsHeld());
    InstanceLock third(file);
    EXPECT_TRUE(third.IsHeld());
}

TEST(InstanceLock, UnusableFileIsAnErrorWithItsReason) {
    test::TempDir dir;
    InstanceLock lock(dir.Path());
    EXPECT_FALSE(lock.IsHeld());
    EXPECT_NE(lock.Error().find(dir.Path().string()), std::string::npos) << lock.Error();
}

}  // namespace
}  // namespace platform::sync
