#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace test {

// A folder shared by every user, as the system's temporary folder is, with links of several
// users in it: what the link rule of the suite's writes (platform/file/write_target.h) is tried
// on. Giving links and folders to other users needs the superuser.

// Who owns a link or a leftover that a case makes: the user saving, another user, or the owner
// of the shared folder, a user of its own.
enum class SharedOwner { Saver, Other, FolderOwner };

inline constexpr uid_t kOtherUser = 65534;
inline constexpr uid_t kSharedFolderOwner = 4242;

// Why a test of the rule is skipped for an ordinary user.
inline constexpr const char* kSharedFolderNeedsSuperuser =
    "giving a link or a folder to another user (lchown) needs the superuser";

uid_t UidOf(SharedOwner owner);

struct SharedLink {
    std::string name;    // under the test's folder
    std::string target;  // as the link holds it
    SharedOwner owner;
};

// A folder of the test's, "home", holding the user's document "doc" (0640), and a folder
// "shared" of the given mode that belongs to kSharedFolderOwner, as the system's temporary
// folder (1777) belongs to its superuser; then the links, given to their owners.
void MakeSharedLayout(const std::filesystem::path& dir,
                      mode_t sharedMode,
                      const std::vector<SharedLink>& links);

// The layout with one link of another user, "shared/<name>", leading to "home/doc", in a folder
// that is sticky and writable by others: a save to the link is refused. Returns the link.
std::filesystem::path MakeForeignLink(const std::filesystem::path& dir, const std::string& name);

// What the user of a save that the rule refused at `link` is told: the link and the rule.
std::string RefusedLinkWords(const std::filesystem::path& link);

}  // namespace test
