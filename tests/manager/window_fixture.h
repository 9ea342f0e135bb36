#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "manager/window/manager_program.h"
#include "platform/log/logger.h"
#include "tests/console/support/manual_timer_source.h"
#include "tests/manager/activation_harness.h"
#include "tests/manager/release_root.h"

namespace manager::testing {

// Every box in order; `onShow` runs inside each, as if while the box is up.
class RecordingBoxes final : public MessageBoxes {
  public:
    void Show(BoxKind kind, const std::string& text) override {
        shown.emplace_back(kind, text);
        if (onShow) {
            onShow();
        }
    }

    std::vector<std::pair<BoxKind, std::string>> shown;
    std::function<void()> onShow;
};

class CountingCursor final : public WaitCursor {
  public:
    void Begin() override {
        ++begins;
        ++depth;
    }

    void End() override { --depth; }

    int begins = 0;
    int depth = 0;
};

// The manager's program over a root of stub releases: recorded boxes, the manual timer source
// (its clock also runs the waits for programs), a process list the test sets, and a pump the
// test may replace.
class ManagerWindowFixture : public ::testing::Test {
  protected:
    ManagerWindowFixture();
    ~ManagerWindowFixture() override;

    // The program again, as at a new start: its window not yet created (FormCreate).
    void StartProgram();

    ManagerProgram& Program() { return *m_program; }

    MainPresenter& Presenter() { return m_program->Presenter(); }

    TfrmMain& Form() { return m_program->Form(); }

    void SetActive(std::string_view id) const;

    // The stub console or Pannora at `file` of `release` was started: waits, a few seconds at
    // most, for its run to be recorded.
    bool WaitForRun(ReleaseNumber release, ReleaseFile file) const;

    // How often a stub at `file` of `release` recorded `what` ("run", "/RegServer", ...).
    int CountCalls(ReleaseNumber release, ReleaseFile file, std::string_view what) const;

    // True when a record of the log holds `part`.
    bool Logged(std::string_view part) const;

    // The value of `key` in DM.ini's `section`, empty when missing.
    std::string IniValue(std::string_view section, std::string_view key) const;

    ReleaseRoot m_root;
    RecordingBoxes m_boxes;
    CountingCursor m_cursor;
    ::test::ManualTimerSource m_timers;
    FakeProcessList m_processes;
    platform::log::Log m_log{platform::log::Level::Debug};
    std::shared_ptr<platform::log::CaptureSink> m_capture =
        std::make_shared<platform::log::CaptureSink>();
    platform::log::Logger m_logger{m_log, "dovrance-manager"};
    std::function<void()> m_pump = [] {};
    std::unique_ptr<ManagerProgram> m_program;
};

}  // namespace manager::testing
