/*
 * Plays the site that the engine talks to in tests. It records what the engine reports and answers
 * the engine's questions from state that the test sets up beforehand. One mutex guards both sides,
 * so the engine and the test may run on different threads, and the getters return copies. A test
 * typically sets units and credentials, starts the engine, waits with WaitFor or WaitForFinishes
 * and then reads the records.
 */
#include "tests/service/engine/fake_site.h"

#include <algorithm>

namespace engine_test {

namespace {

// The lists passed in are guarded members, so callers hold m_mutex during the search.
bool Contains(const std::vector<UnitAddress>& list, UnitAddress unit) {
    return std::find(list.begin(), list.end(), unit) != list.end();
}

}  // namespace

// Events of all kinds are stored through here, in order of arrival. The mutex is released before
// notifying, so that a woken waiter does not run straight into it.
void FakeSite::Add(SiteEvent event) {
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(event));
    }
    m_changed.notify_all();
}

// The percentage is kept in the event's code field.
void FakeSite::FireAsyncUpdate(std::u16string_view text, std::int32_t percent) {
    Add({SiteEvent::Kind::Update, percent, std::u16string(text)});
}

void FakeSite::FireAsyncFinish(eAsyncFinish code, std::u16string_view why) {
    Add({SiteEvent::Kind::Finish, code, std::u16string(why)});
}

void FakeSite::FireAsyncError(std::int32_t code, std::u16string_view text) {
    Add({SiteEvent::Kind::Error, code, std::u16string(text)});
}

void FakeSite::FireAnimateComm() {
    Add({SiteEvent::Kind::Animate, 0, {}});
}

void FakeSite::FireAsyncRequestUserPassword() {
    {
        // The inner block gives the mutex back before Add takes it again. Counting first means
        // that a test which sees the event also sees the new count.
        std::lock_guard lock(m_mutex);
        ++m_credentialRequests;
    }
    Add({SiteEvent::Kind::CredentialRequest, 0, {}});
}

// Returns true when no credentials are queued, leaving both arguments untouched, and false when it
// has filled them. Each queued pair is handed out once, oldest first.
bool FakeSite::GetCredentials(std::u16string& user, std::u16string& password) {
    std::lock_guard lock(m_mutex);
    if (m_credentials.empty()) {
        return true;
    }
    user = m_credentials.front().first;
    password = m_credentials.front().second;
    m_credentials.pop_front();
    return false;
}

// Stored as a Loss, not an Error, so that tests can tell the two kinds of report apart.
void FakeSite::ReportAsyncError(std::u16string_view text, std::int32_t code) {
    Add({SiteEvent::Kind::Loss, code, std::u16string(text)});
}

void FakeSite::SetConnected(bool on) {
    Add({SiteEvent::Kind::Connected, on ? 1 : 0, {}});
}

bool FakeSite::IsResetPending() {
    std::lock_guard lock(m_mutex);
    return m_resetPending;
}

void FakeSite::ClearResetPending() {
    std::lock_guard lock(m_mutex);
    m_resetPending = false;
}

// Units count as in communication unless they were switched off, so this is true even for a unit
// that is not in the unit list.
bool FakeSite::GetUnitComm(UnitAddress unit) {
    std::lock_guard lock(m_mutex);
    return !Contains(m_offline, unit);
}

void FakeSite::SetUnitComm(UnitAddress unit, bool on) {
    std::lock_guard lock(m_mutex);
    // Erasing first keeps a unit in the list at most once, however often it is switched off.
    std::erase(m_offline, unit);
    if (!on) {
        m_offline.push_back(unit);
    }
}

bool FakeSite::HasUnitAt(UnitAddress unit) {
    std::lock_guard lock(m_mutex);
    return Contains(m_units, unit);
}

// Only switching off is recorded. Repeated calls add repeated entries, so GivenUp also shows how
// often it happened.
void FakeSite::SetUnitConnectedFlag(UnitAddress unit, bool on) {
    std::lock_guard lock(m_mutex);
    if (!on) {
        m_givenUp.push_back(unit);
    }
}

// Keeps the order given to SetUnits and leaves out the units that are switched off.
std::vector<UnitAddress> FakeSite::ListUnitsInComm() {
    std::lock_guard lock(m_mutex);
    std::vector<UnitAddress> units;
    for (const UnitAddress& unit : m_units) {
        if (!Contains(m_offline, unit)) {
            units.push_back(unit);
        }
    }
    return units;
}

// Returns false for a unit that is not muted and records nothing. A release leaves the unit in the
// muted list, so a second call succeeds and is recorded again, unless the test's action changes
// the list.
bool FakeSite::ReleaseSafetyMute(UnitAddress unit) {
    std::function<void(UnitAddress)> action;
    {
        std::lock_guard lock(m_mutex);
        if (!Contains(m_muted, unit)) {
            return false;
        }
        m_released.push_back(unit);
        // Copied under the lock but called after it is released, so the action may call back into
        // this object, for example SetSafetyMuted.
        action = m_onRelease;
    }
    if (action) {
        action(unit);
    }
    return true;
}

void FakeSite::ReceivePacket(CQVXBinPacket& packet) {
    {
        std::lock_guard lock(m_mutex);
        m_received.push_back(packet);
    }
    m_changed.notify_all();
}

void FakeSite::QueueCredentials(std::u16string user, std::u16string password) {
    std::lock_guard lock(m_mutex);
    m_credentials.emplace_back(std::move(user), std::move(password));
}

void FakeSite::SetResetPending(bool on) {
    std::lock_guard lock(m_mutex);
    m_resetPending = on;
}

// Replaces the whole list. Units switched off earlier through SetUnitComm stay off.
void FakeSite::SetUnits(std::vector<UnitAddress> units) {
    std::lock_guard lock(m_mutex);
    m_units = std::move(units);
}

void FakeSite::SetSafetyMuted(std::vector<UnitAddress> units) {
    std::lock_guard lock(m_mutex);
    m_muted = std::move(units);
}

void FakeSite::OnRelease(std::function<void(UnitAddress)> action) {
    std::lock_guard lock(m_mutex);
    m_onRelease = std::move(action);
}

std::vector<SiteEvent> FakeSite::Events() const {
    std::lock_guard lock(m_mutex);
    return m_events;
}

std::vector<SiteEvent> FakeSite::Events(SiteEvent::Kind kind) const {
    // Filters a copy, so the mutex is held only while the events are copied.
    std::vector<SiteEvent> events = Events();
    std::erase_if(events, [kind](const SiteEvent& e) { return e.kind != kind; });
    return events;
}

std::vector<std::int32_t> FakeSite::Finishes() const {
    std::vector<std::int32_t> codes;
    for (const SiteEvent& e : Events(SiteEvent::Kind::Finish)) {
        codes.push_back(e.code);
    }
    return codes;
}

std::vector<std::pair<std::int32_t, std::u16string>> FakeSite::Errors() const {
    std::vector<std::pair<std::int32_t, std::u16string>> errors;
    for (const SiteEvent& e : Events(SiteEvent::Kind::Error)) {
        errors.emplace_back(e.code, e.text);
    }
    return errors;
}

std::vector<std::pair<std::int32_t, std::u16string>> FakeSite::Losses() const {
    std::vector<std::pair<std::int32_t, std::u16string>> losses;
    for (const SiteEvent& e : Events(SiteEvent::Kind::Loss)) {
        losses.emplace_back(e.code, e.text);
    }
    return losses;
}

std::vector<CQVXBinPacket> FakeSite::Received() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

std::vector<UnitAddress> FakeSite::GivenUp() const {
    std::lock_guard lock(m_mutex);
    return m_givenUp;
}

std::vector<UnitAddress> FakeSite::Released() const {
    std::lock_guard lock(m_mutex);
    return m_released;
}

int FakeSite::CredentialRequests() const {
    std::lock_guard lock(m_mutex);
    return m_credentialRequests;
}

// Also succeeds when more finishes than asked for have arrived. A test that needs an exact number
// has to check Finishes() afterwards.
bool FakeSite::WaitForFinishes(std::size_t count) const {
    return WaitFor([this, count] { return Finishes().size() >= count; });
}

// Returns false once kWaitLimit has passed. The condition is checked before the deadline, so it
// runs at least once.
bool FakeSite::WaitFor(const std::function<bool()>& condition) const {
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    for (;;) {
        // Called without holding m_mutex, because conditions use getters that lock it themselves.
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::unique_lock lock(m_mutex);
        // A change can slip in between the check and this wait, and its notification is then
        // missed. The 5 ms limit turns that into a short delay, and it also picks up changes that
        // notify nobody, such as a new entry in GivenUp.
        m_changed.wait_for(lock, std::chrono::milliseconds(5));
    }
}

}  // namespace engine_test
