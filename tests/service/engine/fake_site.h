#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "service/codec/bin_packet.h"
#include "service/engine/protocol_site.h"

namespace engine_test {

// One report of the engine to its site.
struct SiteEvent {
    enum class Kind { Update, Finish, Error, Loss, Animate, CredentialRequest, Connected };

    Kind kind;
    std::int32_t code = 0;  // percent, finish code, error number, or 1/0 for Connected
    std::u16string text;    // the update, error or loss, or why a connect failed
};

// A site that records what the engine tells it and answers from settings the test makes.
// Thread-safe; waits are bounded in real time (they only guard against a hang).
class FakeSite final : public IProtocolSite {
  public:
    static constexpr std::chrono::milliseconds kWaitLimit{20000};

    void FireAsyncUpdate(std::u16string_view text, std::int32_t percent) override;
    void FireAsyncFinish(eAsyncFinish code, std::u16string_view why) override;
    void FireAsyncError(std::int32_t code, std::u16string_view text) override;
    void FireAnimateComm() override;
    void FireAsyncRequestUserPassword() override;
    bool GetCredentials(std::u16string& user, std::u16string& password) override;
    void ReportAsyncError(std::u16string_view text, std::int32_t code) override;
    void SetConnected(bool on) override;
    bool IsResetPending() override;
    void ClearResetPending() override;
    bool GetUnitComm(UnitAddress unit) override;
    void SetUnitComm(UnitAddress unit, bool on) override;
    bool HasUnitAt(UnitAddress unit) override;
    void SetUnitConnectedFlag(UnitAddress unit, bool on) override;
    std::vector<UnitAddress> ListUnitsInComm() override;
    bool ReleaseSafetyMute(UnitAddress unit) override;
    void ReceivePacket(CQVXBinPacket& packet) override;

    // Settings.
    // Answers to credential requests, in order; when they run out the request is cancelled.
    void QueueCredentials(std::u16string user, std::u16string password);
    void SetResetPending(bool on);
    void SetUnits(std::vector<UnitAddress> units);  // in communication and held
    void SetSafetyMuted(std::vector<UnitAddress> units);
    // Called for each safety mute released (on the caller's thread).
    void OnRelease(std::function<void(UnitAddress)> action);

    // Records.
    std::vector<SiteEvent> Events() const;
    std::vector<SiteEvent> Events(SiteEvent::Kind kind) const;
    std::vector<std::int32_t> Finishes() const;
    std::vector<std::pair<std::int32_t, std::u16string>> Errors() const;  // FireAsyncError
    std::vector<std::pair<std::int32_t, std::u16string>> Losses() const;  // ReportAsyncError
    // Copies of the packets offered to the object tree.
    std::vector<CQVXBinPacket> Received() const;
    std::vector<UnitAddress> GivenUp() const;
    std::vector<UnitAddress> Released() const;
    int CredentialRequests() const;

    // Waits until `count` AsyncFinish events have come; false after the limit.
    bool WaitForFinishes(std::size_t count) const;
    bool WaitFor(const std::function<bool()>& condition) const;

  private:
    void Add(SiteEvent event);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<SiteEvent> m_events;
    std::deque<std::pair<std::u16string, std::u16string>> m_credentials;
    std::u16string m_user;
    std::u16string m_password;
    bool m_resetPending = false;
    std::vector<UnitAddress> m_units;
    std::vector<UnitAddress> m_offline;
    std::vector<UnitAddress> m_givenUp;
    std::vector<UnitAddress> m_muted;
    std::vector<UnitAddress> m_released;
    std::function<void(UnitAddress)> m_onRelease;
    std::vector<CQVXBinPacket> m_received;
    int m_credentialRequests = 0;
};

}  // namespace engine_test
