/*
 * Incoming bytes pile up in one buffer, and each call for an item cuts one piece off its front, or
 * returns nothing and leaves an unfinished piece in place. The mode picks the cutter: text mode
 * looks only for line ends, mixed mode decides by the first byte. Besides the buffer, the cutters
 * share a flag telling whether the last line end was a CR, so a CR LF pair that arrives in two
 * reads still counts once.
 */
#include "tests/sim/input_scanner.h"

#include <algorithm>

#include "service/store/byte_order.h"

namespace sim {

namespace {

constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kLf = 10;

bool IsLineEnd(std::uint8_t b) {
    return b == kCr || b == kLf;
}

bool IsPrintable(std::uint8_t b) {
    return b >= 0x20 && b < 0x7F;
}

}  // namespace

void InputScanner::Feed(const std::uint8_t* bytes, std::size_t length) {
    m_buffer.insert(m_buffer.end(), bytes, bytes + length);
}

// The mode is looked up on each call, so bytes already buffered when it changes are cut by the new
// rules.
std::optional<InputItem> InputScanner::Next() {
    return m_binary ? NextMixed() : NextText();
}

// An LF right after a CR that ended a line belongs to that line's end.
bool InputScanner::SkipLineEnds() {
    // The flag survives an empty buffer, so an LF that comes with a later feed is still
    // recognised.
    if (m_lastWasCr && !m_buffer.empty() && m_buffer.front() == kLf) {
        m_buffer.erase(m_buffer.begin());
        m_lastWasCr = false;
    }
    return !m_buffer.empty();
}

std::optional<InputItem> InputScanner::NextText() {
    if (!SkipLineEnds()) {
        return std::nullopt;
    }
    const auto end = std::find_if(m_buffer.begin(), m_buffer.end(), IsLineEnd);
    if (end == m_buffer.end()) {
        // Exactly kMaxLine bytes without an end still wait; one more and the whole buffer goes.
        if (m_buffer.size() > kMaxLine) {
            return TakeGarbage(m_buffer.size());
        }
        return std::nullopt;
    }
    return TakeLine(static_cast<std::size_t>(end - m_buffer.begin()));
}

std::optional<InputItem> InputScanner::NextMixed() {
    while (SkipLineEnds()) {
        const std::uint8_t first = m_buffer.front();
        if (first == kFrameStart) {
            return TakeFrame();
        }
        // Bare line ends are dropped here, while NextText turns them into empty lines.
        if (IsLineEnd(first)) {
            m_lastWasCr = first == kCr;
            m_buffer.erase(m_buffer.begin());
            continue;
        }
        if (!IsPrintable(first)) {
            const auto end = std::find_if(m_buffer.begin(), m_buffer.end(), [](std::uint8_t b) {
                return IsPrintable(b) || IsLineEnd(b);
            });
            return TakeGarbage(static_cast<std::size_t>(end - m_buffer.begin()));
        }
        // '@' is itself printable, so it needs its own test to end the text where a frame opens.
        const auto end = std::find_if(m_buffer.begin(), m_buffer.end(), [](std::uint8_t b) {
            return !IsPrintable(b) || b == kFrameStart;
        });
        const auto length = static_cast<std::size_t>(end - m_buffer.begin());
        if (end == m_buffer.end()) {
            if (length > kMaxLine) {
                return TakeGarbage(length);
            }
            return std::nullopt;
        }
        if (IsLineEnd(*end)) {
            return TakeLine(length);
        }
        // Text cut short by a frame or a control byte never was a command line.
        return TakeGarbage(length);
    }
    return std::nullopt;
}

std::optional<InputItem> InputScanner::TakeFrame() {
    if (m_buffer.size() < kFrameHeaderSize) {
        return std::nullopt;
    }
    const std::size_t words = byte_order::LoadBe16(m_buffer.data() + 8);
    // The count is checked before waiting for the body; otherwise a corrupt count of 65535 would
    // hold the stream back for 262140 bytes. Only the start byte is dropped, so a real frame among
    // the following bytes can still be found.
    if (m_buffer[2] != 0 || words > kMaxWordCount) {
        return TakeGarbage(1);
    }
    const std::size_t length = kFrameHeaderSize + 4 * words;
    if (m_buffer.size() < length) {
        return std::nullopt;
    }
    InputItem item;
    const bool good =
        FrameChecksum(m_buffer.data(), length) == byte_order::LoadBe16(m_buffer.data() + 10);
    item.kind = good ? InputItem::Kind::Frame : InputItem::Kind::BadFrame;
    item.frame = DecodeFrame(m_buffer.data(), length);
    item.bytes.assign(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(length));
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(length));
    return item;
}

std::optional<InputItem> InputScanner::TakeLine(std::size_t end) {
    InputItem item;
    item.kind = InputItem::Kind::Line;
    item.line.assign(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(end));
    // The end byte must be read before the erase. For "admin\r\n" `end` is 5: six bytes go, and
    // the LF left over is swallowed by SkipLineEnds.
    m_lastWasCr = m_buffer[end] == kCr;
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(end + 1));
    return item;
}

InputItem InputScanner::TakeGarbage(std::size_t length) {
    InputItem item;
    item.kind = InputItem::Kind::Garbage;
    item.bytes.assign(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(length));
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(length));
    // An LF behind garbage is a line end of its own, not the tail of an earlier CR.
    m_lastWasCr = false;
    return item;
}

}  // namespace sim
