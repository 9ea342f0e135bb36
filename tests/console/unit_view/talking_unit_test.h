#pragma once

#include "console/shell/dll_res.h"
#include "console/shell/qvx_directories.h"
#include "platform/log/logger.h"
#include "tests/console/views/connected_site_test.h"
#include "tests/support/sim_units.h"

namespace views {

// A site of one Dovrance Tyk connected to the simulated unit site, the unit talking to it, with
// the console's resource file for the unit's picture.
class TalkingUnitTest : public ConnectedSiteTest {
  protected:
    TalkingUnitTest() : m_resources(shell::TQvxDirectories().ResourceFile(), m_logger) {
        m_context.dllRes = &m_resources;
    }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Connect(::test::kMerq, ID_QVXTykUnit));
        ASSERT_TRUE(UntilTheUnitTalks());
    }

    platform::log::Log m_log;
    platform::log::Logger m_logger{m_log, "talking unit test"};
    shell::TDLLRes m_resources;
};

}  // namespace views
