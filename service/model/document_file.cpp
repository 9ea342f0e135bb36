/*
 * Turns client-given document names into UTF-8 paths, reads whole files or their heads, saves
 * images and words the failure of a save. Reads and writes pass the name through DocumentPath
 * first, so a malformed name never reaches the file system. Saves go through a CVSimpleStream,
 * whose error and refused link a caller can hand on to WriteFailureText.
 */
#include "service/model/document_file.h"

#include "platform/com/bstr.h"
#include "platform/file/regular_file.h"
#include "platform/file/write_target.h"
#include "service/store/simple_stream.h"

namespace core {

std::optional<std::string> DocumentPath(const std::u16string& name) {
    if (name.empty()) {
        return std::nullopt;
    }
    std::optional<std::string> path = com::Utf16ToUtf8(name);
    // A NUL inside the path would end it early for system calls that take C strings, so a shorter
    // name than the one given would be opened.
    if (!path || path->find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return path;
}

std::optional<std::vector<std::uint8_t>> ReadDocumentFile(const std::u16string& name) {
    const std::optional<std::string> path = DocumentPath(name);
    std::vector<std::uint8_t> data;
    // A true result from the read means failure. The path is tested first so that an empty
    // optional is never dereferenced.
    if (!path || platform::file::ReadWholeFile(*path, data)) {
        return std::nullopt;
    }
    return data;
}

std::optional<std::vector<std::uint8_t>> ReadDocumentHead(const std::u16string& name,
                                                          std::size_t count) {
    const std::optional<std::string> path = DocumentPath(name);
    std::vector<std::uint8_t> head;
    if (!path || platform::file::ReadFileHead(*path, count, head)) {
        return std::nullopt;
    }
    return head;
}

std::error_code WriteDocumentFile(const std::u16string& name,
                                  const std::vector<std::uint8_t>& image,
                                  std::filesystem::path* refusedLink) {
    const std::optional<std::string> path = DocumentPath(name);
    if (!path) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    // The stream takes a 32-bit size; without this check the cast below would turn an image of
    // 4294967296 bytes into an empty one.
    if (image.size() > UINT32_MAX) {
        return std::make_error_code(std::errc::file_too_large);
    }
    vt::CVSimpleStream stream;
    if (!stream.CopyFrom(image.data(), static_cast<std::uint32_t>(image.size()))) {
        return std::make_error_code(std::errc::not_enough_memory);
    }
    // Documents hold the site's accounts: only their owner reads them.
    const bool saved = stream.SaveToFile(*path, platform::file::Access::OwnerOnly);
    // Set after a successful save too, but left untouched by the early returns above.
    if (refusedLink != nullptr) {
        *refusedLink = stream.GetRefusedLink();
    }
    return saved ? std::error_code() : stream.GetFileError();
}

std::u16string WriteFailureText(const std::u16string& name,
                                std::error_code error,
                                const std::filesystem::path& refusedLink) {
    if (error == platform::file::LinkRefusedError()) {
        return com::Utf8ToUtf16Lossy(platform::file::WriteErrorText(error, refusedLink));
    }
    // The errors of making or opening the file at its name.
    static constexpr std::errc kOpenFailures[] = {
        std::errc::invalid_argument,
        std::errc::permission_denied,
        std::errc::operation_not_permitted,
        std::errc::read_only_file_system,
        std::errc::no_such_file_or_directory,
        std::errc::not_a_directory,
        std::errc::is_a_directory,
        std::errc::too_many_symbolic_link_levels,
        std::errc::filename_too_long,
        std::errc::no_such_device_or_address,
        std::errc::text_file_busy,
        std::errc::too_many_files_open,
        std::errc::too_many_files_open_in_system,
    };
    const std::u16string reason = name + u": " + com::Utf8ToUtf16Lossy(error.message());
    // Comparing with std::errc goes through the portable error condition, so a system code such as
    // EACCES matches permission_denied. Errors outside the list, such as no_space_on_device, fall
    // through to the plain name and reason.
    for (const std::errc open : kOpenFailures) {
        if (error == open) {
            return std::u16string(kCannotOpenForWriting) + u" " + reason;
        }
    }
    return reason;
}

}  // namespace core
