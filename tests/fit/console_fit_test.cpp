// Every window of the console as an operator opens it, with each of its pages and tabs, for a
// unit of every model: no text is cut or drawn over another. Run at the forms' font and at a
// font a quarter larger (QT_FONT_DPI), as a user who asks for larger text gets it.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QSet>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <iostream>

#include "console/diagnostics/database_builder.h"
#include "console/diagnostics/debug_console.h"
#include "console/diagnostics/reporter.h"
#include "console/processing/config/channel_config.h"
#include "console/shell/console_registry.h"
#include "console/shell/data_folder.h"
#include "console/shell/main_actions_presenter.h"
#include "console/shell/main_window.h"
#include "console/shell/site_item.h"
#include "console/shell/site_manager.h"
#include "console/shell/unit_item.h"
#include "console/tools/register_views.h"
#include "console/tools/web_builder.h"
#include "console/views/register_views.h"
#include "platform/com/activation.h"
#include "tests/console/support/main_window_host.h"
#include "tests/console/support/service_site_fixture.h"
#include "tests/fit/fit_walk.h"

namespace {

using A = shell::MainAction;

constexpr int kFirstModel = 50;
constexpr int kLastModel = 55;

// The channel kinds whose configuration dialog differs, each by its first channel.
constexpr eGroup kConfigGroups[] = {grp_M, grp_L, grp_P, grp_O, grp_F, grp_TELCOTX, grp_TELCORX};

// Commands that open a window of the selected site or unit.
constexpr A kWindowCommands[] = {A::SiteProperties,
                                 A::UnitProperties,
                                 A::LabelEditor,
                                 A::DeviceLog,
                                 A::EventLog,
                                 A::WebBuilder,
                                 A::FirmwareLoader,
                                 A::DebugConsole,
                                 A::SystemChecks,
                                 A::ExecutePreset,
                                 A::RunMacro,
                                 A::Dialer,
                                 A::PhoneBook,
                                 A::Routing,
                                 A::SitePrint,
                                 A::UnitReport,
                                 A::ConnectToSite,
                                 A::About};

// Commands whose window is the same for every model: checked with the first one only.
bool SameForEveryModel(A command) {
    return command == A::SiteProperties || command == A::DeviceLog || command == A::EventLog ||
           command == A::WebBuilder || command == A::ConnectToSite || command == A::About ||
           command == A::SitePrint || command == A::FirmwareLoader;
}

class ConsoleFitTest : public test::ServiceSiteFixture {
  protected:
    ConsoleFitTest() {
        EXPECT_TRUE(
            shell::PrepareDataFolder(m_context.directories, shell::ConsoleRegistry(), m_prompter));
        views::RegisterViews(m_context);
        tools::RegisterViews(m_context);
        diagnostics::RegisterDatabaseView(m_context);
    }

    void SetUp() override {
        ASSERT_EQ(com::RegisterServerLibrary(TESSARYN_CANTOREL), S_OK);
        shell::TfrmMain& window = m_host.Open();
        processing::InstallChannelConfig(window);
        diagnostics::InstallDebugConsole(m_context, window);
        tools::InstallWebBuilder(window);
        diagnostics::InstallReporter(window);
        window.resize(1280, 900);
        window.show();
    }

    void TearDown() override { m_host.Close(); }

    // A document with one unit of every model, opened in the window.
    void OpenSiteOfEveryModel() {
        com::ComPtr<IQVXSite> site = CreateSite();
        for (int model = kFirstModel; model <= kLastModel; ++model) {
            AddUnit(
                *site, static_cast<eObjectType>(model), static_cast<short>(model - kFirstModel));
        }
        const std::filesystem::path file = m_env.Root() / "Every model.qvx";
        ASSERT_EQ(site->SaveDocument(file.u16string(), VARIANT_TRUE, VARIANT_TRUE), S_OK);
        ASSERT_TRUE(m_host.Window().SiteMan().OpenDocument(QString::fromStdString(file.string())));
    }

    shell::TQVXUnitItem* SelectModel(int model) {
        shell::TQVXSiteItem* site = m_host.Window().SiteMan().SelectedSite();
        shell::TQVXUnitItem* unit = site ? site->FindUnit(model, model - kFirstModel) : nullptr;
        if (unit) {
            site->SelectUnit(unit);
            QApplication::processEvents();
        }
        return unit;
    }

    void CheckViews(const QString& name) {
        shell::TfrmMain& window = m_host.Window();
        for (int view = 0; view < shell::TfrmMain::kViews; ++view) {
            QAction* action = window.Action(shell::ViewAction(view));
            if (!action->isEnabled() || !action->isVisible()) {
                continue;
            }
            window.ShowView(view);
            m_walk.Fit().Check(window,
                               QStringLiteral("%1, view %2 (%3)")
                                   .arg(name)
                                   .arg(view)
                                   .arg(action->text().remove(QLatin1Char('&'))));
        }
    }

    void CheckCommands(int model, const QString& name) {
        for (const A command : kWindowCommands) {
            if (model != kFirstModel && SameForEveryModel(command)) {
                continue;
            }
            QAction* action = m_host.Window().Action(command);
            const QString title = action->text().remove(QLatin1Char('&'));
            if (!action->isEnabled()) {
                m_walk.NotOpened(name + QStringLiteral(", ") + title +
                                 QStringLiteral(" (disabled)"));
                continue;
            }
            m_walk.CheckOpened(name + QStringLiteral(", ") + title,
                               [action] { action->trigger(); });
        }
    }

    void CheckChannelConfigs(shell::TQVXUnitItem& unit, const QString& name) {
        const auto& show = m_context.entryPoints.ShowChannelConfig;
        ASSERT_TRUE(show);
        for (const eGroup group : kConfigGroups) {
            short channels = 0;
            if (FAILED(unit.Unit()->get_ChannelCount(group, &channels)) || channels < 1) {
                continue;
            }
            m_walk.CheckOpened(name + QStringLiteral(", configuration of group %1").arg(group),
                               [&] { show(*unit.Unit(), group, 1, PRP_ALL); });
        }
    }

    test::MainWindowHost m_host{m_context};
    test::FitWalk m_walk;
};

TEST_F(ConsoleFitTest, EveryWindowShowsItsTextsWhole) {
    m_walk.Fit().Check(m_host.Window(), QStringLiteral("Main window without a site"));
    OpenSiteOfEveryModel();
    for (int model = kFirstModel; model <= kLastModel; ++model) {
        shell::TQVXUnitItem* unit = SelectModel(model);
        ASSERT_TRUE(unit) << model;
        const QString name = QStringLiteral("Unit type %1").arg(model);
        CheckViews(name);
        CheckCommands(model, name);
        CheckChannelConfigs(*unit, name);
    }
    std::cout << m_walk.Summary();
    std::cout << m_walk.Fit().Report();
    m_walk.ExpectNoFindings();
}

}  // namespace
