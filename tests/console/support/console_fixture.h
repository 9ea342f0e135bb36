#pragma once

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <functional>

#include "console/shell/console_context.h"
#include "console/shell/service_binding.h"
#include "platform/sync/clock.h"
#include "tests/console/support/manual_timer_source.h"
#include "tests/console/support/scripted_prompter.h"
#include "tests/support/temp_dir.h"

namespace test {

// Bounds the waits for a queued event or the simulator; never reached when things work.
inline constexpr platform::sync::Tick kEventWaitMs = 20'000;

// A console context in an isolated environment (registry, data and runtime folders), with a
// scripted prompter, timers on a fake clock and a service binding that is not started. Shipped
// files come from the build's share folder unless a test points TESSARYN_DOVRANCE_CONSOLE_DIR
// at a prepared one. GUI thread.
class ConsoleFixture : public testing::Test {
  protected:
    ConsoleFixture();

    // Runs the GUI thread's queued events until `done` holds, at most `limitMs` of real time;
    // true when it holds.
    static bool ProcessEventsUntil(const std::function<bool()>& done,
                                   platform::sync::Tick limitMs = kEventWaitMs);

    // The working database as a first start leaves it, a copy of the shipped one, opened as
    // the settings' connection.
    QSqlDatabase& WorkingDatabase();

    IsolatedEnvironment m_env;
    ScriptedPrompter m_prompter;
    ManualTimerSource m_timers;
    shell::ServiceBinding m_service;
    shell::ConsoleContext m_context{m_service, m_prompter, m_timers};
};

}  // namespace test
