#include "serial/comm_file_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <optional>

#include "platform/file/regular_file.h"

namespace serial {

namespace {

// The open flags of an fopen mode ("r", "wb", "a+" and the like); none for a mode fopen refuses.
std::optional<int> OpenFlagsOf(const std::string& mode) {
    const bool update = mode.find('+') != std::string::npos;
    switch (mode.front()) {
        case 'r':
            return update ? O_RDWR : O_RDONLY;
        case 'w':
            return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        case 'a':
            return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        default:
            return std::nullopt;
    }
}

// The file opened with `mode` as fopen would, but only a regular file, and without ever waiting:
// a FIFO or a device given as a keypad file would hold its caller for as long as it pleased.
std::FILE* OpenRegular(const std::string& name, const std::string& mode) {
    const std::optional<int> flags = OpenFlagsOf(mode);
    if (!flags) {
        return nullptr;
    }
    const int fd = platform::file::OpenRegularFile(name, *flags);
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, mode.c_str());
    if (file == nullptr) {
        ::close(fd);
    }
    return file;
}

}  // namespace

CQVXCommFileStream::~CQVXCommFileStream() {
    Close();
}

void CQVXCommFileStream::SetName(std::string fileName, std::string mode) {
    if (m_file != nullptr) {
        return;
    }
    m_fileName = std::move(fileName);
    m_mode = std::move(mode);
}

int CQVXCommFileStream::Open() {
    if (m_file != nullptr) {
        return Fail(QVXComm_AlreadyOpen);
    }
    if (m_fileName.empty() || m_mode.empty()) {
        return Fail(QVXComm_OpenStringErr);
    }
    m_file = OpenRegular(m_fileName, m_mode);
    return m_file != nullptr ? 0 : Fail(QVXComm_NoOpen);
}

int CQVXCommFileStream::Read(std::uint8_t* bytes, int count) {
    if (m_file == nullptr || count < 0) {
        return Fail(QVXComm_ReadError);
    }
    const std::size_t read = std::fread(bytes, 1, static_cast<std::size_t>(count), m_file);
    return read == static_cast<std::size_t>(count) ? count : Fail(QVXComm_ReadError);
}

void CQVXCommFileStream::Close() {
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

int CQVXCommFileStream::Fail(eQVXCommError error) {
    m_lastError = error;
    return -1;
}

}  // namespace serial
