/*
 * Creates the target's folder if needed, then hands the text to the platform's atomic write,
 * turning a failure of either step into an Outcome that names the path and the cause.
 */
#include "manager/whole_file.h"

#include <cstdint>
#include <span>
#include <string>
#include <system_error>

#include "platform/file/atomic_write.h"

namespace manager {

Outcome WriteWholeFile(const std::filesystem::path& path, std::string_view text) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        return Outcome::Failure(path.parent_path().string() +
                                " could not be created: " + ec.message());
    }
    // A view of the caller's text, not a copy; `text` must stay valid until the write returns.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                              text.size());
    if (const std::optional<std::string> failed =
            platform::file::WriteAtomicallyOrSayWhy(path, bytes)) {
        return Outcome::Failure(path.string() + " could not be written: " + *failed);
    }
    return Outcome::Success();
}

}  // namespace manager
