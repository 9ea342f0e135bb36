// Every window of the console as an operator opens it, with each of its pages and tabs, for a
// unit of every model: no text is cut or drawn over another. Run at the forms' font and at a
// font a quarter larger (QT_FONT_DPI), as a user who asks for larger text gets it. Then, on a
// site connected to the simulated units, the windows that open only while connected.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <utility>

#include "console/diagnostics/av_device_rename.h"
#include "console/diagnostics/channel_routing.h"
#include "console/diagnostics/database_builder.h"
#include "console/diagnostics/database_export_prompt.h"
#include "console/diagnostics/debug_console.h"
#include "console/diagnostics/device_store.h"
#include "console/diagnostics/import_file_rename.h"
#include "console/diagnostics/import_objects_prompt.h"
#include "console/diagnostics/reporter.h"
#include "console/processing/config/channel_config.h"
#include "console/shell/console_registry.h"
#include "console/shell/controls/form_scaling.h"
#include "console/shell/controls/modal_stacking.h"
#include "console/shell/data_folder.h"
#include "console/shell/log_viewer.h"
#include "console/shell/main_actions_presenter.h"
#include "console/shell/main_window.h"
#include "console/shell/message_form.h"
#include "console/shell/qt_prompter.h"
#include "console/shell/qvx_log.h"
#include "console/shell/site_item.h"
#include "console/shell/site_manager.h"
#include "console/shell/site_properties.h"
#include "console/shell/startup_splash.h"
#include "console/shell/system_settings.h"
#include "console/shell/timed_notice.h"
#include "console/shell/unit_item.h"
#include "console/shell/veto_tab_widget.h"
#include "console/tools/register_views.h"
#include "console/tools/web_builder.h"
#include "console/views/av_properties.h"
#include "console/views/core_grid.h"
#include "console/views/distance_to_mic.h"
#include "console/views/ebus_labels.h"
#include "console/views/label_editor.h"
#include "console/views/register_views.h"
#include "platform/com/activation.h"
#include "service/idl/control_interfaces.h"
#include "service/idl/preset_interfaces.h"
#include "tests/console/support/main_window_host.h"
#include "tests/console/support/sim_site_fixture.h"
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

// Commands that open a window only while the site is connected.
constexpr A kConnectedCommands[] = {
    A::UnitProperties, A::ExecutePreset, A::RunMacro, A::Dialer, A::Routing, A::FirmwareLoader};

// A unit of every model the simulated site knows, at device ids 0 to 5.
const std::vector<sim::UnitSpec> kEveryModel = {
    {{1, 0}}, {{2, 1}}, {{3, 2}}, {{10, 3}}, {{13, 4}}, {{16, 5}}};

// Commands whose window is the same for every model: checked with the first one only.
bool SameForEveryModel(A command) {
    return command == A::SiteProperties || command == A::DeviceLog || command == A::EventLog ||
           command == A::WebBuilder || command == A::ConnectToSite || command == A::About ||
           command == A::SitePrint || command == A::FirmwareLoader;
}

class ConsoleFitTest : public test::SimSiteFixture {
  protected:
    ConsoleFitTest() {
        // Forms log their creation through the splash, which lets pending events run in their
        // constructors, as they do in the program.
        m_context.splash = &m_splash;
        EXPECT_TRUE(
            shell::PrepareDataFolder(m_context.directories, shell::ConsoleRegistry(), m_prompter));
        views::RegisterViews(m_context);
        tools::RegisterViews(m_context);
        diagnostics::RegisterDatabaseView(m_context);
    }

    void SetUp() override {
        ASSERT_EQ(com::RegisterServerLibrary(TESSARYN_CANTOREL), S_OK);
        shell::TfrmMain& window = OpenWindow();
        window.resize(1280, 900);
        window.show();
    }

    // A new main window as the program makes it, with the tools it installs on it.
    shell::TfrmMain& OpenWindow() {
        shell::TfrmMain& window = m_host.Open();
        processing::InstallChannelConfig(window);
        diagnostics::InstallDebugConsole(m_context, window);
        tools::InstallWebBuilder(window);
        diagnostics::InstallReporter(window);
        return window;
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

    // Preset mode as F6 enters it: the preset panel beside the matrix with its include column.
    void CheckPresetMode(const QString& name) {
        shell::TfrmMain& window = m_host.Window();
        QAction* preset = window.Action(A::PresetMode);
        if (!preset->isEnabled()) {
            m_walk.NotOpened(name + QStringLiteral(", Preset mode (disabled)"));
            return;
        }
        preset->trigger();
        m_walk.Fit().Check(window, name + QStringLiteral(", Preset mode"));
        window.Action(A::ConfigurationMode)->trigger();
    }

    void CheckCommands(const QString& name, const std::function<bool(A)>& wanted) {
        for (const A command : kWindowCommands) {
            if (!wanted(command)) {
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

    // The Debug Console (the commands' walk sees each tab as it first shows expanded) switched by
    // its toggle on each tab that has both layouts, compacted and expanded again, the page
    // arranged anew where it stands (the other tabs set aside); then compacted on its first tab,
    // each other tab as it first shows in that layout.
    void CheckDebugConsoleLayouts(const QString& name) {
        QAction* action = m_host.Window().Action(A::DebugConsole);
        const QString title = name + QStringLiteral(", Debug Console");
        if (!action->isEnabled()) {
            m_walk.NotOpened(title + QStringLiteral(" (disabled)"));
            return;
        }
        m_walk.LookAtOpened(
            title,
            [action] { action->trigger(); },
            [this, &title](QWidget& window) {
                using diagnostics::Sheet;
                auto* console = dynamic_cast<diagnostics::TfrmDebugConsole*>(&window);
                ASSERT_TRUE(console);
                QTabWidget& tabs = console->Tabs();
                const auto onlyTab = [&tabs](int kept) {
                    for (int sheet = 0; sheet < tabs.count(); ++sheet) {
                        tabs.setTabEnabled(sheet, kept < 0 || sheet == kept);
                    }
                };
                for (const Sheet sheet : {Sheet::MeterView,
                                          Sheet::GateView,
                                          Sheet::SignalGenerator,
                                          Sheet::SystemChecks}) {
                    ASSERT_TRUE(console->SelectSheet(sheet));
                    const int index = static_cast<int>(sheet);
                    const QString on = QStringLiteral(" on ") + tabs.tabText(index);
                    onlyTab(index);
                    console->SetMinimized(true);
                    m_walk.Fit().Check(window, title + QStringLiteral(" compacted") + on);
                    console->SetMinimized(false);
                    m_walk.Fit().Check(window, title + QStringLiteral(" expanded again") + on);
                    onlyTab(-1);
                }
                ASSERT_TRUE(console->SelectSheet(Sheet::MeterView));
                console->SetMinimized(true);
                m_walk.Fit().Check(window, title + QStringLiteral(" compacted"));
                console->SetMinimized(false);
            });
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

    // Preset 1 and macro 1 stored on the unit, where its model has them, under names as long as
    // a unit holds, so Execute Preset and Run Macro open with something to list.
    void StorePresetAndMacro(IQVXUnitObj& unit) {
        ASSERT_TRUE(ProcessEventsUntil([&unit] {
            eQuality quality = QUALITY_UNKNOWN;
            unit.get_Quality(&quality);
            return quality == QUALITY_CURRENT;
        }));
        com::ComPtr<IQVXPreset> preset;
        if (SUCCEEDED(unit.get_QVXPreset(1, preset.ReleaseAndGetAddressOf())) && preset) {
            ASSERT_EQ(preset->BeginTrans(), S_OK);
            ASSERT_EQ(preset->put_Name(u"Presentation Mix"), S_OK);
            ASSERT_EQ(preset->SetPresetDirty(), S_OK);
            ASSERT_EQ(preset->Commit(), S_OK);
        }
        com::ComPtr<IQVXMacro> macro;
        if (SUCCEEDED(unit.get_QVXMacro(1, macro.ReleaseAndGetAddressOf())) && macro) {
            ASSERT_EQ(macro->BeginTrans(), S_OK);
            ASSERT_EQ(macro->put_Name(u"Lectern Handover"), S_OK);
            ASSERT_EQ(macro->AddCommand(u"#.. GAIN 1 O -10", -1), S_OK);
            ASSERT_EQ(macro->Commit(), S_OK);
        }
        const auto stored = [&unit, &preset, &macro] {
            VARIANT_BOOL hasPreset = VARIANT_TRUE;
            VARIANT_BOOL hasMacro = VARIANT_TRUE;
            if (preset) {
                unit.get_HasPreset(1, &hasPreset);
            }
            if (macro) {
                unit.get_HasMacro(1, &hasMacro);
            }
            return hasPreset != VARIANT_FALSE && hasMacro != VARIANT_FALSE;
        };
        ASSERT_TRUE(ProcessEventsUntil(stored));
    }

    // Runs `open`, which shows a modal window from the main window and waits for it; inside its
    // loop checks that it stands above `onTop` (which stays on top; it may close itself once
    // it loses the keyboard) and holds the keyboard, then dismisses it and checks that it is put
    // back. Without `onTop` no window of the program stays on top, and the modal window stacks
    // as any other, never above another program.
    void ExpectModalAbove(QWidget* onTop, const QString& name, const std::function<void()>& open) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(!onTop || controls::StaysOnTop(*onTop));
        bool checked = false;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == onTop) {
                return;
            }
            poll.stop();
            checked = true;
            // The window system stacks the windows that stay on top above the others, the
            // newest first.
            EXPECT_EQ(controls::StaysOnTop(*modal), onTop != nullptr)
                << modal->windowTitle().toStdString() << " over " << name.toStdString();
            // Its activation is a queued event of the window system.
            EXPECT_TRUE(!onTop || ProcessEventsUntil([modal] {
                return QApplication::activeWindow() == modal;
            })) << "the modal window takes the keyboard";
            if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->done(QDialog::Rejected);
                EXPECT_FALSE(controls::StaysOnTop(*modal)) << "put back once hidden";
            }
        });
        poll.start();
        open();
        poll.stop();
        EXPECT_TRUE(checked) << "no modal window came up";
        EXPECT_FALSE(controls::StaysOnTop(m_host.Window())) << "the main window stays as it was";
    }

    // A dialog and a message box opened from the main window over the window `openOnTop`
    // brings up (again, when the first took the keyboard from it and it closed); or, with no
    // `openOnTop`, over `shown`.
    void ExpectModalsAbove(const QString& name,
                           const std::function<QWidget*()>& openOnTop,
                           QWidget* shown = nullptr) {
        shell::TfrmMain& window = m_host.Window();
        shell::TQVXSiteItem* site = window.SiteMan().SelectedSite();
        ASSERT_TRUE(site);
        shell::QtPrompter boxes(true);
        boxes.SetMainWindow(&window);
        const std::pair<QString, std::function<void()>> modals[] = {
            {QStringLiteral("Site Properties"),
             [&] {
                 shell::TfrmSiteProperties::ShowSiteProperties(
                     m_context, site->Site(), false, {}, &window);
             }},
            {QStringLiteral("a message box"),
             [&] {
                 boxes.MessageForm(QStringLiteral("Remove Unit?"),
                                   QStringLiteral("Confirm"),
                                   shell::kMbYesNo + shell::kMbIconQuestion,
                                   true);
             }},
        };
        QPointer<QWidget> onTop = shown;
        for (const auto& [modal, open] : modals) {
            if ((!onTop || !onTop->isVisible()) && openOnTop) {
                onTop = openOnTop();
            }
            ExpectModalAbove(onTop, name + QStringLiteral(", ") + modal, open);
        }
        if (onTop && openOnTop) {
            onTop->close();
        }
        QApplication::processEvents();
    }

    // The window that `open` brought up.
    static QWidget* OpenedWindow(const std::function<void()>& open) {
        QSet<QWidget*> before;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible()) {
                before.insert(widget);
            }
        }
        open();
        QApplication::processEvents();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && !before.contains(widget)) {
                return widget;
            }
        }
        return nullptr;
    }

    shell::StartupSplash m_splash{m_context.directories.BootLogFile(), nullptr};
    test::MainWindowHost m_host{m_context};
    test::FitWalk m_walk;
};

TEST_F(ConsoleFitTest, EveryWindowShowsItsTextsWhole) {
    // A row for the Event Log to show, stamped as every row is.
    m_context.GetQvxLog().Add(100, QStringLiteral("Connection to the unit was lost"));
    m_walk.Fit().Check(m_host.Window(), QStringLiteral("Main window without a site"));
    OpenSiteOfEveryModel();
    for (int model = kFirstModel; model <= kLastModel; ++model) {
        shell::TQVXUnitItem* unit = SelectModel(model);
        ASSERT_TRUE(unit) << model;
        const QString name = QStringLiteral("Unit type %1").arg(model);
        CheckViews(name);
        CheckPresetMode(name);
        CheckCommands(name, [model](A command) {
            return model == kFirstModel || !SameForEveryModel(command);
        });
        CheckChannelConfigs(*unit, name);
        CheckDebugConsoleLayouts(name);
    }
    std::cout << m_walk.Summary();
    std::cout << m_walk.Fit().Report();
    m_walk.ExpectNoFindings();
}

// Whatever stays on top (the debug console, the macro recorder's panel, the crosspoint editor,
// Channel Routing), a dialog or box opened meanwhile shows above it and takes the keyboard:
// under it the program would look hung. With nothing of the program on top it stacks as any
// window does, and once hidden each is as it was.
TEST_F(ConsoleFitTest, ModalWindowsShowAboveTheWindowsThatStayOnTop) {
    OpenSiteOfEveryModel();
    shell::TQVXUnitItem* unit = SelectModel(kFirstModel);
    ASSERT_TRUE(unit);
    shell::TfrmMain& window = m_host.Window();

    ExpectModalsAbove(QStringLiteral("nothing on top"), nullptr);
    ExpectModalsAbove(QStringLiteral("Debug Console"), [&] {
        return OpenedWindow([&] { window.Action(A::DebugConsole)->trigger(); });
    });

    QPointer<QWidget> macroRecord = OpenedWindow([&] { m_context.entryPoints.ShowMacroRecord(1); });
    ASSERT_TRUE(macroRecord);
    ExpectModalsAbove(QStringLiteral("Macro Record"), nullptr, macroRecord);
    ASSERT_TRUE(macroRecord);
    auto* stop = macroRecord->findChild<QPushButton*>();
    ASSERT_TRUE(stop);
    stop->click();

    window.ShowView(2);
    auto* grid =
        window.CurrentView() ? window.CurrentView()->findChild<views::TCoreGrid*>() : nullptr;
    ASSERT_TRUE(grid);
    ExpectModalsAbove(QStringLiteral("crosspoint editor"), [&] {
        return OpenedWindow([&] { grid->OpenLevelEditor(window.geometry().center()); });
    });

    // Channel Routing is modal itself: the others open while it waits.
    window.ShowRouting(true, grp_O, 1);
    bool routingChecked = false;
    QTimer::singleShot(0, [&] {
        QWidget* routing = QApplication::activeModalWidget();
        ASSERT_TRUE(routing);
        ExpectModalsAbove(QStringLiteral("Channel Routing"), nullptr, routing);
        routingChecked = true;
        static_cast<QDialog*>(routing)->reject();
    });
    m_context.entryPoints.ShowChannelRouting(*unit->Unit());
    EXPECT_TRUE(routingChecked);
    QApplication::processEvents();
}

// The windows drawn at a size of the forms' pixels open at that size scaled with the font (the
// ratio their contents are scaled by): at the forms' font as designed, a quarter larger with
// fonts a quarter larger. The screen has room for each of them.
TEST_F(ConsoleFitTest, WindowsOpenAtTheirDesignSizeScaledWithTheFont) {
    OpenSiteOfEveryModel();
    shell::TfrmMain& window = m_host.Window();
    const shell::TUserInterface& ui = m_context.SystemSettings().UserInterface();
    const auto config = [this](eGroup group) {
        return [this, group] {
            for (int model = kFirstModel; model <= kLastModel; ++model) {
                shell::TQVXUnitItem* unit = SelectModel(model);
                short channels = 0;
                if (unit && SUCCEEDED(unit->Unit()->get_ChannelCount(group, &channels)) &&
                    channels > 0) {
                    m_context.entryPoints.ShowChannelConfig(*unit->Unit(), group, 1, PRP_ALL);
                    return;
                }
            }
        };
    };
    const auto command = [&window](A action) {
        return [&window, action] { window.Action(action)->trigger(); };
    };
    std::unique_ptr<QWidget> routing;

    struct Sized {
        const char* name;
        std::function<void()> open;
        QSize design;
    };

    const Sized windows[] = {
        {"Channel configuration of a microphone", config(grp_M), {818, 605}},
        {"Channel configuration of a processing channel", config(grp_P), {620, 633}},
        {"Channel configuration of a line input", config(grp_L), {383, 478}},
        {"Channel configuration of a telephone receive channel", config(grp_TELCORX), {550, 613}},
        {"Channel configuration of an output (no pages)", config(grp_O), {964, 667}},
        {"Label Editor", command(A::LabelEditor), {810, 605}},
        {"Device Log", command(A::DeviceLog), {495, 521}},
        {"Web Builder", command(A::WebBuilder), {800, 660}},
        {"Debug Console", command(A::DebugConsole), {878, 655}},
        {"Channel Routing",
         [&] {
             routing = std::make_unique<diagnostics::TfrmRouting>(nullptr, &window);
             routing->show();
         },
         {456, 573}},
        {"EBus Labels",
         [&] { (new views::TfrmEBusLabels(m_prompter, ui, &window))->show(); },
         {534, 378}},
        {"Microphone Distance",
         [&] { (new views::TfrmDistanceToMic(ui, &window))->show(); },
         {239, 135}},
        {"AV Device Properties",
         [&] { (new views::TfrmAVProperties(m_prompter, ui, &window))->show(); },
         {433, 198}},
        {"Duplicate record question",
         [&] {
             diagnostics::TfrmDatabaseExportPrompt::Execute(
                 ui, QStringLiteral("Duplicate"), QStringLiteral("Exists"), true, &window);
         },
         {330, 140}},
        {"Duplicate file question",
         [&] {
             diagnostics::TfrmImportObjects::Execute(
                 ui, QStringLiteral("Duplicate"), QStringLiteral("Exists"), true, &window);
         },
         {370, 140}},
    };
    for (const Sized& sized : windows) {
        m_walk.LookAtOpened(QString::fromLatin1(sized.name), sized.open, [&sized](QWidget& shown) {
            const double ratio = controls::FormScaling::Ratio(shown);
            EXPECT_EQ(shown.size(),
                      QSize(static_cast<int>(std::lround(sized.design.width() * ratio)),
                            static_cast<int>(std::lround(sized.design.height() * ratio))))
                << sized.name << " at " << ratio << " times the forms' font";
        });
    }
}

// The windows that size themselves, or a box, for their text measure it in the font it is drawn
// with and grow only their margins (of the forms' pixels) with the font: the form scaling never
// grows the text's room once more.
TEST_F(ConsoleFitTest, WindowsSizedForTheirTextGiveItItsRoomOnce) {
    shell::TfrmMain& window = m_host.Window();
    const QString text =
        QStringLiteral("The console's stored settings could not be read and start anew.");
    shell::QtPrompter boxes(true);
    boxes.SetMainWindow(&window);
    const auto scaled = [](QWidget& shown, int pixels) {
        return static_cast<int>(std::lround(pixels * controls::FormScaling::Ratio(shown)));
    };

    struct Sized {
        const char* name;
        std::function<void()> open;
        // The room the window gives beyond its text, and the most its margins ask.
        std::function<std::pair<int, int>(QWidget& shown)> room;
    };

    const Sized windows[] = {
        {"Warning box",
         [&] { boxes.MessageForm(text, QStringLiteral("Warning"), shell::kMbIconWarning, false); },
         [&](QWidget& shown) {
             const auto& box = dynamic_cast<shell::TfrmMessages&>(shown);
             return std::pair(box.width() - box.lblText->sizeHint().width(), scaled(shown, 95));
         }},
        {"Timed notice",
         [&] {
             shell::ShowTimedNotice(
                 shell::TUserInterface{}, &window, m_timers, text, window.pos(), 1000, 2.0);
         },
         [&](QWidget& shown) {
             const auto* label = shown.findChild<QLabel*>();
             return std::pair(shown.width() - label->fontMetrics().horizontalAdvance(text),
                              scaled(shown, 40));
         }},
        // The box of the event code, as wide as the widest code of the rows and their titles:
        // beyond that text only the style's frame, in pixels at every font.
        {"Event Log's code box",
         [&] { shell::TfrmLogViewer::ShowEventLog(m_context, &window); },
         [](QWidget& shown) {
             auto* grid = shown.findChild<QTableView*>(QStringLiteral("grdLog"));
             auto* code = shown.findChild<QLineEdit*>(QStringLiteral("txtEventCode"));
             const QFontMetrics metrics = code->fontMetrics();
             int widest = metrics.horizontalAdvance(QStringLiteral("-0000"));
             for (int row = 0; row < grid->model()->rowCount(); ++row) {
                 grid->setCurrentIndex(grid->model()->index(row, 0));
                 widest = std::max(widest, metrics.horizontalAdvance(code->text()));
             }
             return std::pair(code->minimumWidth() - widest, 8);
         }},
    };
    for (const Sized& sized : windows) {
        m_walk.LookAtOpened(QString::fromLatin1(sized.name), sized.open, [&sized](QWidget& shown) {
            const auto [room, margins] = sized.room(shown);
            EXPECT_LE(room, margins + 1)
                << sized.name << " at " << controls::FormScaling::Ratio(shown)
                << " times the forms' font";
        });
    }
}

// The questions the Database page asks while it imports and renames, with the longest names
// an installer is likely to give.
TEST_F(ConsoleFitTest, DatabaseDialogsShowTheirTextsWhole) {
    using namespace diagnostics;
    const shell::TUserInterface& ui = m_context.SystemSettings().UserInterface();
    QWidget* owner = &m_host.Window();
    const DeviceStore store(m_context.SystemSettings().Database());
    const QString name = QStringLiteral("Boardroom Ceiling Microphone 12");
    m_walk.CheckOpened(QStringLiteral("Database, duplicate record"), [&] {
        TfrmDatabaseExportPrompt::Execute(ui,
                                          QStringLiteral("Duplicate Record Resolution"),
                                          QStringLiteral("Record \"%1\" Exists").arg(name),
                                          true,
                                          owner);
    });
    m_walk.CheckOpened(QStringLiteral("Database, duplicate file"), [&] {
        TfrmImportObjects::Execute(ui,
                                   QStringLiteral("Duplicate File Resolution"),
                                   QStringLiteral("File \"%1\" Exists").arg(name),
                                   false,
                                   owner);
    });
    m_walk.CheckOpened(QStringLiteral("Database, rename device"),
                       [&] { TfrmAVDeviceRename::Execute(ui, m_prompter, store, name, owner); });
    m_walk.CheckOpened(QStringLiteral("Database, rename file"), [&] {
        TfrmImportFileRename::Execute(
            ui,
            m_prompter,
            QString::fromStdString((m_env.Root() / "Boardroom.qvx").string()),
            owner);
    });
    std::cout << m_walk.Summary();
    std::cout << m_walk.Fit().Report();
    m_walk.ExpectNoFindings();
}

// The main window as the program opens it on its screen (a small one too, and at the larger
// font): its least size within the screen, its frame on it, its tabs' captions apart; and so
// maximised, for every model's tabs.
TEST_F(ConsoleFitTest, MainWindowOpensAndMaximizesOnItsScreen) {
    shell::TfrmMain& window = OpenWindow();
    window.show();
    m_walk.Fit().Check(window, QStringLiteral("Main window as it opens"));
    OpenSiteOfEveryModel();
    for (const bool maximized : {false, true}) {
        window.setWindowState(maximized ? Qt::WindowMaximized : Qt::WindowNoState);
        for (int model = kFirstModel; model <= kLastModel; ++model) {
            ASSERT_TRUE(SelectModel(model)) << model;
            m_walk.Fit().Check(window,
                               QStringLiteral("Main window%1, unit type %2")
                                   .arg(maximized ? QStringLiteral(" maximized") : QString())
                                   .arg(model));
        }
    }
    std::cout << m_walk.Fit().Report();
    m_walk.ExpectNoFindings();
}

// The windows that size themselves again once shown, moved near each corner of their screen
// in their small size and grown there (the debug console expanded from its compact layout, the
// channel configuration arranged anew for a channel of larger pages): their whole frame stays
// on the screen, its buttons within reach.
TEST_F(ConsoleFitTest, WindowsSizedAgainInACornerStayOnItsScreen) {
    OpenSiteOfEveryModel();
    ASSERT_TRUE(SelectModel(kFirstModel));
    shell::TfrmMain& window = m_host.Window();
    QWidget* console = OpenedWindow([&] { window.Action(A::DebugConsole)->trigger(); });
    ASSERT_TRUE(console);
    // A unit with line inputs (a small dialog) and outputs (the largest).
    shell::TQVXUnitItem* unit = nullptr;
    for (int model = kFirstModel; model <= kLastModel && !unit; ++model) {
        shell::TQVXUnitItem* candidate = SelectModel(model);
        short inputs = 0;
        short outputs = 0;
        if (candidate && SUCCEEDED(candidate->Unit()->get_ChannelCount(grp_L, &inputs)) &&
            SUCCEEDED(candidate->Unit()->get_ChannelCount(grp_O, &outputs)) && inputs > 0 &&
            outputs > 0) {
            unit = candidate;
        }
    }
    ASSERT_TRUE(unit);
    auto& debug = dynamic_cast<diagnostics::TfrmDebugConsole&>(*console);
    processing::TfrmChannelConfig config({m_context, {}}, &window);
    IQVXUnitObj& object = *unit->Unit();

    struct Grown {
        const char* name;
        QWidget& window;
        std::function<void()> small;
        std::function<void()> grow;
    };

    const Grown grown[] = {
        {"Debug Console expanded",
         debug,
         [&] { debug.SetMinimized(true); },
         [&] { debug.SetMinimized(false); }},
        {"Channel configuration arranged for an output",
         config,
         [&] { config.SetChannel(object, grp_L, 1, PRP_ALL, shell::mtConfig); },
         [&] { config.SetChannel(object, grp_O, 1, PRP_ALL, shell::mtConfig); }},
    };
    config.SetChannel(object, grp_L, 1, PRP_ALL, shell::mtConfig);
    config.show();
    for (const Grown& each : grown) {
        const QRect screen = each.window.screen()->availableGeometry();
        for (const bool right : {false, true}) {
            for (const bool bottom : {false, true}) {
                each.small();
                QApplication::processEvents();
                const QSize size = each.window.frameGeometry().size();
                each.window.move(right ? screen.right() + 1 - size.width() : screen.left(),
                                 bottom ? screen.bottom() + 1 - size.height() : screen.top());
                QApplication::processEvents();
                each.grow();
                m_walk.Fit().Check(
                    each.window,
                    QStringLiteral("%1 in the %2 %3 corner")
                        .arg(QLatin1String(each.name),
                             bottom ? QStringLiteral("bottom") : QStringLiteral("top"),
                             right ? QStringLiteral("right") : QStringLiteral("left")));
            }
        }
    }
    config.close();
    console->close();
    std::cout << m_walk.Fit().Report();
    m_walk.ExpectNoFindings();
}

// The Label Editor's pages scroll themselves: on any screen, the small ones at the larger font
// included, the editor fits its screen without scrolling as a whole, one scrolling area in play
// on each page (the page's own), its bars and the unit tabs in sight; where its screen has the
// room, it keeps the 600 pixels of its design (with the font) as its least height.
TEST_F(ConsoleFitTest, LabelEditorScrollsOnlyItsPagesOnItsScreen) {
    OpenSiteOfEveryModel();
    ASSERT_TRUE(SelectModel(kFirstModel));
    shell::TfrmMain& window = m_host.Window();
    auto* editor = dynamic_cast<views::TfrmLabelEditor*>(
        OpenedWindow([&] { window.Action(A::LabelEditor)->trigger(); }));
    ASSERT_TRUE(editor);
    EXPECT_EQ(controls::FormScaling::ScrolledContents(*editor), nullptr)
        << "the editor scrolls as a whole";
    // The part of `widget` in sight: within each widget it lies in and the editor.
    const auto inSight = [editor](const QWidget& widget) {
        QRect seen(widget.mapTo(editor, QPoint(0, 0)), widget.size());
        for (const QWidget* up = widget.parentWidget(); up && up != editor;
             up = up->parentWidget()) {
            seen &= QRect(up->mapTo(editor, QPoint(0, 0)), up->size());
        }
        return seen & editor->rect();
    };
    for (int index = 0; index < editor->Pages().count(); ++index) {
        editor->Pages().setCurrentIndex(index);
        QApplication::processEvents();
        const QString page = editor->Pages().tabText(index);
        SCOPED_TRACE(page.toStdString());
        const QWidget& tabs = editor->Pages().Bar();
        EXPECT_EQ(inSight(tabs), QRect(tabs.mapTo(editor, QPoint(0, 0)), tabs.size()))
            << "the unit tabs out of sight";
        std::vector<const QScrollBar*> bars;
        int inPlay = 0;
        for (const QScrollArea* area : editor->findChildren<QScrollArea*>()) {
            const bool scrolls = area->isVisible() && (area->horizontalScrollBar()->isVisible() ||
                                                       area->verticalScrollBar()->isVisible());
            inPlay += scrolls ? 1 : 0;
            for (const QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
                if (area->isVisible() && bar->isVisible()) {
                    bars.push_back(bar);
                }
            }
        }
        EXPECT_LE(inPlay, 1) << "scrolling areas in play";
        for (const QScrollBar* bar : bars) {
            EXPECT_EQ(inSight(*bar), QRect(bar->mapTo(editor, QPoint(0, 0)), bar->size()))
                << (bar->orientation() == Qt::Horizontal ? "across" : "down")
                << " bar out of sight";
        }
    }
    const QRect screen = editor->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(editor->frameGeometry()));
    const QMargins frame = editor->windowHandle()->frameMargins();
    const int room = screen.height() - frame.top() - frame.bottom();
    const int design = static_cast<int>(std::lround(600 * controls::FormScaling::Ratio(*editor)));
    EXPECT_GE(editor->minimumHeight(), std::min(design, room)) << "its least height";
    EXPECT_LE(editor->minimumHeight(), room) << "its least height";
    m_walk.Fit().Check(*editor, QStringLiteral("Label Editor"));
    editor->close();
    std::cout << m_walk.Fit().Report();
    m_walk.ExpectNoFindings();
}

TEST_F(ConsoleFitTest, ConnectedWindowsShowTheirTextsWhole) {
    ASSERT_NO_FATAL_FAILURE(StartSim(kEveryModel));
    shell::TQVXSiteItem* site = m_host.Window().SiteMan().Sites().AddForDocument();
    ASSERT_TRUE(site);
    PointSite(site->Site());
    site->Connect(shell::stDevice);
    const auto online = [&] {
        if (site->Units().Count() != static_cast<int>(kEveryModel.size())) {
            return false;
        }
        for (int i = 0; i < site->Units().Count(); ++i) {
            if (site->Units().GetItem(i)->State() != 2) {
                return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(ProcessEventsUntil(online));
    for (int i = 0; i < site->Units().Count(); ++i) {
        ASSERT_NO_FATAL_FAILURE(StorePresetAndMacro(*site->Units().GetItem(i)->Unit()));
    }
    // The success notice floats over the views until it runs out.
    for (int done = 0; done < 3000; done += 100) {
        m_timers.Advance(100);
    }
    bool firstUnit = true;
    for (int i = 0; i < site->Units().Count(); ++i) {
        shell::TQVXUnitItem* unit = site->Units().GetItem(i);
        site->SelectUnit(unit);
        QApplication::processEvents();
        // The routing of the unit's first channel, as a click on it in the unit's picture asks.
        for (const eGroup group : {grp_O, grp_M, grp_L}) {
            short channels = 0;
            if (SUCCEEDED(unit->Unit()->get_ChannelCount(group, &channels)) && channels > 0) {
                m_host.Window().ShowRouting(true, group, 1);
                break;
            }
        }
        // Channel Routing is offered in the site popup, whose rule runs as it opens.
        emit m_host.Window().SitePopup()->aboutToShow();
        QApplication::processEvents();
        const QString name = QStringLiteral("Connected unit type %1").arg(unit->TypeID());
        CheckViews(name);
        CheckPresetMode(name);
        CheckCommands(name, [firstUnit](A command) {
            return std::find(std::begin(kConnectedCommands),
                             std::end(kConnectedCommands),
                             command) != std::end(kConnectedCommands) &&
                   (firstUnit || !SameForEveryModel(command));
        });
        firstUnit = false;
    }
    // The first start's window, the least the user's font allows, within its screen as the
    // program keeps it, with the status it shows.
    shell::TfrmMain& window = m_host.Window();
    window.resize(controls::FormScaling::ForWidget(window, shell::TfrmMain::kFormSize));
    controls::FormScaling::PlaceWithinScreen(window);
    site->SelectUnit(site->Units().GetItem(0));
    window.ShowView(0);
    QApplication::processEvents();
    m_walk.Fit().Check(window, QStringLiteral("Main window at its least size, connected"));
    std::cout << m_walk.Summary();
    std::cout << m_walk.Fit().Report();
    m_walk.ExpectNoFindings();
    site->Disconnect();
    ASSERT_TRUE(ProcessEventsUntil([&] { return m_sim->ConnectionCount() == 0; }));
}

}  // namespace
