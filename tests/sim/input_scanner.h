#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/sim/wire_frame.h"

namespace sim {

// One piece of what the service wrote.
struct InputItem {
    enum class Kind {
        Line,      // a text line without its end (CR, LF or CR LF)
        Frame,     // a binary frame with a correct checksum
        BadFrame,  // a complete frame whose checksum is wrong
        Garbage,   // bytes that are neither a line nor a frame
    };

    Kind kind = Kind::Garbage;
    std::string line;
    sim::Frame frame;
    std::vector<std::uint8_t> bytes;  // the frame's or the garbage's bytes as received
};

// Cuts the byte stream of one connection into items. Before binary mode everything is text (a
// user name may hold any character); afterwards text lines and frames are interleaved: '@' opens
// a frame, a printable character a line. Not thread-safe; one per connection.
class InputScanner {
  public:
    // A line longer than this without its end is dropped as garbage.
    static constexpr std::size_t kMaxLine = 1024;

    void SetBinaryMode(bool on) { m_binary = on; }

    bool IsBinaryMode() const { return m_binary; }

    void Feed(const std::uint8_t* bytes, std::size_t length);

    // The next complete item, or nothing until more bytes come.
    std::optional<InputItem> Next();

    std::size_t Buffered() const { return m_buffer.size(); }

  private:
    std::optional<InputItem> NextText();
    std::optional<InputItem> NextMixed();
    std::optional<InputItem> TakeFrame();
    std::optional<InputItem> TakeLine(std::size_t end);
    InputItem TakeGarbage(std::size_t length);
    bool SkipLineEnds();

    std::vector<std::uint8_t> m_buffer;
    bool m_binary = false;
    bool m_lastWasCr = false;
};

}  // namespace sim
