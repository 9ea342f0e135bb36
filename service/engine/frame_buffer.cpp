/*
 * Cuts a byte stream into frames and error markers. Append adds at the back; Next works from the
 * front, dropping what it has ruled out, until it can report an item or needs more bytes. A
 * reported frame stays at the front, so the caller must pass the item to DropFrame before Next can
 * move on, whereas a marker is already gone when it is reported.
 */
#include "service/engine/frame_buffer.h"

#include <algorithm>
#include <cstring>

#include "service/codec/frame_scan.h"

namespace {

constexpr std::uint8_t kMarkerStart = 0x80;
constexpr std::size_t kMarkerSize = 4;

}  // namespace

std::size_t FrameBuffer::Append(const std::uint8_t* bytes, std::size_t length) {
    // With 21750 bytes held and 10 offered, 6 are stored and 6 is returned; the other 4 are left
    // to the caller.
    const std::size_t n = std::min(length, kCapacity - m_bytes.size());
    m_bytes.insert(m_bytes.end(), bytes, bytes + n);
    return n;
}

void FrameBuffer::DropFront(std::size_t n) {
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

void FrameBuffer::DropFrame(const Item& item) {
    if (item.kind == Item::Kind::Frame) {
        DropFront(std::min(item.length, m_bytes.size()));
    }
}

bool FrameBuffer::TakeMarker(std::size_t length, bool keepTail, std::uint8_t& code) {
    std::size_t from = 0;
    while (from < length) {
        const auto* start = static_cast<const std::uint8_t*>(
            std::memchr(m_bytes.data() + from, kMarkerStart, length - from));
        if (start == nullptr) {
            break;
        }
        const std::size_t at = static_cast<std::size_t>(start - m_bytes.data());
        const std::size_t present = std::min(length - at, kMarkerSize);
        // Only the zero bytes of a marker tell it apart from a code-page character.
        bool zeros = true;
        // Checks only the zeros that have arrived: a lone 0x80 at the end of the range passes with
        // none checked and counts as a possible start.
        for (std::size_t i = 1; i < std::min(present, std::size_t{3}); ++i) {
            zeros = zeros && m_bytes[at + i] == 0;
        }
        if (zeros && present == kMarkerSize) {
            code = m_bytes[at + 3];
            DropFront(at + kMarkerSize);
            return true;
        }
        if (zeros && keepTail) {
            DropFront(at);  // the rest of the marker may still come
            return false;
        }
        // Moves on by one byte only, so in 80 80 00 00 05 the marker that starts at the second
        // byte is still found.
        from = at + 1;
    }
    DropFront(length);
    return false;
}

FrameBuffer::Item FrameBuffer::Next() {
    for (;;) {
        Item item;
        if (m_bytes.empty()) {
            return item;
        }
        const FrameScan scan = ScanFrame(m_bytes.data(), m_bytes.size());
        if (scan.skip > 0 || scan.result == FrameScanResult::NoStart) {
            // Bytes before a frame start can hold a marker only when it lies wholly before it.
            const bool beforeFrame = scan.result != FrameScanResult::NoStart;
            // A marker is reported before the frame behind it, which stays buffered for the next
            // call.
            if (TakeMarker(scan.skip, !beforeFrame, item.code)) {
                item.kind = Item::Kind::UnitError;
                return item;
            }
            if (!beforeFrame) {
                return item;
            }
            continue;
        }
        switch (scan.result) {
            case FrameScanResult::Incomplete:
                return item;
            case FrameScanResult::Bad:
                DropFront(1);
                continue;
            case FrameScanResult::Frame:
                item.kind = Item::Kind::Frame;
                item.frame = m_bytes.data();
                item.length = scan.length;
                return item;
            case FrameScanResult::NoStart:
                return item;
        }
    }
}
