#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "keypad/controller_form.h"
#include "platform/log/logger.h"
#include "tests/console/support/manual_timer_source.h"
#include "tests/console/support/scripted_prompter.h"
#include "tests/support/temp_dir.h"

namespace test {

// An isolated environment (registry, data folders) with the built Cantorel registered, a
// scripted prompter, timers on a fake clock and Pannora's trace logger over a capture sink
// (below debug level until a test lowers it), and what its window is made with. GUI thread.
class KeypadFixture : public testing::Test {
  protected:
    KeypadFixture();

    // What Pannora's window over `packet` is made with when it has no keypad link: the built
    // Cantorel's dictionaries, the isolated folder for its files, a help page that is missing.
    keypad::ControllerFormDeps FormDeps(com::ComPtr<IQVXControllerPacket> packet);

    IsolatedEnvironment m_env;
    ScriptedPrompter m_prompter;
    ManualTimerSource m_timers;
    platform::log::Log m_log{platform::log::Level::Info};
    std::shared_ptr<platform::log::CaptureSink> m_capture =
        std::make_shared<platform::log::CaptureSink>();
    platform::log::Logger m_trace{m_log, "pannora"};
};

}  // namespace test
