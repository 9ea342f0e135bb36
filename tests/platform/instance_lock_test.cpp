/*
 * Tests that an InstanceLock admits one holder per file, and that a lock held elsewhere is told
 * apart from a file that can't be used: both leave IsHeld false, but only the second sets Error.
 */
#include "platform/sync/instance_lock.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/temp_dir.h"

namespace platform::sync {
namespace {
TEST(InstanceLock, OnlyOneHolderUntilReleased) {
    test::TempDir dir;
    // The "run" folder doesn't exist yet; taking the lock has to create it.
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
    // `first` is still alive here, so it is Release and not the destructor that frees the file.
    InstanceLock third(file);
    EXPECT_TRUE(third.IsHeld());
}

TEST(InstanceLock, UnusableFileIsAnErrorWithItsReason) {
    test::TempDir dir;
    std::filesystem::create_symlink(dir.Path() / "elsewhere", dir.Path() / "link.lock");
    std::ofstream(dir.Path() / "file") << "a file, not a folder";
    // In order: a folder, a symbolic link, a path below a regular file, and a relative path.
    for (const std::filesystem::path& file : {dir.Path(),
                                              dir.Path() / "link.lock",
                                              dir.Path() / "file" / "x.lock",
                                              std::filesystem::path("relative.lock")}) {
        InstanceLock lock(file);
        EXPECT_FALSE(lock.IsHeld()) << file;
        EXPECT_NE(lock.Error().find(file.string()), std::string::npos) << lock.Error();
    }
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "elsewhere")) << "the link is not followed";
    EXPECT_FALSE(std::filesystem::exists("relative.lock"));
}

}  // namespace
}  // namespace platform::sync
