/*
 * Checks that the instance lock file lies in the isolated environment's "run" folder and that its
 * name has the expected prefix.
 */
#include "service/host/instance_lock_file.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace host {
namespace {

TEST(InstanceLock, FileLiesInTheRuntimeFolder) {
    test::IsolatedEnvironment env;
    EXPECT_EQ(InstanceLockFile().parent_path(), env.Root() / "run");
    EXPECT_TRUE(InstanceLockFile().filename().string().starts_with("DormaneIns"));
}

}  // namespace
}  // namespace host
