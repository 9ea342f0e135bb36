/*
 * Records what a transport reports and lets a test wait for it. The callbacks pack their arguments
 * into a Report and pass it to Add, which stores it, wakes the waiting test and then runs the step
 * set with Then. Reports come in on the transport's threads while the test reads them, so the list
 * and the step are guarded by one mutex, and readers are given copies.
 */
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "serial/comm_serial.h"

namespace serial::test {

enum class Kind { ReadText, WriteText, ReadBinary, WriteBinary, Error, State };

struct Report {
    Kind kind;
    std::int32_t value;  // the error, the state, or the byte count
    // Stays empty for errors and states. For data it is a copy, so it can be read after the
    // callback's buffer is gone.
    std::vector<std::uint8_t> bytes;

    std::string Text() const { return {bytes.begin(), bytes.end()}; }
};

using Step = std::pair<Kind, std::int32_t>;

using Then = std::function<void(CQVXCommSerial&, const Report&)>;

// Records every report of a transport; a step set with Then runs after each, on the reporting
// thread.
class RecordingHandler final : public CQVXCommEvtHandler {
  public:
    // Replaces the earlier step; an empty function ends it. A report already being added may still
    // run the old step once, since Add takes its copy before it runs it.
    void Then(Then then) {
        std::lock_guard lock(m_mutex);
        m_then = std::move(then);
    }

    void OnReadText(CQVXCommSerial& t, const std::uint8_t* b, std::int32_t n) override {
        Add(t, {Kind::ReadText, n, {b, b + n}});
    }

    void OnWriteText(CQVXCommSerial& t, const std::uint8_t* b, std::int32_t n) override {
        Add(t, {Kind::WriteText, n, {b, b + n}});
    }

    void OnReadBinary(CQVXCommSerial& t, const std::uint8_t* b, std::int32_t n) override {
        Add(t, {Kind::ReadBinary, n, {b, b + n}});
    }

    void OnWriteBinary(CQVXCommSerial& t, const std::uint8_t* b, std::int32_t n) override {
        Add(t, {Kind::WriteBinary, n, {b, b + n}});
    }

    void OnError(CQVXCommSerial& t, eQVXCommError error) override {
        Add(t, {Kind::Error, error, {}});
    }

    void OnStateChange(CQVXCommSerial& t, eQVXCommState state) override {
        Add(t, {Kind::State, state, {}});
    }

    // Returns a copy, so a caller can walk through it while further reports come in.
    std::vector<Report> Reports() const {
        std::lock_guard lock(m_mutex);
        return m_reports;
    }

    // The errors and states reported, in order.
    std::vector<Step> Steps() const {
        std::vector<Step> steps;
        for (const Report& report : Reports()) {
            if (report.kind == Kind::Error || report.kind == Kind::State) {
                steps.emplace_back(report.kind, report.value);
            }
        }
        return steps;
    }

    // The reports of one kind, in order.
    std::vector<Report> Of(Kind kind) const {
        std::vector<Report> found;
        for (const Report& report : Reports()) {
            if (report.kind == kind) {
                found.push_back(report);
            }
        }
        return found;
    }

    // Leaves the step in place. Since the waits count stored reports, clear before the action
    // whose reports are to be waited for.
    void Clear() {
        std::lock_guard lock(m_mutex);
        m_reports.clear();
    }

    // Waits (real time, bounded) until at least `count` reports of `kind` have come.
    bool WaitFor(Kind kind, std::size_t count = 1, int timeoutMs = 5000) {
        std::unique_lock lock(m_mutex);
        // Counts from the start of the list on each check, so reports that came before the call
        // count as well and may end the wait at once. Gives false when the time runs out.
        return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            std::size_t seen = 0;
            for (const Report& report : m_reports) {
                seen += report.kind == kind ? 1 : 0;
            }
            return seen >= count;
        });
    }

    // Waits until the state report `state` has come.
    bool WaitForState(eQVXCommState state, int timeoutMs = 5000) {
        std::unique_lock lock(m_mutex);
        // A matching state anywhere in the list is enough, even if a later state has followed it.
        return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            for (const Report& report : m_reports) {
                if (report.kind == Kind::State && report.value == state) {
                    return true;
                }
            }
            return false;
        });
    }

  private:
    void Add(CQVXCommSerial& transport, Report report) {
        // Qualified because inside the class the plain name Then means the member function.
        test::Then then;
        {
            std::lock_guard lock(m_mutex);
            // Stored as a copy, so the step can still be given its report if the list is cleared
            // in the meantime.
            m_reports.push_back(report);
            then = m_then;
        }
        m_cv.notify_all();
        // Runs with the mutex released. The step may call back into the transport, which can
        // report again, or into this recorder; with the mutex held either would deadlock, as it is
        // not recursive.
        if (then) {
            then(transport, report);
        }
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<Report> m_reports;
    test::Then m_then;
};

}  // namespace serial::test
