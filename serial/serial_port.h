#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace serial {

// One serial device through termios, and nothing else: open, settings, modem lines, purge and
// bounded reads and writes. Reads never block (VMIN and VTIME 0, the descriptor non-blocking);
// their only wait is the first-byte wait a caller asks for. Not thread-safe: its owner decides
// which thread uses it.
class SerialPort {
  public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the device for reading and writing without making it the controlling terminal, and
    // for this holder only: exclusive mode and a non-blocking lock, either failing the open.
    // Remembers its settings so that Close can put them back.
    bool Open(const std::string& path);

    bool IsOpen() const { return m_fd >= 0; }

    // Puts back the settings found at Open, leaves exclusive mode and closes. Any time.
    void Close();

    std::optional<termios> Settings() const;
    bool Apply(const termios& settings);

    // Holds RTS on, or lets it go; a device without modem lines (a pseudo-terminal) counts as
    // done.
    bool SetRts(bool on);
    // Drops what is queued in both directions.
    void Purge();

    // What has arrived, up to `size` bytes, after waiting at most `firstByteWaitMs` (real time)
    // for the first; 0 when nothing came or the device failed.
    std::size_t Read(std::uint8_t* bytes, std::size_t size, int firstByteWaitMs);
    // Writes the bytes, waiting at most `waitMs` (real time) in all for the device to take
    // them; returns how many it took.
    std::size_t Write(const std::uint8_t* bytes, std::size_t size, int waitMs);

    // Raises DTR; as SetRts.
    bool RaiseDtr();

  private:
    bool SetModemLine(int line, bool on);

    int m_fd = -1;
    std::optional<termios> m_found;
};

// Reads piece after piece, without a pause, until a read brings nothing or `size` bytes came;
// each read waits at most `firstByteWaitMs` for its first byte. `onPiece` runs after each piece.
// Returns how many bytes came.
template <typename OnPiece>
std::size_t QuickRead(SerialPort& port,
                      std::uint8_t* bytes,
                      std::size_t size,
                      int firstByteWaitMs,
                      OnPiece&& onPiece) {
    std::size_t total = 0;
    while (total < size) {
        const std::size_t count = port.Read(bytes + total, size - total, firstByteWaitMs);
        if (count == 0) {
            break;
        }
        total += count;
        onPiece();
    }
    return total;
}

}  // namespace serial
