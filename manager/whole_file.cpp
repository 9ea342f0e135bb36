#include "manager/whole_file.h"

#include <fstream>
#include <string>
#include <system_error>

namespace manager {

Outcome WriteWholeFile(const std::filesystem::path& path, std::string_view text) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        return Outcome::Failure(path.parent_path().string() +
                                " could not be created: " + ec.message());
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        return Outcome::Failure(path.string() + " could not be written");
    }
    return Outcome::Success();
}

}  // namespace manager
