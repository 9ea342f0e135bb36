/*
 * Registers the built Cantorel before a derived fixture's members are made, and hands out window
 * dependencies that refer to the fixture's own objects.
 */
#include "tests/keypad/keypad_fixture.h"

#include "console/cmdedit/cantorel_activation.h"
#include "platform/com/activation.h"

namespace test {

// A constructor cannot use fatal assertions, so a failed registration is reported and the test
// still runs.
KeypadFixture::KeypadFixture() {
    EXPECT_EQ(com::RegisterServerLibrary(TESSARYN_CANTOREL), S_OK);
    m_log.AddSink(m_capture);
}

keypad::ControllerFormDeps KeypadFixture::FormDeps(com::ComPtr<IQVXControllerPacket> packet) {
    return {.prompter = m_prompter,
            .timers = m_timers,
            .trace = m_trace,
            .packet = std::move(packet),
            .createDictionary = [] { return cmdedit::CreateCmdDictionary(); },
            .documentFolder = m_env.Root(),
            .helpFile = m_env.Root() / "missing.html",
            .openHelp = [](const std::filesystem::path&) { return true; }};
}

}  // namespace test
