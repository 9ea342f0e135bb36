/*
 * Two loops with fixed seeds, so a failing round repeats with the same build. One takes ten valid
 * frames in turn, makes one to four random edits and hands the bytes to Parse and ScanFrame; what
 * Parse accepts goes through CheckParsed, which serializes, merges and converts it. The other
 * builds lines from known words and stray bytes and carries the accepted ones to binary, to wire
 * bytes and back to text. Both count accepted inputs, so a change that makes nearly everything
 * fail early is noticed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "service/codec/bin_packet.h"
#include "service/codec/frame_scan.h"
#include "service/codec/text_packet.h"
#include "service/store/byte_order.h"
#include "tests/support/packet_test_support.h"

// Random mutations of valid frames and command lines: whatever comes in, Parse, the frame scan and
// the text parser neither crash nor read outside their input (the sanitizers of the test build
// watch every access), and what they accept is consistent.
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace Cmd = packet_test::Cmd;
using packet_test::Frame;

std::vector<Bytes> SeedFrames() {
    Bytes record(300);
    for (std::size_t i = 0; i < record.size(); ++i) {
        // The cast wraps, so byte 256 holds 0 again and the record has no byte range that is left
        // out.
        record[i] = static_cast<std::uint8_t>(i);
    }
    auto block = CreateBlockSetPacket(1, 2, 1, record.data(), record.size(), kPutGetChunkSize);
    return {
        Frame(Cmd::kGain, {0x03030000}),
        Frame(Cmd::kMute, {0x02020002}, {.port = 0x0100, .flags = 0x30}),
        Frame(Cmd::kFilter, {0x01030304, 0x000186A0, 0xFEA20046}),
        Frame(Cmd::kMtrx2, {0x01030000, 1, 2, 3, 4, 5, 6}),
        Frame(Cmd::kPutGet, {0x01090000, 1, 1}, {.flags = 0x60}),
        block->Serialize(),
        Frame(Cmd::kError, {std::uint32_t{Cmd::kGain} << 16, 0x80000005u}),
        Frame(Cmd::kLvlQuery, {2, 0x01030000, 0, 0x02030000, 0}),
        Frame(Cmd::kDial, {0x01110000, 0x35353531, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
        Frame(Cmd::kLabel, {0x01020000, 0x41424344, 0, 0, 0, 0, 0, 0, 0}),
    };
}

// Takes its own copy, so the seed stays intact for later rounds. Edits build on each other: a cut
// may be followed by a repaired word count and checksum, which gives a short but well-formed
// frame.
Bytes Mutate(Bytes bytes, std::mt19937& random) {
    std::uniform_int_distribution<int> pick(0, 7);
    const int mutations = 1 + pick(random) % 4;
    for (int m = 0; m < mutations; ++m) {
        const std::size_t size = bytes.size();
        // An earlier pass may have emptied the buffer, and a remainder by zero is undefined, so
        // the position is then fixed at 0 and the cases that write through it test size again.
        const std::size_t at = size == 0 ? 0 : random() % size;
        switch (pick(random)) {
            case 0:
                if (size != 0) {
                    bytes[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
                }
                break;
            case 1:
                if (size != 0) {
                    bytes[at] = static_cast<std::uint8_t>(random());
                }
                break;
            case 2:
                // Cuts to a length below the current one; position 0 leaves an empty input.
                bytes.resize(at);
                break;
            case 3:
                bytes.resize(size + random() % 64, static_cast<std::uint8_t>(random()));
                break;
            case 4:  // word count
                // The writes at offsets 6, 8 and 10 need the full 12 byte header, hence the same
                // test in the cases below.
                if (size >= 12) {
                    byte_order::StoreBe16(bytes.data() + 8, static_cast<std::uint16_t>(random()));
                }
                break;
            case 5:  // command
                if (size >= 12) {
                    byte_order::StoreBe16(bytes.data() + 6,
                                          static_cast<std::uint16_t>(random() % 200));
                }
                break;
            case 6:  // keep the checksum right so the deeper checks are reached
                if (size >= 12) {
                    byte_order::StoreBe16(bytes.data() + 10, PacketChecksum(bytes.data(), size));
                }
                break;
            default:
                if (size >= 12) {
                    // The count is rounded down: 30 bytes give (30 - 12) / 4 = 4 words, a frame of
                    // 28 bytes with 2 left over. The checksum is computed after this store because
                    // it is taken over the buffer that holds the count.
                    byte_order::StoreBe16(bytes.data() + 8,
                                          static_cast<std::uint16_t>((size - 12) / 4));
                    byte_order::StoreBe16(bytes.data() + 10, PacketChecksum(bytes.data(), size));
                }
                break;
        }
    }
    return bytes;
}

// Call this only for bytes that Parse accepted: the word count is read at offset 8 without a
// length test. A failed ASSERT leaves this function alone, and the caller's loop goes on.
void CheckParsed(CQVXBinPacket& packet,
                 const std::uint8_t* bytes,
                 std::size_t length,
                 bool translate) {
    const std::size_t frameLength = 12 + 4 * std::size_t{byte_order::LoadBe16(bytes + 8)};
    ASSERT_LE(frameLength, length);
    ASSERT_LE(frameLength, kMaxPacketSize);
    const Bytes wire = packet.Serialize();
    // An accepted packet may still serialize to nothing, and a translated one is not held to the
    // reread. The others must pass Parse again with the checksum test on.
    if (!wire.empty() && !translate) {
        EXPECT_LE(wire.size(), kMaxPacketSize);
        CQVXBinPacket again;
        EXPECT_TRUE(again.Parse(wire.data(), wire.size(), true, false))
            << "command " << packet.GetCommand();
    }
    CQVXBinPacket copy(packet);
    // Merging a packet's own copy into it must leave the two matching as request and reply.
    copy.MergeInto(&packet);
    EXPECT_TRUE(packet.MatchesReply(copy));
    CQVXTextPacket text;
    if (text.FromBinPacket(&packet, true)) {
        CQVXTextPacket reread;
        // The result is dropped on purpose: a text made from random words need not be readable, it
        // must only not crash the parser.
        reread.Parse(text.Format());
    }
    packet.GetToggleArg();
}

TEST(PacketMutation, ParseAndScanSurviveRandomFrames) {
    const std::vector<Bytes> seeds = SeedFrames();
    std::mt19937 random(20261213);
    int accepted = 0;
    for (int round = 0; round < 200000; ++round) {
        const Bytes mutated = Mutate(seeds[round % seeds.size()], random);
        // A heap block of exactly the input's size, so any read past it is caught.
        auto exact = std::make_unique<std::uint8_t[]>(mutated.size());
        std::copy(mutated.begin(), mutated.end(), exact.get());
        // The two low bits give the four settings in turn: round 1 checks only, round 2 translates
        // only, round 3 does both.
        const bool check = (round & 1) != 0;
        const bool translate = (round & 2) != 0;

        CQVXBinPacket packet;
        if (packet.Parse(exact.get(), mutated.size(), check, translate)) {
            ++accepted;
            CheckParsed(packet, exact.get(), mutated.size(), translate);
        } else {
            EXPECT_FALSE(packet.IsValid());
        }

        const FrameScan scan = ScanFrame(exact.get(), mutated.size());
        // Checked before the pointer is moved by skip below; a failure here ends the test.
        ASSERT_LE(scan.skip, mutated.size());
        if (scan.result == FrameScanResult::Frame) {
            ASSERT_LE(scan.skip + scan.length, mutated.size());
            CQVXBinPacket framed;
            // A whole frame with a right checksum parses unless the command table refuses it.
            if (framed.Parse(exact.get() + scan.skip, scan.length, true, false)) {
                EXPECT_LE(framed.GetWireSize(false), scan.length);
            }
        }
    }
    EXPECT_GT(accepted, 1000) << "the mutations should reach past the first checks";
}

std::string RandomLine(std::mt19937& random) {
    static const char* const kWords[] = {
        "#30",   "#1*",    "#**",      "#..",       "#3Z",    "#A1",        "#G0",     "GAIN",
        "MUTE",  "FILTER", "MTRX",     "DIAL",      "PRESET", "PUTGET",     "REFSEL",  "EREF",
        "LABEL", "AAMB",   "COMPRESS", "SYSCONFIG", "MTRX2",  "1",          "255",     "-1",
        "*",     "M",      "O",        "P",         "E",      "G",          "C",       "B",
        "Z",     "1.50",   "-6.5",     "99999",     "2",      "\"",         "\"a b\"", "A",
        "R",     "",       "0x10",     "1e3",       "12abc",  "192.168.1.1"};
    constexpr std::size_t kCount = sizeof kWords / sizeof kWords[0];
    std::string line;
    const int words = 1 + static_cast<int>(random() % 9);
    for (int w = 0; w < words; ++w) {
        // About one word in ten is a single byte of any value, NUL and non-ASCII included.
        if (random() % 10 == 0) {
            line.push_back(static_cast<char>(random() % 256));
        } else {
            // The order of kWords matters: its first seven entries are the address forms, and the
            // first word is drawn from those so that lines get past the address.
            line += kWords[w == 0 ? random() % 7 : random() % kCount];
        }
        // One word in eight gets no space after it and runs into the next, as in "GAIN255".
        if (random() % 8 != 0) {
            line.push_back(' ');
        }
    }
    return line;
}

TEST(PacketMutation, TextParserSurvivesRandomLines) {
    std::mt19937 random(1213);
    int accepted = 0;
    for (int round = 0; round < 100000; ++round) {
        const std::string line = RandomLine(random);
        CQVXTextPacket text;
        if (!text.Parse(line)) {
            continue;
        }
        ++accepted;
        CQVXBinPacket packet;
        if (!text.ToBinPacket(&packet)) {
            continue;
        }
        const Bytes wire = packet.Serialize();
        // Stricter than the frame test: once a line has become a packet, it must serialize and its
        // bytes must parse.
        ASSERT_FALSE(wire.empty()) << line;
        CQVXBinPacket parsed;
        ASSERT_TRUE(parsed.Parse(wire.data(), wire.size(), true, false)) << line;
        CQVXTextPacket back;
        if (back.FromBinPacket(&parsed, true)) {
            back.Format();
        }
    }
    EXPECT_GT(accepted, 500);
}

}  // namespace
