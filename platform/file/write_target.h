#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/file/descriptor.h"

namespace platform::file {

// Whether the folder of status `folder` is sticky and writable by others, as the system's
// temporary folder is: a folder whose users the system protects from one another's links and
// removals.
bool IsSharedSticky(const struct stat& folder);

// The rule by which the system protects the users of a shared folder (the kernel's
// protected_symlinks): a symbolic link that stands in a folder that is sticky and writable by
// others, as the system's temporary folder is, is followed only when it belongs to the user
// following it (the effective user) or to the folder's owner. `folder` and `link` are the
// status of the folder and of the link itself (lstat).
bool MayFollowLink(const struct stat& folder, const struct stat& link);

// The error of a write refused by that rule: EACCES, equal to std::errc::permission_denied,
// whose message says "Permission denied" and why.
std::error_code LinkRefusedError();

// What the user of a write that failed with `error` is told: the system's words, led by the link
// the rule refused where that is what failed ("<link>: Permission denied (a symbolic link ...)").
std::string WriteErrorText(std::error_code error, const std::filesystem::path& refusedLink);

// Where a write of a path lands: the folder the file written is in, held open so that whatever
// is done there later happens in that very folder, and the file's name in it.
struct WriteTarget {
    Descriptor folder{-1};              // O_PATH
    std::string name;                   // never empty, ".", ".." or a symbolic link when found
    std::filesystem::path path;         // the folder's path without links, and the name
    std::filesystem::path refusedLink;  // on LinkRefusedError, the link the rule refused
};

// Finds where a write of `path` lands. Every symbolic link on the way, those of the folders and
// those at the end (through up to 40 links, as the kernel follows), is followed only under
// MayFollowLink, whatever the system's own setting, because a link followed here is never
// shown to the kernel; a link that leads nowhere leads to the file the write creates, and is
// judged all the same. Errors: LinkRefusedError (with `refusedLink`), EINVAL for a path without
// a file name, EISDIR for one whose links lead to a folder's name ("x/", "."), ELOOP, and those
// of looking at the folders on the way (ENOENT, ENOTDIR, EACCES). Any thread.
std::error_code FindWriteTarget(const std::filesystem::path& path, WriteTarget& target);

// The same for `path` relative to the folder held as `folder` (a descriptor of a folder, O_PATH
// too, which stays the caller's; AT_FDCWD for the current folder), whose path without links is
// `folderPath`: what is found lies where that very folder leads, whatever its path names now.
std::error_code FindWriteTargetAt(int folder,
                                  const std::filesystem::path& folderPath,
                                  const std::filesystem::path& path,
                                  WriteTarget& target);

// A folder found for what is written in it, held open so that whatever is done there later
// happens in that very folder.
struct WriteFolder {
    Descriptor folder{-1};              // O_PATH
    std::filesystem::path path;         // its path without links
    std::filesystem::path refusedLink;  // on LinkRefusedError, the link the rule refused
};

// Finds the folder `path` names, following every symbolic link on the way only as
// FindWriteTarget does. Where the path or the text of a link at its end ends in "/", "." or
// "..", that names a folder as the system takes it: a link made as "ln -s /data/registry/ l"
// leads to /data/registry, one to "registry/sub/.." too. Errors: those of FindWriteTarget but
// EISDIR (EINVAL for an empty path only), ENOTDIR where the path leads to what is no folder, and
// ENOENT where it leads nowhere. Any thread.
std::error_code FindWriteFolder(const std::filesystem::path& path, WriteFolder& found);

// The same, for a caller that can only hand a path on (to a library that opens it itself):
// `path` becomes the path of the target, which holds no symbolic link. Between this call and
// the library's open a link planted at the end of that path would be followed unjudged, so the
// file should exist and be the caller's before it is called.
std::error_code FollowLinksToWrite(std::filesystem::path& path,
                                   std::filesystem::path* refusedLink = nullptr);

}  // namespace platform::file
