#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace vt {

class CVComm;

// What the user of a channel implements. Data and events arrive on the channel's receive
// thread; a handler must not wait for the thread that owns the channel, which may be joining
// the receive thread at that moment.
class CVCommCallback {
  public:
    virtual ~CVCommCallback() = default;

    // Datagram data; returns the number of bytes used.
    virtual std::uint32_t Receive(CVComm& channel,
                                  const std::uint8_t* bytes,
                                  std::uint32_t length) = 0;

    // Stream data: every byte received and not yet consumed, oldest first. Returns how many of
    // them were consumed (0 to `length`); the rest is offered again, followed by newer bytes.
    virtual std::uint32_t OnReceive(CVComm& channel,
                                    const std::uint8_t* bytes,
                                    std::uint32_t length) = 0;

    virtual void OnStatus(CVComm& channel, std::uint16_t code) = 0;

    // Progress of opening and closing: see the event constants below.
    virtual void OnCommEvent(CVComm& channel, std::uint16_t type, std::uint16_t code) = 0;

    // Asked on the owner's thread while an Open waits for the peer: true gives the wait up and
    // the Open fails.
    virtual bool IsOpenAbandoned() { return false; }
};

enum class CommState : std::int32_t { Opening = 0, Open = 1, Closing = 2, Closed = 3 };

// A progress event (type, code) reported through OnCommEvent.
struct CommEvent {
    std::uint16_t type;
    std::uint16_t code;

    friend bool operator==(const CommEvent&, const CommEvent&) = default;
};

inline constexpr CommEvent kEventOpenBegins{1, 101};
inline constexpr CommEvent kEventResolving{1, 201};  // the host is no dotted address
inline constexpr CommEvent kEventCreatingSocket{1, 202};
inline constexpr CommEvent kEventConnecting{1, 203};
inline constexpr CommEvent kEventClosing{2, 103};         // by Close or by the receive thread
inline constexpr CommEvent kEventClosedByThread{4, 205};  // the receive thread has ended it

// Failure codes kept in the last-error field.
inline constexpr std::uint16_t kErrSocket = 1018;    // bad address, name, option, connect, thread
inline constexpr std::uint16_t kErrNoColon = 1019;   // the open text has no ':'
inline constexpr std::uint16_t kErrNoSocket = 1020;  // the socket could not be created
inline constexpr std::uint16_t kErrStalled = 1021;   // receive buffer full, callback consumed none

// A communication channel that reports received bytes and state events to one callback.
// Open, Close and Write belong to the owner's thread; the receive side calls the callback on
// its own thread. The callback is not owned and may be null.
class CVComm {
  public:
    static constexpr std::int32_t kKindComm = 0;
    static constexpr std::int32_t kKindSocket = 1;

    virtual ~CVComm();
    CVComm(const CVComm&) = delete;
    CVComm& operator=(const CVComm&) = delete;

    // `text` is the channel's address; true when the channel is open.
    virtual bool Open(std::u16string_view text) = 0;
    virtual bool Close() = 0;

    // Sends `length` bytes: the whole of them (returns `length`), or fails (returns -1).
    // Returns 0 without sending when the channel is not open.
    virtual std::int32_t Write(const std::uint8_t* bytes, std::uint32_t length) = 0;

    // Writes `text` up to its NUL. With a maximum length and a NUL within it, writes the bytes
    // before that NUL (nothing, returning 0, when the NUL is first).
    virtual std::int32_t WriteString(const char* text, std::uint32_t maxLength = 0);

    virtual CommState GetState() const { return m_state.load(); }

    // Milliseconds a caller should allow an exchange on this channel.
    virtual std::uint32_t GetTimeout() const { return 1000; }

    // The code of the latest failure (see the constants above), 0 after a successful Open.
    virtual std::uint16_t GetLastError() const { return m_lastError.load(); }

    // Why the latest Open failed, in the system's words where it gave some ("Connection
    // refused"); empty after a successful Open. The owner's thread only, after Open returned.
    const std::string& GetFailureText() const { return m_failureText; }

    // Hands received bytes to the callback; returns what it consumed (0 without a callback).
    virtual std::uint32_t OnReceive(const std::uint8_t* bytes, std::uint32_t length);
    virtual void OnStatus(std::uint16_t code);
    virtual void OnEvent(std::uint16_t type, std::uint16_t code);

    void OnEvent(CommEvent event) { OnEvent(event.type, event.code); }

    // Set by the owner while the channel is closed.
    void SetCallback(CVCommCallback* callback) { m_callback.store(callback); }

    CVCommCallback* GetCallback() const { return m_callback.load(); }

    std::int32_t GetKind() const { return m_kind; }

    // Live channels in the process.
    static std::int32_t InstanceCount();

  protected:
    explicit CVComm(std::int32_t kind = kKindComm);

    // Records `code` as the last error; always false, so failures can `return Fail(code)`.
    bool Fail(std::uint16_t code);
    // The same with the reason GetFailureText gives.
    bool Fail(std::uint16_t code, std::string text);

    std::atomic<CommState> m_state{CommState::Closed};
    std::atomic<std::uint16_t> m_lastError{0};
    std::string m_failureText;  // the owner's thread

  private:
    std::atomic<CVCommCallback*> m_callback{nullptr};
    const std::int32_t m_kind;
};

}  // namespace vt
