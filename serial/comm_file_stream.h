#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "serial/comm_codes.h"

namespace serial {

// A byte stream on a disk file: what a keypad file is read through. Saving never writes in
// place (the image's Save replaces the file whole). Not thread-safe: one thread at a time.
class CQVXCommFileStream {
  public:
    CQVXCommFileStream() = default;
    ~CQVXCommFileStream();
    CQVXCommFileStream(const CQVXCommFileStream&) = delete;
    CQVXCommFileStream& operator=(const CQVXCommFileStream&) = delete;

    // The file and the fopen mode the next Open uses; ignored while a file is open. The name is
    // used whole, never cut.
    void SetName(std::string fileName, std::string mode);

    // 0, or -1 with the last error: QVXComm_AlreadyOpen while a file is open,
    // QVXComm_OpenStringErr for an empty name or mode, QVXComm_NoOpen when it cannot be opened
    // or is no regular file (a FIFO or a device is refused at once, never waited on).
    int Open();
    // Reads exactly `count` bytes: `count`, or -1 with QVXComm_ReadError when fewer came.
    int Read(std::uint8_t* bytes, int count);
    void Close();

    eQVXCommError LastError() const { return m_lastError; }

  private:
    int Fail(eQVXCommError error);

    std::string m_fileName;
    std::string m_mode;
    std::FILE* m_file = nullptr;
    eQVXCommError m_lastError = QVXComm_NoError;
};

}  // namespace serial
