#include "service/model/document_file.h"

#include "platform/com/bstr.h"
#include "platform/file/regular_file.h"
#include "service/store/simple_stream.h"

namespace core {

std::optional<std::string> DocumentPath(const std::u16string& name) {
    if (name.empty()) {
        return std::nullopt;
    }
    std::optional<std::string> path = com::Utf16ToUtf8(name);
    if (!path || path->find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return path;
}

std::optional<std::vector<std::uint8_t>> ReadDocumentFile(const std::u16string& name) {
    const std::optional<std::string> path = DocumentPath(name);
    std::vector<std::uint8_t> data;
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

bool WriteDocumentFile(const std::u16string& name, const std::vector<std::uint8_t>& image) {
    const std::optional<std::string> path = DocumentPath(name);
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
