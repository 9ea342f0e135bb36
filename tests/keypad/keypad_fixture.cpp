#include "tests/keypad/keypad_fixture.h"

#include "platform/com/activation.h"

namespace test {

KeypadFixture::KeypadFixture() {
    EXPECT_EQ(com::RegisterServerLibrary(TESSARYN_CANTOREL), S_OK);
    m_log.AddSink(m_capture);
}

}  // namespace test
