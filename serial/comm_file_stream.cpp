#include "serial/comm_file_stream.h"

namespace serial {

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
    m_file = std::fopen(m_fileName.c_str(), m_mode.c_str());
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
