/*
 * Feeds arbitrary bytes to the binary parser, the frame scan and the text parser, and passes
 * accepted input on through conversion and output. Results are dropped: the target looks for
 * crashes and hangs, not for right answers.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "service/codec/bin_packet.h"
#include "service/codec/frame_scan.h"
#include "service/codec/text_packet.h"

// libFuzzer entry over the three readers of outside input: Parse (with each pair of flags), the
// frame scan and the text command parser. The first byte chooses the reader.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint8_t mode = data[0];
    ++data;
    --size;
    // The remainder picks the reader, and bits 4 and 8 give the Parse flags. Modes 0, 6, 9 and 12
    // all reach the first case and cover the four flag pairs.
    switch (mode % 3) {
        case 0: {
            CQVXBinPacket packet;
            if (packet.Parse(data, size, (mode & 4) != 0, (mode & 8) != 0)) {
                packet.Serialize();
                packet.GetToggleArg();
                CQVXTextPacket text;
                if (text.FromBinPacket(&packet, true)) {
                    text.Format();
                }
            }
            break;
        }
        case 1: {
            std::size_t offset = 0;
            while (offset < size) {
                const FrameScan scan = ScanFrame(data + offset, size - offset);
                if (scan.result == FrameScanResult::NoStart ||
                    scan.result == FrameScanResult::Incomplete) {
                    break;
                }
                // The offset must grow on each pass or the loop would not end. A bad frame has no
                // usable length, so it moves on by one byte past the skipped ones.
                offset += scan.skip + (scan.result == FrameScanResult::Frame ? scan.length : 1);
            }
            break;
        }
        default: {
            CQVXTextPacket text;
            if (text.Parse(std::string_view(reinterpret_cast<const char*>(data), size))) {
                CQVXBinPacket packet;
                if (text.ToBinPacket(&packet)) {
                    packet.Serialize();
                }
                text.Format();
            }
            break;
        }
    }
    return 0;
}
