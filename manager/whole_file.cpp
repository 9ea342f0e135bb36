#include "manager/whole_file.h"

#include <fstream>
#include <string>

namespace manager {

Outcome WriteWholeFile(const std::filesystem::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        return Outcome::Failure(path.string() + " could not be written");
    }
    return Outcome::Success();
}

}  // namespace manager
