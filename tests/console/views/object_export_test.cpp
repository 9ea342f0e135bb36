// The object export dialog on real objects of the service: names, prompts and extensions of
// every kind, writing, the overwrite question, refused names, the single dialog, and the file
// listed in the drag-and-drop lists.

#include "console/views/object_export.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "console/shell/console_registry.h"
#include "console/shell/data_folder.h"
#include "console/shell/dll_res.h"
#include "console/views/drag_drop_lists.h"
#include "console/views/register_views.h"
#include "platform/log/logger.h"
#include "service/idl/channel_interfaces.h"
#include "service/idl/control_interfaces.h"
#include "service/idl/input_interfaces.h"
#include "service/idl/matrix_interfaces.h"
#include "service/idl/meter_interfaces.h"
#include "service/idl/mixer_interfaces.h"
#include "service/idl/preset_interfaces.h"
#include "tests/console/support/service_site_fixture.h"
#include "tests/support/screenshot.h"

namespace views {
namespace {

// Exports objects of a service site through the dialog and checks the files that land in the
// objects folder. Export() queues a callback and then shows the dialog, whose event loop runs the
// callback; the callback works the dialog and must close it, after which the call returns. Names
// of written files come back through the completion handler into m_exported, which tells an export
// from a cancelled dialog. The open dialog is reached through OpenExportChannel(), which gives
// null when there is none.
class ObjectExportTest : public test::ServiceSiteFixture {
  protected:
    void SetUp() override {
        // The data folder is prepared before any export because the files go there, and because
        // the tests call is_empty() on the objects folder, which throws for a missing path.
        ASSERT_TRUE(
            shell::PrepareDataFolder(m_context.directories, shell::ConsoleRegistry(), m_prompter));
        ASSERT_TRUE(m_res.IsLoaded());
        // The context gets only a pointer; the fixture owns the resources and keeps them for the
        // whole test.
        m_context.dllRes = &m_res;
        m_objects = m_context.directories.ObjectsDir();
        m_site = CreateSite();
        ASSERT_TRUE(m_site);
        m_jyr = AddUnit(*m_site, ID_QVXQarUnit, 0);
        m_output3 = Output(*m_jyr, 3);
        ASSERT_TRUE(m_output3);
    }

    // A dialog left open would also spoil later tests, since a further call to ShowExportChannel()
    // does nothing while one is open.
    void TearDown() override { ASSERT_FALSE(OpenExportChannel()) << "a dialog was left open"; }

    // Opens the dialog for `object`; `inside` runs while it is open and must close it.
    void Export(IDispatch& object, const std::function<void(TfrmExportChannel&)>& inside) {
        // The zero timer fires only when an event loop runs, and that loop is the dialog's own,
        // started by ShowExportChannel() below. Capturing by reference works because this method
        // does not return before the dialog is closed.
        QTimer::singleShot(0, [&] {
            TfrmExportChannel* dialog = OpenExportChannel();
            ASSERT_TRUE(dialog);
            inside(*dialog);
            // A failed ASSERT in `inside` leaves only that callback and comes back here. Rejecting
            // the dialog then ends its loop, so the test fails instead of hanging.
            if (OpenExportChannel() && OpenExportChannel()->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open";
                OpenExportChannel()->reject();
            }
        });
        ShowExportChannel(m_context, m_ui, object, [this](const QString& fileName) {
            m_exported.push_back(fileName);
        });
    }

    // A missing or unreadable file gives an empty array, so a result with content also proves that
    // the file exists.
    QByteArray Content(const QString& fileName) const {
        QFile file(QString::fromStdU16String((m_objects / fileName.toStdU16String()).u16string()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The next three depend on each other in this order: the logger is built on the log, and the
    // resources on the logger.
    platform::log::Log m_log;
    platform::log::Logger m_logger{m_log, "test"};
    shell::TDLLRes m_res{shell::TQvxDirectories().ResourceFile(), m_logger};
    shell::TUserInterface m_ui;
    std::filesystem::path m_objects;
    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IQVXUnitObj> m_jyr;
    com::ComPtr<IQVXOutput> m_output3;
    std::vector<QString> m_exported;
};

TEST_F(ObjectExportTest, OutputIsWrittenUnderItsName) {
    ASSERT_EQ(m_output3->put_Name(u"Lobby"), S_OK);
    // The gain is the setting by which the round trip through the file is judged further down.
    ASSERT_EQ(m_output3->put_Gain(-6.5), S_OK);
    Export(*m_output3, [&](TfrmExportChannel& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Export Object");
        EXPECT_EQ(dialog.MessageLabel().text(), "Export Output 3 as");
        EXPECT_EQ(dialog.NameEdit().text(), "Lobby");
        test::SaveScreenshot(dialog, "export-object-output");
        dialog.ExportButton().click();
    });
    EXPECT_EQ(m_exported, (std::vector<QString>{"Lobby.QOC"}));
    EXPECT_FALSE(Content("Lobby.QOC").isEmpty());
    EXPECT_TRUE(m_prompter.Prompts().empty());

    // The file brings the same settings to another output.
    const auto output4 = Output(*m_jyr, 4);
    ASSERT_EQ(
        output4->OpenDocument((m_objects / "Lobby.QOC").u16string(), VARIANT_TRUE, VARIANT_TRUE),
        S_OK);
    // Starts at 0, so -6.5 has to come from output 4 after loading. That value is exact in binary,
    // so no tolerance is needed.
    double gain = 0;
    ASSERT_EQ(output4->get_Gain(&gain), S_OK);
    EXPECT_EQ(gain, -6.5);
}

TEST_F(ObjectExportTest, EveryKindProposesItsNamePromptAndExtension) {
    const auto sarn = AddUnit(*m_site, ID_DovranceSarnUnit, 1);
    const auto qz = AddUnit(*m_site, ID_DovranceQZUnit, 2);
    com::ComPtr<IQVXProcBlock> block;
    ASSERT_EQ(m_jyr->get_QVXProcBlock(2, block.ReleaseAndGetAddressOf()), S_OK);
    com::ComPtr<IQVXMIC> mic;
    ASSERT_EQ(m_jyr->get_QVXMIC(2, mic.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(mic->put_Name(u"Podium"), S_OK);
    com::ComPtr<IQVXPreset> preset;
    ASSERT_EQ(m_jyr->get_QVXPreset(5, preset.ReleaseAndGetAddressOf()), S_OK);
    com::ComPtr<IQVXPreset> namedPreset;
    ASSERT_EQ(m_jyr->get_QVXPreset(6, namedPreset.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(namedPreset->put_Name(u"Evening"), S_OK);
    com::ComPtr<IQVXMacro> macro;
    ASSERT_EQ(m_jyr->get_QVXMacro(7, macro.ReleaseAndGetAddressOf()), S_OK);
    com::ComPtr<IQVXGPIO> gpio;
    ASSERT_EQ(sarn->get_QVXGPIO(gpio.ReleaseAndGetAddressOf()), S_OK);
    com::ComPtr<IQVXMatrix> matrix;
    ASSERT_EQ(qz->get_QVXMatrix(matrix.ReleaseAndGetAddressOf()), S_OK);
    const auto sarnOutput = Output(*sarn, 13);

    // Each expected target holds extension, proposed name and prompt. A given name replaces the
    // proposal but not the number in the prompt: preset 5 has no name set and proposes "Preset 5",
    // while preset 6 proposes "Evening" and still asks "Export Preset 6 as". Processing blocks are
    // lettered in the prompt, so block 2 becomes B.
    const struct {
        IDispatch* object;
        ExportTarget target;
    } cases[] = {
        {block.Get(), {"QPC", "", "Export Processing B as"}},
        {mic.Get(), {"QMC", "Podium", "Export Mic 2 as"}},
        {preset.Get(), {"QSM1", "Preset 5", "Export Preset 5 as"}},
        {namedPreset.Get(), {"QSM1", "Evening", "Export Preset 6 as"}},
        {macro.Get(), {"QCM1", "Macro 7", "Export Macro 7 as"}},
        {gpio.Get(), {"QYMD", "ControlPort", "Export GPIO as"}},
        {matrix.Get(), {"QXMA", "Matrix", "Export Matrix as"}},
        {sarnOutput.Get(), {"QOC", "", "Export Output 13 as"}},
    };

    for (const auto& c : cases) {
        ASSERT_TRUE(c.object);
        ExportTarget target = PrepareExport(m_res, c.object);
        // An empty expected name means that the proposal is not checked, as for the processing
        // block and output 13. Clearing it lets one comparison still cover extension and prompt.
        if (c.target.proposedName.isEmpty()) {
            target.proposedName.clear();
        }
        EXPECT_EQ(target, c.target) << c.target.prompt.toStdString();
    }
}

TEST_F(ObjectExportTest, OtherObjectsAreRefusedBeforeAnyDialog) {
    com::ComPtr<IQVXMeter> meter;
    ASSERT_EQ(m_output3->get_GetMeter(MT_POSTGAIN, meter.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_TRUE(meter);
    // The meter and the unit are live objects without an export kind and share one text; a null
    // object has its own.
    const std::pair<IDispatch*, std::string> cases[] = {
        {meter.Get(), "Export channel object is not supported"},
        {m_jyr.Get(), "Export channel object is not supported"},
        {nullptr, "Export channel object is nil"},
    };
    for (const auto& [object, text] : cases) {
        try {
            PrepareExport(m_res, object);
            // Reached only when PrepareExport() returns without throwing.
            ADD_FAILURE() << text;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), text);
        }
    }

    // Through the entry point the error is a box.
    RegisterDragDropLists(m_context);
    m_prompter.QueueAnswer(shell::kIdOk);
    m_context.entryPoints.ShowExportChannel(*meter, 0);
    ASSERT_EQ(m_prompter.Prompts().size(), 1u);
    EXPECT_EQ(m_prompter.Prompts()[0].text, "Export channel object is not supported");
    EXPECT_FALSE(OpenExportChannel());
}

TEST_F(ObjectExportTest, OverwriteAnsweredNoKeepsFileAndDialog) {
    ASSERT_EQ(m_output3->put_Name(u"Lobby"), S_OK);
    {
        // The inner scope matters: the file's destructor flushes and closes it, so "old" is on
        // disk before the export looks for the name.
        QFile old(QString::fromStdU16String((m_objects / "Lobby.QOC").u16string()));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    Export(*m_output3, [&](TfrmExportChannel& dialog) {
        m_prompter.QueueAnswer(shell::kIdNo);
        dialog.ExportButton().click();
        ASSERT_EQ(m_prompter.Prompts().size(), 1u);
        EXPECT_EQ(m_prompter.Prompts()[0].text,
                  "An object by this name already exists. Overwrite?");
        EXPECT_EQ(m_prompter.Prompts()[0].caption, "Warning");
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(Content("Lobby.QOC"), "old");
        // The second click raises the question again, so it needs its own answer. Yes writes the
        // file and closes the dialog.
        m_prompter.QueueAnswer(shell::kIdYes);
        dialog.ExportButton().click();
    });
    EXPECT_NE(Content("Lobby.QOC"), "old");
    EXPECT_EQ(m_exported, (std::vector<QString>{"Lobby.QOC"}));
}

TEST_F(ObjectExportTest, NamesOutsideTheRuleAreRefusedAndTheDialogStays) {
    for (const QString& typed :
         {QString(), QStringLiteral("../a"), QStringLiteral("  "), QStringLiteral("..")}) {
        Export(*m_output3, [&](TfrmExportChannel& dialog) {
            // setText() sends no key events, so the key filter never sees these names and the
            // check behind the Export button has to refuse them.
            dialog.NameEdit().setText(typed);  // as pasted
            m_prompter.QueueAnswer(shell::kIdOk);
            dialog.ExportButton().click();
            EXPECT_TRUE(dialog.isVisible()) << typed.toStdString();
            ASSERT_FALSE(m_prompter.Prompts().empty());
            // Prompts pile up over the four rounds, so the latest one is examined.
            EXPECT_EQ(m_prompter.Prompts().back().text, "Invalid object name.");
            EXPECT_EQ(m_prompter.Prompts().back().caption, "Error");
            // A refused name leaves the dialog open, and Export() requires it to be closed.
            dialog.CancelButton().click();
        });
    }
    EXPECT_TRUE(m_exported.empty());
    EXPECT_TRUE(std::filesystem::is_empty(m_objects));
    // Joined to the objects folder, "../a" would have become a.QOC one level up, so that place is
    // checked too.
    EXPECT_FALSE(std::filesystem::exists(m_objects.parent_path() / "a.QOC"));
}

TEST_F(ObjectExportTest, TypedNamesDropRefusedKeysAndStopAtThirty) {
    Export(*m_output3, [&](TfrmExportChannel& dialog) {
        dialog.NameEdit().clear();
        // keyClicks() sends one key event per character, so the filter can drop "/" and "?" singly
        // and let the letters through.
        QTest::keyClicks(&dialog.NameEdit(), QStringLiteral("Desk/Left?"));
        EXPECT_EQ(dialog.NameEdit().text(), "DeskLeft");
        dialog.NameEdit().clear();
        // With 31 keys typed, the last one must have no effect.
        QTest::keyClicks(&dialog.NameEdit(), QString(31, QLatin1Char('n')));
        EXPECT_EQ(dialog.NameEdit().text().size(), 30);
        QTest::keyClick(&dialog.NameEdit(), Qt::Key_Return);
    });
    EXPECT_EQ(m_exported, (std::vector<QString>{QString(30, QLatin1Char('n')) + ".QOC"}))
        << "Enter exports";
}

TEST_F(ObjectExportTest, ASecondCallWhileOpenDoesNothing) {
    int calls = 0;
    Export(*m_output3, [&](TfrmExportChannel& dialog) {
        const auto output4 = Output(*m_jyr, 4);
        // This call is made from within the first dialog's loop. It must return at once and drop
        // its handler, so `calls` stays 0 and the first dialog keeps its prompt.
        ShowExportChannel(m_context, m_ui, *output4, [&](const QString&) { ++calls; });
        EXPECT_EQ(OpenExportChannel(), &dialog);
        EXPECT_EQ(dialog.MessageLabel().text(), "Export Output 3 as");
        dialog.CancelButton().click();
    });
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(m_exported.empty());
    EXPECT_TRUE(std::filesystem::is_empty(m_objects));
}

TEST_F(ObjectExportTest, ExportedMatrixIsListedAndSelected) {
    const auto qz = AddUnit(*m_site, ID_DovranceQZUnit, 2);
    com::ComPtr<IQVXMatrix> matrix;
    ASSERT_EQ(qz->get_QVXMatrix(matrix.ReleaseAndGetAddressOf()), S_OK);
    RegisterDragDropLists(m_context);
    QWidget holder;
    auto* lists =
        static_cast<TfrmDragDropLists*>(m_context.entryPoints.CreateDragDropLists(holder));
    // The 53 passed here is the unit type expected again in the node data at the end. The list has
    // to start empty, so that the node found later can only come from the export.
    m_context.entryPoints.UpdateDragDropLists(2, shell::mtConfig, 53);
    EXPECT_EQ(lists->ObjectTree().topLevelItem(0)->childCount(), 0);

    // The dialog is opened through the entry point and not through Export(), so the click is
    // queued here. The proposed name "Matrix" is left as it is and gives Matrix.QXMA.
    QTimer::singleShot(0, [] { OpenExportChannel()->ExportButton().click(); });
    m_context.entryPoints.ShowExportChannel(*matrix, 0);
    EXPECT_TRUE(std::filesystem::exists(m_objects / "Matrix.QXMA"));
    // Nothing in the test selects a node, so a current item shows that the export refreshed the
    // list and picked the new file.
    QTreeWidgetItem* selected = lists->ObjectTree().currentItem();
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->text(0), "Matrix");
    EXPECT_EQ(TfrmDragDropLists::NodeData(selected),
              (shell::TQVXObjectTreeNodeData{3, false, "Matrix.QXMA", 53}));
    holder.resize(TfrmDragDropLists::kWidth, 300);
    lists->show();
    test::SaveScreenshot(*lists, "drag-drop-lists-matrix-view-exported");
}

}  // namespace
}  // namespace views
