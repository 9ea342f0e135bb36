#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>

#include "platform/file/descriptor.h"

namespace platform::file {

enum class Access {
    Default,    // read and write for everyone the umask allows, as a newly created file gets
    OwnerOnly,  // 0600: for files that hold what only their owner may read
};

// Replaces the file at `path` with `bytes`, whole or not at all. A symbolic link at `path` is
// followed (through up to 40 links): the file it leads to is replaced and the link stays; a
// link that leads nowhere gets the file created where it leads. A link that stands in a folder
// that is sticky and writable by others (as the system's temporary folder is) is followed only
// when it is the user's or the folder owner's, as the system follows one for any program; any
// other link on the way, at the end or in the folders, fails the save with LinkRefusedError
// (write_target.h), "Permission denied", before anything is written, created or renamed. The
// bytes go to a new temporary file in the folder of the file replaced, flushed to the disk and
// renamed over it, and the folder is flushed after the rename; the folder is the one the links
// led to when the save began, held open, so the save never lands elsewhere. The new file keeps
// the permission bits of the regular file it replaces (for OwnerOnly, only the owner's of
// them); a new file gets those of `access`. The temporary file has no name until just before
// the rename where the file system allows it (O_TMPFILE); elsewhere, and for that last step, it
// is the hidden `.tessaryn-save-` and six letters or digits, unique among writers. A writer
// holds its temporary file locked (flock) till the rename is done, and every writer first
// removes the temporary files in its folder that no writer holds, so what a writer that died
// mid-save left is gone with the next save of any file there. In a folder that is sticky and
// writable by others only the user's own such files are removed. On failure (a path without a
// file name is one) the old file is unchanged, the temporary file is removed and the error is
// returned. A file of any other name, such as `<name>.tmp` or `<name>.tmp-backup`, is never
// touched. Any thread; two writers of one path end with one of their contents whole. Where the
// link rule refused the save, `refusedLink` (when given) takes the link refused, for the user's
// message (WriteErrorText, write_target.h); else it is emptied.
std::error_code WriteAtomically(const std::filesystem::path& path,
                                std::span<const std::uint8_t> bytes,
                                Access access = Access::Default,
                                std::filesystem::path* refusedLink = nullptr);

// WriteAtomically for a caller that only tells its user of a failure: nothing once the file is
// in place, else the words of WriteErrorText (the link refused, where the rule refused one).
std::optional<std::string> WriteAtomicallyOrSayWhy(const std::filesystem::path& path,
                                                   std::span<const std::uint8_t> bytes,
                                                   Access access = Access::Default);

// The same write of the file `name` in the folder held as `folder` (a descriptor of a folder,
// O_PATH too, which stays the caller's), for a caller that found that folder itself
// (FindWriteTarget) and writes in that very folder whatever its path names meanwhile. `name` is
// a plain name in it; a symbolic link there is replaced, never followed.
std::error_code WriteAtomicallyAt(int folder,
                                  const std::string& name,
                                  std::span<const std::uint8_t> bytes,
                                  Access access = Access::Default);

// The same write in pieces, for content too large to hold in memory at once (the converter's
// settings documents): the temporary file is created on construction, Write appends to it, and
// Commit flushes it and renames it over `path` as WriteAtomically does. A writer destroyed
// without a successful Commit removes its temporary file and leaves the old file unchanged. One
// thread at a time; nothing may be written after Commit.
class AtomicFileWriter {
  public:
    explicit AtomicFileWriter(const std::filesystem::path& path, Access access = Access::Default);

    // The writer of `name` in the folder held as `folder`, as WriteAtomicallyAt writes it.
    AtomicFileWriter(int folder, std::string name, Access access = Access::Default);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // The first error so far (creating the temporary file included); none while all is well.
    std::error_code Error() const { return m_error; }

    // On LinkRefusedError, the link the rule refused; empty otherwise.
    const std::filesystem::path& RefusedLink() const { return m_refusedLink; }

    // Appends bytes; false, writing nothing, once any error has happened.
    bool Write(std::span<const std::uint8_t> bytes);

    // Puts the file in place; the first error of the whole write, if any, the old file then
    // unchanged.
    std::error_code Commit();

  private:
    void OpenTemporaryFile(Access access);
    void Discard();

    Descriptor m_folder{-1};  // the folder of the file replaced, where the links led (O_PATH)
    std::string m_name;       // the file's name in it
    std::string m_temporary;  // in the folder; empty while unnamed and once renamed or removed
    std::error_code m_error;
    std::filesystem::path m_refusedLink;
    Descriptor m_fd{-1};
};

// Flushes `folder` to the disk, so that a rename or removal in it survives a crash; best effort.
void SyncFolder(const std::filesystem::path& folder);

// The same for the folder held as `folder` (O_PATH too, which cannot be flushed itself).
void SyncHeldFolder(int folder);

}  // namespace platform::file
