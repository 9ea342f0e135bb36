#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The binary receive buffer of a connection: bytes as they arrive, cut into frames, with the
// units' 4-byte error markers (0x80 0x00 0x00 code) picked out of the bytes between frames.
// Not thread-safe: it belongs to the socket's receive thread.
class FrameBuffer {
  public:
    static constexpr std::size_t kCapacity = 21756;

    struct Item {
        enum class Kind {
            None,       // nothing more until further bytes arrive
            Frame,      // a whole frame with a correct checksum at the front
            UnitError,  // an error marker, already dropped
        };

        Kind kind = Kind::None;
        const std::uint8_t* frame = nullptr;  // Frame: its first byte, valid until the next call
        std::size_t length = 0;               // Frame: its length
        std::uint8_t code = 0;                // UnitError: the marker's code
    };

    // Appends as many of the bytes as fit; returns how many did.
    std::size_t Append(const std::uint8_t* bytes, std::size_t length);

    // The next item. Bytes that can never be part of a frame or a marker are dropped on the
    // way: garbage before a '@', and a '@' whose frame is bad (one byte at a time, so a frame
    // that starts inside it is still found). A frame stays in the buffer until DropFrame.
    Item Next();

    // Drops the frame that Next returned.
    void DropFrame(const Item& item);

    std::size_t Size() const { return m_bytes.size(); }

    // Size as a whole percentage of the capacity.
    std::size_t FillPercent() const { return m_bytes.size() * 100 / kCapacity; }

    void Clear() { m_bytes.clear(); }

  private:
    // Looks for a marker in the first `length` bytes; drops through it, or, when none is there,
    // everything but a possible marker cut off at the end of the range when `keepTail`.
    bool TakeMarker(std::size_t length, bool keepTail, std::uint8_t& code);
    void DropFront(std::size_t n);

    std::vector<std::uint8_t> m_bytes;
};
