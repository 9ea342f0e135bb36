#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/log/logger.h"
#include "tests/console/support/manual_timer_source.h"
#include "tests/console/support/scripted_prompter.h"
#include "tests/support/temp_dir.h"

namespace test {

// An isolated environment (registry, data folders) with the built Cantorel registered, a
// scripted prompter, timers on a fake clock and Pannora's trace logger over a capture sink
// (below debug level until a test lowers it). GUI thread.
class KeypadFixture : public testing::Test {
  protected:
    KeypadFixture();

    IsolatedEnvironment m_env;
    ScriptedPrompter m_prompter;
    ManualTimerSource m_timers;
    platform::log::Log m_log{platform::log::Level::Info};
    std::shared_ptr<platform::log::CaptureSink> m_capture =
        std::make_shared<platform::log::CaptureSink>();
    platform::log::Logger m_trace{m_log, "pannora"};
};

}  // namespace test
