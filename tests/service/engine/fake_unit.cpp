/*
 * Plays the unit's side of a connection in memory. A channel made by the factory registers itself
 * with the unit when the engine opens it and gets the greeting; what the engine writes is
 * recorded, split into text lines or binary frames and answered from the script through Deliver,
 * the one path for bytes to the engine. One mutex guards the script and the records and is
 * released before the engine is called; a second, recursive one keeps deliveries apart and is
 * taken first where both are held.
 */
#include "tests/service/engine/fake_unit.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "service/store/byte_order.h"

namespace engine_test {

// Keeps just the open state and hands opens, writes and closes to the unit. Its destructor still
// calls the unit, to take itself off as the current channel, so the unit must outlive it.
class FakeChannel final : public vt::CVComm {
  public:
    explicit FakeChannel(FakeUnit& unit) : CVComm(kKindSocket), m_unit(unit) {}

    ~FakeChannel() override { m_unit.OnClosed(*this); }

    bool Open(std::u16string_view text) override {
        if (!m_unit.OnOpen(*this, text)) {
            return false;
        }
        return true;
    }

    bool Close() override {
        // The exchange lets one caller see Open, so a second Close, or a Close after PeerClose,
        // raises no further closing event.
        if (m_state.exchange(vt::CommState::Closed) == vt::CommState::Open) {
            OnEvent(vt::kEventClosing);
        }
        m_unit.OnClosed(*this);
        return true;
    }

    std::int32_t Write(const std::uint8_t* bytes, std::uint32_t length) override {
        if (m_state != vt::CommState::Open) {
            return 0;
        }
        m_unit.OnWrite(bytes, length);
        return static_cast<std::int32_t>(length);
    }

    void SetOpen() { m_state = vt::CommState::Open; }

    // Leaves the channel registered with the unit; Deliver drops bytes for it because it is no
    // longer open.
    void PeerClose() {
        if (m_state.exchange(vt::CommState::Closed) == vt::CommState::Open) {
            OnEvent(vt::kEventClosing);
            OnEvent(vt::kEventClosedByThread);
        }
    }

    bool IsOpen() const { return m_state == vt::CommState::Open; }

  private:
    FakeUnit& m_unit;
};

FakeUnitScript AdminUnit(char level) {
    FakeUnitScript script;
    // A level of 'M' puts "Level: M" ahead of "Authenticated" in the same answer; 0 leaves the
    // level line out.
    const std::string levelLine = level != 0 ? std::string("Level: ") + level + "\r\n" : "";
    script.answers = {
        {"admin", "pass: "},
        {"secret", levelLine + "Authenticated\r\n"},
        {"BinaryMode", "Binary Mode Engaged\r\n"},
        {"#.. UID", "#30 UID 00010300\r\n"},
    };
    return script;
}

FakeUnit::FakeUnit(FakeUnitScript script) : m_script(std::move(script)) {}

FakeUnit::~FakeUnit() = default;

CQVXProtocol::ChannelFactory FakeUnit::Factory() {
    return [this] { return std::make_unique<FakeChannel>(*this); };
}

void FakeUnit::SetScript(FakeUnitScript script) {
    std::lock_guard lock(m_mutex);
    m_script = std::move(script);
}

bool FakeUnit::OnOpen(FakeChannel& channel, std::u16string_view text) {
    std::string greeting;
    {
        std::lock_guard lock(m_mutex);
        m_openTexts.emplace_back(text);
        if (m_script.failOpen) {
            return false;
        }
        m_channel = &channel;
        greeting = m_script.greeting;
    }
    // The channel must be open before the greeting goes out, since Deliver drops bytes for a
    // closed one, and m_mutex must be free, since Deliver locks it again. The engine receives the
    // greeting before its Open call returns.
    channel.SetOpen();
    Deliver(greeting);
    return true;
}

void FakeUnit::OnClosed(FakeChannel& channel) {
    std::lock_guard lock(m_mutex);
    // A late close of an earlier channel must not unregister the one opened after it.
    if (m_channel == &channel) {
        m_channel = nullptr;
    }
}

void FakeUnit::OnWrite(const std::uint8_t* bytes, std::size_t length) {
    std::string answer;
    {
        std::lock_guard lock(m_mutex);
        m_written.append(reinterpret_cast<const char*>(bytes), length);
        ++m_writes;
        if (length >= kPacketHeaderSize && bytes[0] == kPacketStart) {
            // One write may carry several frames, each as long as its word count says.
            for (std::size_t at = 0; length - at >= kPacketHeaderSize;) {
                // The big-endian word count leaves out three words: a count of 1 gives (1 + 3) * 4
                // = 16 bytes. The cap keeps a frame cut short within this write and keeps length -
                // at from wrapping.
                const std::size_t words = (std::size_t{bytes[at + 8]} << 8) | bytes[at + 9];
                const std::size_t size = std::min((words + 3) * 4, length - at);
                CQVXBinPacket frame;
                frame.Parse(bytes + at, size, true, false);
                m_frames.push_back(frame);
                if (m_script.onFrame) {
                    // Runs with m_mutex held, so the script's function must not call back into the
                    // unit.
                    const std::vector<std::uint8_t> reply = m_script.onFrame(frame);
                    answer.append(reply.begin(), reply.end());
                }
                at += size;
            }
        } else {
            for (std::size_t i = 0; i < length; ++i) {
                const char c = static_cast<char>(bytes[i]);
                if (c != '\r' && c != '\n') {
                    m_partialLine.push_back(c);
                    continue;
                }
                // The '\n' of "\r\n" finds the line already taken and is skipped; an empty line is
                // therefore neither recorded nor answered. A line without its end stays in
                // m_partialLine for the next write.
                if (m_partialLine.empty()) {
                    continue;
                }
                m_lines.push_back(m_partialLine);
                const auto it = m_script.answers.find(m_partialLine);
                if (it != m_script.answers.end()) {
                    answer += it->second;
                }
                m_partialLine.clear();
            }
        }
    }
    // The answers to one write go out together, after m_mutex is released.
    Deliver(answer);
}

void FakeUnit::Deliver(std::string_view bytes) {
    // Recursive, because the engine may write from within OnReceive, and the answer to that write
    // is delivered on the same thread.
    std::lock_guard delivery(m_deliveryMutex);
    FakeChannel* channel;
    {
        std::lock_guard lock(m_mutex);
        channel = m_channel;
    }
    if (channel == nullptr || !channel->IsOpen()) {
        return;
    }
    // As a socket does: what is not consumed is offered again (an engine that stopped taking
    // bytes would loop here, so the offers are bounded).
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::size_t left = bytes.size();
    for (int offers = 0; left > 0 && offers < 1000; ++offers) {
        const std::uint32_t taken =
            channel->GetCallback()->OnReceive(*channel, data, static_cast<std::uint32_t>(left));
        data += taken;
        left -= taken;
    }
}

void FakeUnit::Send(std::string_view bytes) {
    Deliver(bytes);
}

void FakeUnit::Send(const std::vector<std::uint8_t>& bytes) {
    Deliver(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void FakeUnit::PeerClose() {
    std::lock_guard delivery(m_deliveryMutex);
    FakeChannel* channel;
    {
        std::lock_guard lock(m_mutex);
        channel = m_channel;
    }
    if (channel != nullptr) {
        channel->PeerClose();
    }
}

std::vector<std::u16string> FakeUnit::OpenTexts() const {
    std::lock_guard lock(m_mutex);
    return m_openTexts;
}

std::vector<std::string> FakeUnit::Lines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
}

std::vector<CQVXBinPacket> FakeUnit::Frames() const {
    std::lock_guard lock(m_mutex);
    return m_frames;
}

std::size_t FakeUnit::CountFrames(std::uint16_t command) const {
    std::lock_guard lock(m_mutex);
    std::size_t n = 0;
    for (const CQVXBinPacket& frame : m_frames) {
        n += frame.GetCommand() == command ? 1 : 0;
    }
    return n;
}

std::size_t FakeUnit::Writes() const {
    std::lock_guard lock(m_mutex);
    return m_writes;
}

std::string FakeUnit::Written() const {
    std::lock_guard lock(m_mutex);
    return m_written;
}

std::vector<std::uint8_t> UnitFrame(CQVXBinPacket packet,
                                    std::uint8_t deviceType,
                                    std::uint8_t deviceId,
                                    std::uint16_t port) {
    // The packet is a copy: its own device and port are overwritten, the caller's packet is not.
    packet.SetDeviceType(deviceType);
    packet.SetDeviceId(deviceId);
    packet.SetPort(port);
    return packet.Serialize();
}

std::vector<std::uint8_t> Echo(const CQVXBinPacket& sent) {
    CQVXBinPacket echo(sent);
    echo.SetPort(0x0100);
    return echo.Serialize();
}

std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> joined;
    for (const auto& part : parts) {
        joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
}

}  // namespace engine_test
