#include "service/objects/site_document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/com/bstr.h"
#include "service/store/byte_order.h"
#include "service/store/simple_stream.h"

namespace site_document {

namespace {

std::optional<std::string> PathOf(const std::u16string& name) {
    if (name.empty()) {
        return std::nullopt;
    }
    std::optional<std::string> path = com::Utf16ToUtf8(name);
    if (!path || path->find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return path;
}

// Closes the descriptor when the read ends, however it ends.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}

    ~FileDescriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }

    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return m_fd; }

  private:
    int m_fd;
};

bool ReadAll(int fd, std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool HasQfsExtension(std::u16string_view documentName) {
    const std::size_t dot = documentName.rfind(u'.');
    if (dot == std::u16string_view::npos) {
        return false;
    }
    const std::u16string_view extension = documentName.substr(dot + 1);
    static constexpr std::u16string_view kQfs = u"qfs";
    return std::equal(
        extension.begin(), extension.end(), kQfs.begin(), kQfs.end(), [](char16_t a, char16_t b) {
            return (a >= u'A' && a <= u'Z' ? a + (u'a' - u'A') : a) == b;
        });
}

std::uint32_t MarkerFor(std::u16string_view documentName) {
    return HasQfsExtension(documentName) ? kMarkerQfs : kMarkerCurrent;
}

ImageLocation LocateImage(std::u16string_view documentName, std::span<const std::uint8_t> file) {
    ImageLocation location;
    location.older = HasQfsExtension(documentName);
    if (file.size() < kMarkerSize) {
        return location;
    }
    const std::uint32_t first = byte_order::LoadLe32(file.data());
    if (location.older && first == kMarkerQfs) {
        location.older = false;
        location.offset = kMarkerSize;
    } else if (first == kMarkerCurrent) {
        location.offset = kMarkerSize;
    }
    return location;
}

ReadResult ReadDocument(const std::u16string& documentName) {
    ReadResult result;
    const std::optional<std::string> path = PathOf(documentName);
    if (!path) {
        result.error = ReadError::CannotOpen;
        return result;
    }
    FileDescriptor file(::open(path->c_str(), O_RDONLY | O_CLOEXEC));

    struct stat status {};

    if (file.Get() < 0 || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size < 0 || static_cast<std::uint64_t>(status.st_size) > kMaxDocumentBytes) {
        result.error = ReadError::CannotOpen;
        return result;
    }
    result.bytes.resize(static_cast<std::size_t>(status.st_size));
    if (!ReadAll(file.Get(), result.bytes)) {
        result.bytes.clear();
        result.error = ReadError::ReadFailed;
    }
    return result;
}

bool WriteDocument(const std::u16string& documentName, std::span<const std::uint8_t> image) {
    const std::optional<std::string> path = PathOf(documentName);
    if (!path || image.size() > kMaxDocumentBytes) {
        return false;
    }
    std::array<std::uint8_t, kMarkerSize> marker{};
    byte_order::StoreLe32(marker.data(), MarkerFor(documentName));
    vt::CVSimpleStream stream;
    if (!stream.Reserve(static_cast<std::uint32_t>(kMarkerSize + image.size())) ||
        !stream.Write(marker.data(), kMarkerSize) ||
        !stream.Write(image.data(), static_cast<std::uint32_t>(image.size()))) {
        return false;
    }
    // Documents hold the site's accounts: only their owner reads them.
    return stream.SaveToFile(*path, platform::file::Access::OwnerOnly);
}

}  // namespace site_document
