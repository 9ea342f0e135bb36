/*
 * Measures what the packet codec costs per packet and per byte, for a short set packet and for one
 * that carries a 190-byte record. GainFrame and PutGetFrame produce the wire bytes before the
 * timed loops, and Stream strings a thousand of them together for the scanning runs. The build
 * runs create a new packet in every iteration, while the parse runs reuse one packet object. The
 * memcpy runs copy the same frames or stream, so their rates can be set beside those of the codec.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "service/codec/bin_packet.h"
#include "service/codec/frame_scan.h"

// Packets built and serialized, parsed, and frames scanned out of a byte stream, each beside a
// plain memcpy of the same bytes in the same run.
namespace {

constexpr std::uint16_t kCmdGain = 18;
constexpr std::uint8_t kGroupM = 3;
constexpr std::size_t kRecordSize = 190;  // an output channel's record

// Makes the same calls as the loop of BM_GainBuildAndSerialize; keep the two alike, or the build,
// parse and copy figures stop describing one frame.
std::vector<std::uint8_t> GainFrame() {
    auto packet = CreateSetPacket(kCmdGain, 0);
    packet->SetAddress(3, kGroupM, -1200);
    return packet->Serialize();
}

// The counterpart of BM_PutGetBuildAndSerialize, with the same arguments and the same record size.
std::vector<std::uint8_t> PutGetFrame() {
    const std::vector<std::uint8_t> record(kRecordSize, 0x5A);
    auto packet = CreateBlockSetPacket(1, 2, 1, record.data(), record.size(), kPutGetChunkSize);
    return packet->Serialize();
}

// A receive stream: mostly GAIN reports with a record now and then, as a unit sends them.
std::vector<std::uint8_t> Stream() {
    const std::vector<std::uint8_t> gain = GainFrame();
    const std::vector<std::uint8_t> block = PutGetFrame();
    std::vector<std::uint8_t> stream;
    for (int i = 0; i < 1000; ++i) {
        // Every tenth frame is a record: i = 9, 19 and so on up to 999, which makes 900 gain
        // frames and 100 records. At the 16 and 216 bytes counted by the build runs, that is
        // 14,400 + 21,600 = 36,000 bytes.
        const std::vector<std::uint8_t>& frame = i % 10 == 9 ? block : gain;
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
}

// Creating and freeing the packet is part of the time. The output goes to one stack buffer, so the
// loop needs no vector for the result as GainFrame does.
void BM_GainBuildAndSerialize(benchmark::State& state) {
    std::uint8_t out[kMaxPacketSize];
    for (auto _ : state) {
        auto packet = CreateSetPacket(kCmdGain, 0);
        packet->SetAddress(3, kGroupM, -1200);
        benchmark::DoNotOptimize(packet->Serialize(out, sizeof out));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    // The frame length is written out here, while the parse and copy runs take it from the frame;
    // a change to the packet's layout has to be carried over by hand.
    state.SetBytesProcessed(state.iterations() * 16);
}

BENCHMARK(BM_GainBuildAndSerialize);

void BM_GainParse(benchmark::State& state) {
    const std::vector<std::uint8_t> frame = GainFrame();
    // Made once outside the loop, so its construction is not timed.
    CQVXBinPacket packet;
    for (auto _ : state) {
        benchmark::DoNotOptimize(packet.Parse(frame.data(), frame.size(), true, false));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(frame.size()));
}

BENCHMARK(BM_GainParse);

void BM_GainMemcpy(benchmark::State& state) {
    const std::vector<std::uint8_t> frame = GainFrame();
    std::uint8_t out[kMaxPacketSize];
    for (auto _ : state) {
        std::memcpy(out, frame.data(), frame.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(frame.size()));
}

BENCHMARK(BM_GainMemcpy);

void BM_PutGetBuildAndSerialize(benchmark::State& state) {
    // The record is prepared ahead of the loop; only wrapping it in a packet and serializing that
    // are timed.
    const std::vector<std::uint8_t> record(kRecordSize, 0x5A);
    std::uint8_t out[kMaxPacketSize];
    for (auto _ : state) {
        auto packet = CreateBlockSetPacket(1, 2, 1, record.data(), record.size(), kPutGetChunkSize);
        benchmark::DoNotOptimize(packet->Serialize(out, sizeof out));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    // 216 bytes a frame, of which 190 are the record and 26 the rest. It has to follow any change
    // to kRecordSize.
    state.SetBytesProcessed(state.iterations() * 216);
}

BENCHMARK(BM_PutGetBuildAndSerialize);

void BM_PutGetParse(benchmark::State& state) {
    const std::vector<std::uint8_t> frame = PutGetFrame();
    CQVXBinPacket packet;
    for (auto _ : state) {
        benchmark::DoNotOptimize(packet.Parse(frame.data(), frame.size(), true, false));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(frame.size()));
}

BENCHMARK(BM_PutGetParse);

void BM_PutGetMemcpy(benchmark::State& state) {
    const std::vector<std::uint8_t> frame = PutGetFrame();
    std::uint8_t out[kMaxPacketSize];
    for (auto _ : state) {
        std::memcpy(out, frame.data(), frame.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(frame.size()));
}

BENCHMARK(BM_PutGetMemcpy);

// Walks the stream frame by frame without parsing, which gives the base to subtract from
// BM_StreamScanAndParse to get the cost of parsing.
void BM_StreamScan(benchmark::State& state) {
    const std::vector<std::uint8_t> stream = Stream();
    std::int64_t frames = 0;
    for (auto _ : state) {
        std::size_t offset = 0;
        while (offset < stream.size()) {
            const FrameScan scan = ScanFrame(stream.data() + offset, stream.size() - offset);
            // Any other result ends this pass, since there is no frame length to move on by.
            if (scan.result != FrameScanResult::Frame) {
                break;
            }
            // The next scan starts behind both the skipped bytes and the frame: a 16-byte frame at
            // offset 32 with nothing skipped moves it to 48.
            offset += scan.skip + scan.length;
            ++frames;
        }
        benchmark::DoNotOptimize(offset);
    }
    // The counter has been adding up over all iterations, so it is not multiplied by their number
    // as the byte count is.
    state.SetItemsProcessed(frames);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
}

BENCHMARK(BM_StreamScan);

void BM_StreamScanAndParse(benchmark::State& state) {
    const std::vector<std::uint8_t> stream = Stream();
    CQVXBinPacket packet;
    std::int64_t frames = 0;
    for (auto _ : state) {
        std::size_t offset = 0;
        while (offset < stream.size()) {
            const FrameScan scan = ScanFrame(stream.data() + offset, stream.size() - offset);
            if (scan.result != FrameScanResult::Frame) {
                break;
            }
            // The frame begins after the skipped bytes, so they are added to the address, and only
            // the frame's own length is passed. The third argument is false here but true in the
            // single-frame runs, so the parse figures do not come from identical calls.
            packet.Parse(stream.data() + offset + scan.skip, scan.length, false, false);
            offset += scan.skip + scan.length;
            ++frames;
        }
        benchmark::DoNotOptimize(offset);
    }
    state.SetItemsProcessed(frames);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
}

BENCHMARK(BM_StreamScanAndParse);

void BM_StreamMemcpy(benchmark::State& state) {
    const std::vector<std::uint8_t> stream = Stream();
    std::vector<std::uint8_t> out(stream.size());
    for (auto _ : state) {
        std::memcpy(out.data(), stream.data(), stream.size());
        benchmark::ClobberMemory();
    }
    // The 1,000 is the number of frames Stream puts together and must change with its loop.
    state.SetItemsProcessed(state.iterations() * 1000);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
}

BENCHMARK(BM_StreamMemcpy);

}  // namespace
