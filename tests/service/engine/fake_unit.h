#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "service/codec/bin_packet.h"
#include "service/engine/protocol.h"

namespace engine_test {

// What the in-memory unit does when the engine talks to it.
struct FakeUnitScript {
    bool failOpen = false;
    std::string greeting = "user: ";  // sent as soon as the channel opens
    // A text line the engine wrote (without its line end) -> the text sent back.
    std::map<std::string, std::string> answers;
    // A frame the engine wrote -> the bytes sent back (none: silence).
    std::function<std::vector<std::uint8_t>(const CQVXBinPacket& frame)> onFrame;
};

// The usual unit: logs in "admin" / "secret" at the given level ('A', 'M', 'U'; 0 for none),
// engages binary mode and answers the text discovery as unit 3/0.
FakeUnitScript AdminUnit(char level = 'A');

class FakeChannel;

// An in-memory unit behind the channels an engine opens (the style's fake transport): it
// records every byte the engine writes, answers from its script at once (on the writer's
// thread) and lets the test inject bytes and close the connection. Deliveries to the engine
// never overlap, as a socket's receive thread would not. Thread-safe.
class FakeUnit {
  public:
    explicit FakeUnit(FakeUnitScript script);
    ~FakeUnit();
    FakeUnit(const FakeUnit&) = delete;
    FakeUnit& operator=(const FakeUnit&) = delete;

    // For the engine's constructor; the unit must outlive the engine.
    CQVXProtocol::ChannelFactory Factory();

    void SetScript(FakeUnitScript script);

    // Bytes to the engine, as if they arrived in one read.
    void Send(std::string_view bytes);
    void Send(const std::vector<std::uint8_t>& bytes);
    // The peer ends the connection: closing, then closed by the receive thread.
    void PeerClose();

    std::vector<std::u16string> OpenTexts() const;
    std::vector<std::string> Lines() const;
    std::vector<CQVXBinPacket> Frames() const;
    std::size_t CountFrames(std::uint16_t command) const;
    std::string Written() const;
    // Writes the engine made, text and frames.
    std::size_t Writes() const;

  private:
    friend class FakeChannel;

    bool OnOpen(FakeChannel& channel, std::u16string_view text);
    void OnWrite(const std::uint8_t* bytes, std::size_t length);
    void OnClosed(FakeChannel& channel);
    void Deliver(std::string_view bytes);

    mutable std::mutex m_mutex;
    std::recursive_mutex m_deliveryMutex;
    FakeUnitScript m_script;
    FakeChannel* m_channel = nullptr;
    std::vector<std::u16string> m_openTexts;
    std::string m_written;
    std::size_t m_writes = 0;
    std::string m_partialLine;
    std::vector<std::string> m_lines;
    std::vector<CQVXBinPacket> m_frames;
};

// A unit's frame: port 0x0100, the given flags, device 3/0 unless set otherwise.
std::vector<std::uint8_t> UnitFrame(CQVXBinPacket packet,
                                    std::uint8_t deviceType = 3,
                                    std::uint8_t deviceId = 0,
                                    std::uint16_t port = 0x0100);

// The unit's echo of a set the engine wrote: the same packet with a port.
std::vector<std::uint8_t> Echo(const CQVXBinPacket& sent);

// Joins byte strings.
std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts);

}  // namespace engine_test
