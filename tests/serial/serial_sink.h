/*
 * Collects the events that serial and controller objects raise, so that a test can inspect them or
 * block until they arrive. Each sink callback packs its arguments into one event record and hands
 * it to the shared recorder base, which stores it under a mutex, wakes waiting threads and then
 * runs the optional follow-up callback. Readers get copies of the list, so recording may go on
 * while a test looks at them. Two small builders at the end make expected events to compare with
 * the recorded ones.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/object.h"
#include "serial/controller_interfaces.h"
#include "serial/serial_interfaces.h"
#include "tests/serial/image_sinks.h"

namespace serial::test {

struct SerialEvent {
    std::string kind;  // ReadText, Error, Update, WriteText, ReadBinary, WriteBinary, Heartbeat
    std::u16string text;
    std::int32_t value = 0;
    std::vector<std::uint8_t> bytes;

    // Leaves `bytes` out, so two ReadBinary events with the same count but different data compare
    // equal. A test that cares about the payload has to look at `bytes` itself.
    bool operator==(const SerialEvent& other) const {
        return kind == other.kind && text == other.text && value == other.value;
    }
};

// Lets GoogleTest print an event in a failure message. Like the equality, it shows kind, text and
// value but not the payload.
inline std::ostream& operator<<(std::ostream& out, const SerialEvent& event) {
    return out << event.kind << "(" << com::Utf16ToUtf8Lossy(event.text) << ", " << event.value
               << ")";
}

// Records events of any kind, and lets a test wait for them.
class EventRecorder {
  public:
    // Runs after each event is recorded, on the thread that raised it.
    void Then(std::function<void(const SerialEvent&)> then) {
        // Replaces any earlier callback. Add copies the callback under this same mutex, so an
        // event being recorded sees either the old one or the new one, whole.
        std::lock_guard lock(m_mutex);
        m_then = std::move(then);
    }

    // Returns a copy made under the lock, in the order of recording; later events or a Clear do
    // not change it.
    std::vector<SerialEvent> Events() const {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

    std::vector<SerialEvent> Of(const std::string& kind) const {
        std::vector<SerialEvent> found;
        // Events takes the lock itself, so this method must not hold it: the mutex is not
        // recursive. The filter then runs on the copy without blocking the raising thread.
        for (const SerialEvent& event : Events()) {
            if (event.kind == kind) {
                found.push_back(event);
            }
        }
        return found;
    }

    // Forgets the events but keeps the callback. Call it before the action under test when a wait
    // should not be met by earlier events.
    void Clear() {
        std::lock_guard lock(m_mutex);
        m_events.clear();
    }

    // Waits (real time, bounded) until `count` events of `kind` have come.
    bool WaitFor(const std::string& kind, std::size_t count = 1, int timeoutMs = 5000) {
        std::unique_lock lock(m_mutex);
        // The predicate is checked before the first sleep and again after each wake-up, so events
        // that came before the call count too. With two Updates already recorded, a wait for 2
        // returns at once, and one new Update is not enough for a wait for 4. On timeout the
        // result is the predicate's last value.
        return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            return static_cast<std::size_t>(
                       std::count_if(m_events.begin(), m_events.end(), [&](auto& e) {
                           return e.kind == kind;
                       })) >= count;
        });
    }

    // Waits (real time, bounded) until an event equal to `wanted` has come.
    bool WaitForEvent(const SerialEvent& wanted, int timeoutMs = 5000) {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            // Uses the event equality, so binary data in `wanted` plays no part in the match.
            return std::find(m_events.begin(), m_events.end(), wanted) != m_events.end();
        });
    }

  protected:
    // Copies the payload out of the variant, so that the event owns it after the callback has
    // returned. A variant without an array gives an empty vector, the same as an empty array
    // would.
    static std::vector<std::uint8_t> Bytes(const VARIANT& value) {
        const com::SafeArray* array = value.Get<com::SafeArray>();
        if (!array) {
            return {};
        }
        return {array->Bytes().begin(), array->Bytes().end()};
    }

    // Stores first, then wakes waiters, then calls back. A waiting test may therefore go on before
    // the callback has run or finished.
    HRESULT Add(SerialEvent event) {
        std::function<void(const SerialEvent&)> then;
        {
            std::lock_guard lock(m_mutex);
            m_events.push_back(event);
            // Copied so that it can be called after the lock is released; a callback that calls
            // Events or Clear would otherwise lock the mutex twice on one thread.
            then = m_then;
        }
        m_cv.notify_all();
        if (then) {
            then(event);
        }
        return S_OK;
    }

  private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<SerialEvent> m_events;
    std::function<void(const SerialEvent&)> m_then;
};

// Records the events of a serial object.
class RecordingSerialSink final : public com::Object<com::DispatchImpl<_IQVXSerialEvents>>,
                                  public EventRecorder {
  public:
    // The braces fill kind, text, value and bytes in that order; the count goes into the general
    // `value` field.
    HRESULT OnQVXSerialReadText(const BSTR& text, LONG count) override {
        return Add({"ReadText", text, count, {}});
    }

    HRESULT OnQVXSerialError(const BSTR& text, eQVXCommError error) override {
        return Add({"Error", text, error, {}});
    }

    HRESULT OnQVXSerialUpdate(const BSTR& text, eQVXCommState state) override {
        return Add({"Update", text, state, {}});
    }

    HRESULT OnQVXSerialWriteText(const BSTR& text, LONG count) override {
        return Add({"WriteText", text, count, {}});
    }

    HRESULT OnQVXSerialReadBinary(const VARIANT& bytes, LONG count) override {
        return Add({"ReadBinary", {}, count, Bytes(bytes)});
    }

    HRESULT OnQVXSerialWriteBinary(const VARIANT& bytes, LONG count) override {
        return Add({"WriteBinary", {}, count, Bytes(bytes)});
    }

    HRESULT OnQVXSerialHeartbeat(const BSTR& text) override {
        return Add({"Heartbeat", text, 0, {}});
    }
};

// Records the events of a keypad controller, with the same names as the serial object's and
// "Response" for the programming replies.
class RecordingControllerSink final : public com::Object<com::DispatchImpl<_IQVXControllerEvents>>,
                                      public EventRecorder {
  public:
    HRESULT OnQVXControllerReadText(const BSTR& text, LONG count) override {
        return Add({"ReadText", text, count, {}});
    }

    HRESULT OnQVXControllerError(const BSTR& text, eQVXCommError error) override {
        return Add({"Error", text, error, {}});
    }

    HRESULT OnQVXControllerUpdate(const BSTR& text, eQVXCommState state) override {
        return Add({"Update", text, state, {}});
    }

    HRESULT OnQVXControllerWriteText(const BSTR& text, LONG count) override {
        return Add({"WriteText", text, count, {}});
    }

    HRESULT OnQVXControllerReadBinary(const VARIANT& bytes, LONG count) override {
        return Add({"ReadBinary", {}, count, Bytes(bytes)});
    }

    HRESULT OnQVXControllerWriteBinary(const VARIANT& bytes, LONG count) override {
        return Add({"WriteBinary", {}, count, Bytes(bytes)});
    }

    // A reply carries just its command id, which goes into `value` with the text left empty.
    HRESULT OnQVXControllerResponse(eQVXController_CmdID id) override {
        return Add({"Response", {}, id, {}});
    }

    HRESULT OnQVXControllerHeartbeat(const BSTR& text) override {
        return Add({"Heartbeat", text, 0, {}});
    }
};

// Builds the event that either sink records for a state change, ready for WaitForEvent or a
// comparison with Events.
inline SerialEvent Update(std::u16string text, eQVXCommState state) {
    return {"Update", std::move(text), state, {}};
}

inline SerialEvent Error(std::u16string text, eQVXCommError error) {
    return {"Error", std::move(text), error, {}};
}

}  // namespace serial::test
