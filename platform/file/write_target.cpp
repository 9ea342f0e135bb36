#include "platform/file/write_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <string_view>
#include <utility>

namespace platform::file {

namespace {

namespace fs = std::filesystem;

// As many symbolic links as the kernel follows in one path.
constexpr int kMaxLinks = 40;
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

std::error_code ErrorOf(int error) {
    return {error, std::generic_category()};
}

class LinkRefusedCategory final : public std::error_category {
  public:
    const char* name() const noexcept override { return "symbolic link"; }

    std::string message(int) const override {
        return "Permission denied (a symbolic link of another user, in a folder that is sticky "
               "and writable by others, is not followed)";
    }

    std::error_condition default_error_condition(int value) const noexcept override {
        return {value, std::generic_category()};
    }
};

// The names of a path or of a link's text from left to right; a text that ends in '/' ends in
// ".", which names the folder itself, as a trailing '/' does.
void PushNames(std::string_view text, std::deque<std::string>& names) {
    std::deque<std::string> found;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('/', start), text.size());
        if (end > start) {
            found.emplace_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    if (!text.empty() && text.back() == '/') {
        found.emplace_back(".");
    }
    names.insert(names.begin(), found.begin(), found.end());
}

// The text of the link `name` in `folder`, however long.
std::error_code ReadLink(int folder, const std::string& name, std::string& text) {
    for (std::size_t size = 256;; size *= 2) {
        text.resize(size);
        const ssize_t length = ::readlinkat(folder, name.c_str(), text.data(), size);
        if (length < 0) {
            return ErrorOf(errno);
        }
        if (static_cast<std::size_t>(length) < size) {
            text.resize(static_cast<std::size_t>(length));
            return {};
        }
    }
}

// The path of the folder a walk of `path` from the current folder starts in: "/" for an
// absolute path.
std::error_code StartOf(const fs::path& path, fs::path& start) {
    std::error_code error;
    const bool absolute = !path.empty() && path.native().front() == '/';
    start = absolute ? fs::path("/") : fs::current_path(error);
    return error;
}

// What a walk of a path looks for: the place of a file it names, or the folder it names itself.
enum class Goal { File, Folder };

// The walk of `path` from the folder held as `start` (write_target.h, FindWriteTargetAt). For
// the File goal `target` takes the file's folder and name; for the Folder goal it takes the
// folder reached itself, `target.name` empty.
std::error_code Walk(
    int start, const fs::path& startPath, const fs::path& path, Goal goal, WriteTarget& target) {
    target.name.clear();
    target.path.clear();
    target.refusedLink.clear();
    if (path.empty() || (goal == Goal::File && !path.has_filename())) {
        return ErrorOf(EINVAL);
    }
    const bool absolute = path.native().front() == '/';
    target.folder =
        Descriptor(absolute ? ::open("/", kFolderFlags) : ::openat(start, ".", kFolderFlags));
    if (target.folder.Get() < 0) {
        return ErrorOf(errno);
    }
    // The folder reached so far, as a path without links: ".." is then its parent by name.
    std::error_code error;
    fs::path folderPath = absolute ? fs::path("/") : startPath;
    std::deque<std::string> names;
    PushNames(path.native(), names);
    int links = 0;
    while (!names.empty()) {
        const std::string name = std::move(names.front());
        names.pop_front();
        const bool last = names.empty();
        if (name == "." || name == "..") {
            if (last && goal == Goal::File) {
                return ErrorOf(EISDIR);
            }
            if (name == "..") {
                target.folder = Descriptor(::openat(target.folder.Get(), "..", kFolderFlags));
                if (target.folder.Get() < 0) {
                    return ErrorOf(errno);
                }
                folderPath = folderPath.parent_path();
            }
            continue;
        }

        struct stat status {};

        if (::fstatat(target.folder.Get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && last && goal == Goal::File) {
                target.name = name;
                target.path = folderPath / name;
                return {};
            }
            return ErrorOf(errno);
        }
        if (S_ISLNK(status.st_mode)) {
            if (++links > kMaxLinks) {
                return ErrorOf(ELOOP);
            }

            struct stat folder {};

            if (::fstat(target.folder.Get(), &folder) != 0) {
                return ErrorOf(errno);
            }
            if (!MayFollowLink(folder, status)) {
                target.refusedLink = folderPath / name;
                return LinkRefusedError();
            }
            std::string text;
            if ((error = ReadLink(target.folder.Get(), name, text))) {
                return error;
            }
            if (text.empty()) {
                return ErrorOf(ENOENT);
            }
            if (text.front() == '/') {
                target.folder = Descriptor(::open("/", kFolderFlags));
                if (target.folder.Get() < 0) {
                    return ErrorOf(errno);
                }
                folderPath = "/";
            }
            PushNames(text, names);
            continue;
        }
        if (last && goal == Goal::File) {
            target.name = name;
            target.path = folderPath / name;
            return {};
        }
        if (!S_ISDIR(status.st_mode)) {
            return ErrorOf(ENOTDIR);
        }
        // O_NOFOLLOW: a folder that became a link meanwhile is refused, never followed.
        target.folder =
            Descriptor(::openat(target.folder.Get(), name.c_str(), kFolderFlags | O_NOFOLLOW));
        if (target.folder.Get() < 0) {
            return ErrorOf(errno);
        }
        folderPath /= name;
    }
    if (goal == Goal::Folder) {
        target.path = folderPath;
        return {};
    }
    // Only "/" has no names; has_filename() above has refused it.
    return ErrorOf(EISDIR);
}

}  // namespace

bool IsSharedSticky(const struct stat& folder) {
    constexpr mode_t kShared = S_ISVTX | S_IWOTH;
    return (folder.st_mode & kShared) == kShared;
}

bool MayFollowLink(const struct stat& folder, const struct stat& link) {
    if (!IsSharedSticky(folder)) {
        return true;
    }
    const uid_t user = ::geteuid();
    return link.st_uid == user || link.st_uid == folder.st_uid;
}

std::error_code LinkRefusedError() {
    static const LinkRefusedCategory category;
    return {EACCES, category};
}

std::string WriteErrorText(std::error_code error, const fs::path& refusedLink) {
    if (error == LinkRefusedError() && !refusedLink.empty()) {
        return refusedLink.string() + ": " + error.message();
    }
    return error.message();
}

std::error_code FindWriteTarget(const fs::path& path, WriteTarget& target) {
    fs::path start;
    if (const std::error_code error = StartOf(path, start)) {
        return error;
    }
    return FindWriteTargetAt(AT_FDCWD, start, path, target);
}

std::error_code FindWriteTargetAt(int start,
                                  const fs::path& startPath,
                                  const fs::path& path,
                                  WriteTarget& target) {
    return Walk(start, startPath, path, Goal::File, target);
}

std::error_code FindWriteFolder(const fs::path& path, WriteFolder& found) {
    found.path.clear();
    found.refusedLink.clear();
    fs::path start;
    std::error_code error = StartOf(path, start);
    if (error) {
        return error;
    }
    WriteTarget target;
    error = Walk(AT_FDCWD, start, path, Goal::Folder, target);
    found.refusedLink = std::move(target.refusedLink);
    if (!error) {
        found.folder = std::move(target.folder);
        found.path = std::move(target.path);
    }
    return error;
}

std::error_code FollowLinksToWrite(fs::path& path, fs::path* refusedLink) {
    WriteTarget target;
    const std::error_code error = FindWriteTarget(path, target);
    if (refusedLink != nullptr) {
        *refusedLink = target.refusedLink;
    }
    if (!error) {
        path = target.path;
    }
    return error;
}

}  // namespace platform::file
