#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "console/shell/dll_res.h"
#include "console/shell/qvx_directories.h"
#include "console/shell/user_interface.h"
#include "console/tools/macro_builder.h"
#include "platform/com/activation.h"
#include "platform/log/logger.h"
#include "tests/console/support/service_site_fixture.h"

namespace tools {

// View 4 over a Qar (device 0) of an offline site of the real service, with the built Cantorel
// behind its editor and list parser and the resource library loaded.
class MacroBuilderFixture : public test::ServiceSiteFixture {
  protected:
    void SetUp() override {
        ASSERT_EQ(com::RegisterServerLibrary(TESSARYN_CANTOREL), S_OK);
        m_resources =
            std::make_unique<shell::TDLLRes>(shell::TQvxDirectories().ResourceFile(), m_logger);
        m_context.dllRes = m_resources.get();
        m_site = CreateSite();
        ASSERT_TRUE(m_site);
        m_unit = AddUnit(*m_site, ID_QVXQarUnit, 0);
        ASSERT_TRUE(m_unit);
    }

    // The view, bound to the unit and active, not shown.
    std::unique_ptr<TfrmMacroBuilder> MakeView() {
        auto view = std::make_unique<TfrmMacroBuilder>(m_context, m_ui);
        view->resize(1100, 640);
        view->Activate(m_unit.Get(), nullptr);
        return view;
    }

    platform::log::Log m_log;
    platform::log::Logger m_logger{m_log, "test"};
    std::unique_ptr<shell::TDLLRes> m_resources;
    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IQVXUnitObj> m_unit;
    shell::TUserInterface m_ui;
};

}  // namespace tools
