/*
 * Lays out a small folder tree in which files, folders and links belong to different users, for
 * tests of how writes treat links. MakeSharedLayout does the work, UidOf turns each link's owner
 * into a user id, and MakeForeignLink is the ready-made case of a refused link, whose message
 * RefusedLinkWords spells out.
 */
#include "tests/support/shared_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

namespace test {

namespace fs = std::filesystem;

uid_t UidOf(SharedOwner owner) {
    switch (owner) {
        case SharedOwner::Other:
            return kOtherUser;
        case SharedOwner::FolderOwner:
            return kSharedFolderOwner;
        case SharedOwner::Saver:
            break;
    }
    return geteuid();
}

void MakeSharedLayout(const fs::path& dir,
                      mode_t sharedMode,
                      const std::vector<SharedLink>& links) {
    fs::create_directories(dir / "home");
    WriteBytes(dir / "home" / "doc", {1, 2, 3});
    chmod((dir / "home" / "doc").c_str(), 0640);
    fs::create_directories(dir / "shared");
    ASSERT_EQ(chown((dir / "shared").c_str(), kSharedFolderOwner, kSharedFolderOwner), 0);
    // chmod sets the exact mode, sticky bit included, whatever the umask took away at creation.
    ASSERT_EQ(chmod((dir / "shared").c_str(), sharedMode), 0);
    for (const SharedLink& link : links) {
        fs::create_symlink(link.target, dir / link.name);
        const uid_t uid = UidOf(link.owner);
        // lchown changes the link itself; chown would follow it and give away the document.
        ASSERT_EQ(lchown((dir / link.name).c_str(), uid, uid), 0) << link.name;
    }
}

fs::path MakeForeignLink(const fs::path& dir, const std::string& name) {
    // The target is resolved from the link's own folder, so ../home/doc in shared leads to
    // home/doc under dir.
    MakeSharedLayout(dir, 01777, {{"shared/" + name, "../home/doc", SharedOwner::Other}});
    return dir / "shared" / name;
}

std::string RefusedLinkWords(const fs::path& link) {
    return link.string() +
           ": Permission denied (a symbolic link of another user, in a folder that is sticky and "
           "writable by others, is not followed)";
}

}  // namespace test
