#include "service/model/document_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/com/bstr.h"
#include "service/store/simple_stream.h"

namespace core {

namespace {

std::optional<std::string> PathOf(const std::u16string& name) {
    if (name.empty()) {
        return std::nullopt;
    }
    return com::Utf16ToUtf8(name);
}

// The named file opened for binary reading; none for an empty or malformed name or a file that
// cannot be opened.
std::optional<std::ifstream> OpenForReading(const std::u16string& name) {
    const std::optional<std::string> path = PathOf(name);
    // A folder opens as a stream whose first read throws.
    std::error_code error;
    if (!path || std::filesystem::is_directory(*path, error)) {
        return std::nullopt;
    }
    std::ifstream file(*path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    return file;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadDocumentFile(const std::u16string& name) {
    std::optional<std::ifstream> file = OpenForReading(name);
    if (!file) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(*file),
                                   std::istreambuf_iterator<char>()};
    if (file->bad()) {
        return std::nullopt;
    }
    return data;
}

std::optional<std::vector<std::uint8_t>> ReadDocumentHead(const std::u16string& name,
                                                          std::size_t count) {
    std::optional<std::ifstream> file = OpenForReading(name);
    if (!file) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> head(count);
    file->read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(count));
    if (file->bad()) {
        return std::nullopt;
    }
    head.resize(static_cast<std::size_t>(file->gcount()));
    return head;
}

bool WriteDocumentFile(const std::u16string& name, const std::vector<std::uint8_t>& image) {
    const std::optional<std::string> path = PathOf(name);
    if (!path || image.size() > UINT32_MAX) {
        return false;
    }
    vt::CVSimpleStream stream;
    if (!stream.CopyFrom(image.data(), static_cast<std::uint32_t>(image.size()))) {
        return false;
    }
    // Documents hold the site's accounts: only their owner reads them.
    return stream.SaveToFile(*path, platform::file::Access::OwnerOnly);
}

}  // namespace core
