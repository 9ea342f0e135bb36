#include "platform/registry/damage_teller.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace platform::registry {

namespace {

class DamageTeller {
  public:
    void TellBy(std::function<void(const std::string&)> tell) {
        {
            std::unique_lock lock(m_mutex);
            // A teller taken back is called no more once this returns; the thread that tells
            // may take it back from inside it.
            m_idle.wait(lock, [this] {
                return !m_telling || m_tellingThread == std::this_thread::get_id();
            });
            m_tell = std::move(tell);
        }
        Tell();
    }

    void Note(const std::string& message, bool lasting) {
        const std::lock_guard lock(m_mutex);
        if (!lasting || m_lasting.insert(message).second) {
            m_waiting.push_back(message);
        }
    }

    void Tell() {
        std::unique_lock lock(m_mutex);
        // One thread tells at a time; a message noted meanwhile is told by that thread.
        if (m_telling) {
            return;
        }
        m_telling = true;
        m_tellingThread = std::this_thread::get_id();
        while (m_tell && !m_waiting.empty()) {
            const std::string message = std::move(m_waiting.front());
            m_waiting.pop_front();
            const auto tell = m_tell;
            lock.unlock();
            try {
                tell(message);
            } catch (...) {
                // A teller that fails loses its message, never the registry call.
            }
            lock.lock();
        }
        m_telling = false;
        m_tellingThread = {};
        m_idle.notify_all();
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_idle;
    std::function<void(const std::string&)> m_tell;
    std::deque<std::string> m_waiting;
    // Every message of lasting damage noted, so that damage met again is told once.
    std::set<std::string> m_lasting;
    bool m_telling = false;
    std::thread::id m_tellingThread;
};

DamageTeller& Teller() {
    static DamageTeller teller;
    return teller;
}

}  // namespace

void TellDamageBy(std::function<void(const std::string& message)> tell) {
    Teller().TellBy(std::move(tell));
}

void NoteDamage(const std::string& message) {
    Teller().Note(message, false);
}

void NoteLastingDamage(const std::string& message) {
    Teller().Note(message, true);
}

void TellNotedDamage() {
    Teller().Tell();
}

}  // namespace platform::registry
