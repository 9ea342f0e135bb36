// The control-port builder (view 6) offscreen against the service's GPIO and preset objects
// with Cantorel registered, its object files in the objects folder, and against the simulated
// unit site.

#include "console/tools/control_builder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTreeWidget>
#include <filesystem>

#include "console/shell/console_registry.h"
#include "console/shell/data_folder.h"
#include "console/shell/dll_res.h"
#include "console/shell/drag_objects.h"
#include "console/shell/qvx_directories.h"
#include "console/shell/service_error.h"
#include "console/shell/user_interface.h"
#include "platform/com/activation.h"
#include "platform/log/logger.h"
#include "service/codec/command_numbers.h"
#include "tests/console/support/recording_listener.h"
#include "tests/console/support/service_site_fixture.h"
#include "tests/console/support/tree_pictures.h"
#include "tests/console/views/connected_site_test.h"
#include "tests/support/screenshot.h"
#include "tests/support/sim_units.h"

namespace tools {
namespace {

// Drives the control builder form without a display and checks each action from two sides: what
// the view's fields show, and what the service's GPIO or preset object holds. The first fixture
// prepares the server library, data folder and resource file; each test then calls Open, which
// creates a unit and binds a new view to it, before touching m_view or m_gpio. Helpers read and
// write pins past the view, so a wrong display cannot hide a wrong store. The last fixture swaps
// the local site for a simulated unit and checks the frame sent and the effect of a report.
const QString kNone = QStringLiteral("<NONE>");
// Tests store this line and then compare it character for character with what the pin and the text
// fields give back, so it has to stay in exactly the form the service returns.
const std::u16string kMute = u"#.. MUTE 3 O 1";

// Composes MACRO 7 in the editor.
void ChooseMacro7(cmdedit::TvnSingleCommandEditor& editor) {
    // Only fills the editor. Nothing reaches a pin until Apply runs, which lets the preset test
    // compose a line first and check that it was not stored.
    editor.SetCurrentCmd(QStringLiteral("MACRO"));
    editor.SetArg0(QStringLiteral("7"));
}

QColor LabelColor(const QLabel& label) {
    return label.palette().color(QPalette::WindowText);
}

class ControlBuilderTest : public test::ServiceSiteFixture {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body but still run TearDown, so the
        // tests can rely on the site and the resource file being there.
        ASSERT_EQ(com::RegisterServerLibrary(TESSARYN_CANTOREL), S_OK);
        // Tests use ObjectsDir() directly, and the tree picture test writes a file there even
        // before it calls Open, so the folder must exist by the end of SetUp.
        ASSERT_TRUE(
            shell::PrepareDataFolder(m_context.directories, shell::ConsoleRegistry(), m_prompter));
        ASSERT_TRUE(m_res.IsLoaded());
        // The context keeps a plain pointer to a fixture member, so the view that draws from it
        // must be gone before m_res is.
        m_context.dllRes = &m_res;
        m_site = CreateSite();
        ASSERT_TRUE(m_site);
    }

    // Destroys the view while the unit, the resource file and the context it works with are still
    // whole. If SetUp failed early, m_view is empty and the reset does nothing.
    void TearDown() override { m_view.reset(); }

    // The view bound to a new unit of `type`.
    void Open(eObjectType type, short deviceId = 0) {
        // The asserts here return from Open alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE
        // to stop the test too. A further call replaces the unit, the GPIO object and the view;
        // the new view is built before the old one is destroyed, since the assignment comes last.
        m_unit = AddUnit(*m_site, type, deviceId);
        ASSERT_TRUE(m_unit);
        ASSERT_EQ(m_unit->get_QVXGPIO(m_gpio.ReleaseAndGetAddressOf()), S_OK);
        // Stands in for the lookup of stored names: index 7 of a macro becomes "Macro 7" and index
        // 3 of a preset "Preset 3", the texts the name test expects in the editor.
        m_view = std::make_unique<TfrmControlBuilder>(
            m_context, m_ui, [](int, int, bool isMacro, int index) {
                return QStringLiteral("%1 %2").arg(isMacro ? "Macro" : "Preset").arg(index);
            });
        m_view->resize(1000, 620);
        m_view->Activate(m_unit.Get(), nullptr);
    }

    // The GPIO object's context (port, pin, state) is the view's cursor too: the test's own
    // reads and writes put it back as they found it, so the view shows what it chose itself.
    template <typename Body>
    void KeepingTheContext(short port, Body body) {
        // Saves port, pin and state, switches the port alone, runs the body and then restores all
        // three. An assert that fails inside the body leaves only that lambda, so the restore
        // still happens. ASSERT macros need a function returning void, which is why Stored takes
        // its result out through a captured variable.
        short oldPort = 0;
        short oldPin = 0;
        VARIANT_BOOL oldActive = VARIANT_TRUE;
        ASSERT_EQ(m_gpio->get_ContextPort(&oldPort), S_OK);
        ASSERT_EQ(m_gpio->get_ContextPin(&oldPin), S_OK);
        ASSERT_EQ(m_gpio->get_ContextActive(&oldActive), S_OK);
        ASSERT_EQ(m_gpio->put_ContextPort(port), S_OK);
        body();
        ASSERT_EQ(m_gpio->put_ContextPort(oldPort), S_OK);
        ASSERT_EQ(m_gpio->put_ContextPin(oldPin), S_OK);
        ASSERT_EQ(m_gpio->put_ContextActive(oldActive), S_OK);
    }

    QString Stored(short pin, bool active, short port = 1) {
        // Reads the service object and not the view's fields. Port 1 is the view's A and port 2
        // its B. A failed read is reported, but the test goes on.
        BSTR command;
        KeepingTheContext(port, [&] {
            EXPECT_EQ(m_gpio->get_GPIO(pin, active ? VARIANT_TRUE : VARIANT_FALSE, &command), S_OK);
        });
        return QString::fromStdU16String(command);
    }

    // An empty command empties that state of the pin. Tests use this to remove the unit's default
    // commands or to make sure that a later import has something to bring back.
    void Store(short pin, bool active, const std::u16string& command, short port = 1) {
        KeepingTheContext(port, [&] {
            ASSERT_EQ(m_gpio->put_GPIO(pin, active ? VARIANT_TRUE : VARIANT_FALSE, command), S_OK);
        });
    }

    // Each test that takes a preset calls BeginTrans on it before the edits and RollBack at the
    // end, so its changes do not stay in the preset.
    com::ComPtr<IQVXPreset> Preset(short number) {
        com::ComPtr<IQVXPreset> preset;
        EXPECT_EQ(m_unit->get_QVXPreset(number, preset.ReleaseAndGetAddressOf()), S_OK);
        return preset;
    }

    // The preset takes the state as 1 or 0, while the GPIO object takes a VARIANT_BOOL, whose true
    // is -1. The two forms must not be swapped.
    bool HasGPIO(IQVXPreset& preset, short pin, bool active) {
        short has = 0;
        EXPECT_EQ(preset.get_HasGPIO(pin, active ? 1 : 0, 1, &has), S_OK);
        return has != 0;
    }

    QString PresetGPIO(IQVXPreset& preset, short pin, bool active) {
        BSTR command;
        EXPECT_EQ(preset.get_GPIO(pin, active ? 1 : 0, 1, &command), S_OK);
        return QString::fromStdU16String(command);
    }

    // Picks the recorded prompts by their caption, so questions such as the one before Clear All
    // do not count. An empty list at the end of a test means that no step showed an error.
    QStringList Errors() const {
        QStringList errors;
        for (const auto& shown : m_prompter.Prompts()) {
            if (shown.caption == QStringLiteral("Error")) {
                errors << shown.text;
            }
        }
        return errors;
    }

    // Lists the children of the first top-level item in the order shown, which also lets tests
    // check the sorting. Without a root the loop condition ends at once and the list is empty.
    QStringList TreeNames() const {
        QStringList names;
        const QTreeWidgetItem* root = m_view->tvwObjects->topLevelItem(0);
        for (int i = 0; root && i < root->childCount(); ++i) {
            names << root->child(i)->text(0);
        }
        return names;
    }

    // The match is exact, including upper and lower case, and a missing name gives nullptr.
    // Callers that use the result directly therefore depend on the node still being there.
    QTreeWidgetItem* Node(const QString& name) const {
        const QTreeWidgetItem* root = m_view->tvwObjects->topLevelItem(0);
        for (int i = 0; root && i < root->childCount(); ++i) {
            if (root->child(i)->text(0) == name) {
                return root->child(i);
            }
        }
        return nullptr;
    }

    std::filesystem::path ObjectPath(const QString& fileName) const {
        return m_context.directories.ObjectsDir() / fileName.toStdU16String();
    }

    // The order of these members matters: m_logger is built on m_log and m_res on m_logger.
    // Members are destroyed in reverse, so m_view, declared last, would go first even without
    // TearDown.
    platform::log::Log m_log;
    platform::log::Logger m_logger{m_log, "test"};
    shell::TDLLRes m_res{shell::TQvxDirectories().ResourceFile(), m_logger};
    shell::TUserInterface m_ui;
    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IQVXUnitObj> m_unit;
    com::ComPtr<IQVXGPIO> m_gpio;
    std::unique_ptr<TfrmControlBuilder> m_view;
};

TEST_F(ControlBuilderTest, PinsAreEnabledAndColouredByModel) {
    const QColor blue(0, 0, 255);
    const QColor green(0, 128, 0);
    const QColor grey(128, 128, 128);

    struct Case {
        // The pins in portA must be enabled and fill the pin list; the other pins must be
        // disabled. The colours are samples, not a full table.
        eObjectType type;
        std::vector<int> portA;
        std::vector<std::pair<int, QColor>> colours;
    };

    const auto range = [](int from, int to) {
        std::vector<int> pins;
        for (int pin = from; pin <= to; ++pin) {
            pins.push_back(pin);
        }
        return pins;
    };
    // This model's pins have a gap: 1 to 16 and 21 to 24 make 20 entries. Pin 20 falls in the gap,
    // so its label is expected in grey.
    std::vector<int> merq = range(1, 16);
    for (int pin = 21; pin <= 24; ++pin) {
        merq.push_back(pin);
    }
    // Pin 17 shows that colour depends on the model: it is grey where port A ends at 16, and green
    // on the unit whose port A runs to 24.
    const Case cases[] = {
        {ID_QVXQarUnit, range(1, 16), {{2, green}, {3, blue}, {17, grey}}},
        {ID_DovranceMorkUnit, range(1, 16), {{2, green}, {3, blue}, {17, grey}}},
        {ID_QVXPluxUnit, range(1, 24), {{17, green}}},
        {ID_QVXTykUnit, merq, {{20, grey}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_NO_FATAL_FAILURE(Open(c.type));
        for (int pin = 1; pin <= kControlPinCount; ++pin) {
            // Walks through all pins, not only the listed ones, so a button wrongly left enabled
            // fails as well as one wrongly disabled.
            const bool listed = std::find(c.portA.begin(), c.portA.end(), pin) != c.portA.end();
            EXPECT_EQ(m_view->PinButton(pin)->isEnabled(), listed) << pin;
        }
        EXPECT_EQ(m_view->cmbPinSelect->count(), static_cast<int>(c.portA.size()));
        for (const auto& [pin, colour] : c.colours) {
            EXPECT_EQ(LabelColor(*m_view->PinLabel(pin)), colour) << pin;
        }
        EXPECT_TRUE(m_view->PinButton(c.portA.front())->isChecked());
        // Numbers just outside the pins give a null button, so a caller has to check the result
        // before using it.
        EXPECT_EQ(m_view->PinButton(0), nullptr);
        EXPECT_EQ(m_view->PinButton(26), nullptr);

        // Changing the index from code does not emit activated(), which Qt keeps for a choice by
        // the user. The test emits it by hand, or the view would not take up port B.
        m_view->cmbPort->setCurrentIndex(1);
        emit m_view->cmbPort->activated(1);
        EXPECT_EQ(m_view->txtPort->text(), QStringLiteral("B"));
        QStringList portB;
        for (int i = 0; i < m_view->cmbPinSelect->count(); ++i) {
            portB << m_view->cmbPinSelect->itemText(i);
        }
        EXPECT_EQ(portB, QStringList({"21", "22"}));
        EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
    }
}

// The connector is the resource file's picture, sized to the table the pin buttons sit by.
TEST_F(ControlBuilderTest, TheConnectorIsTheResourceFilesPicture) {
    ASSERT_NO_FATAL_FAILURE(Open(ID_QVXQarUnit));
    const QImage picture = m_res.LoadBitmap(233).toImage();
    ASSERT_FALSE(picture.isNull());
    // Equal sizes mean that the picture is shown unscaled, so the same coordinates can be compared
    // in both images below.
    ASSERT_EQ(picture.size(), m_view->ImgGPIO->size());
    const QImage shown = m_view->ImgGPIO->grab().toImage();
    // grab() paints the child widgets too, and the pin labels lie on this picture, so the images
    // are not compared as a whole. The sample points must stay clear of labels and buttons.
    for (const QPoint on : {QPoint(12, 20), QPoint(260, 75), QPoint(40, 118)}) {
        EXPECT_EQ(shown.pixel(on), picture.pixel(on)) << on.x() << "," << on.y();
    }
}

TEST_F(ControlBuilderTest, AnEmptyStateShowsTheOtherStatesLineWithoutStoringIt) {
    ASSERT_NO_FATAL_FAILURE(Open(ID_QVXQarUnit));
    Store(4, true, u"");  // the unit's pins come with default commands
    Store(4, false, kMute);
    // The active state is empty and the inactive one holds the mute line. Choosing the pin
    // therefore loads the inactive line into the editor as a starting point, while the active
    // button stays checked and the active text still reads <NONE>.
    m_view->ChoosePin(4);
    EXPECT_TRUE(m_view->cmdActiveCommand->isChecked());
    EXPECT_TRUE(m_view->GPIOCmdEditor->CmdString().contains(QStringLiteral("MUTE")));
    EXPECT_EQ(m_view->txtActiveCommand->text(), kNone);
    EXPECT_EQ(m_view->txtInactiveCommand->text(), QString::fromStdU16String(kMute));
    EXPECT_TRUE(Stored(4, true).isEmpty());
    EXPECT_TRUE(m_view->Presenter().ContextActive()) << "the shown state is back";
}

TEST_F(ControlBuilderTest, ApplyStoresTheComposedLineAndAnnouncesIt) {
    ASSERT_NO_FATAL_FAILURE(Open(ID_QVXQarUnit));
    // With the inactive state emptied, the inactive text must read <NONE> after Apply, which shows
    // that only the chosen state was written.
    Store(4, false, u"");  // the unit's pins come with default commands
    // Starts listening after the test's own Store, so a notice from that write cannot pass for the
    // one Apply must cause.
    test::RecordingListener recorder(*m_site);
    m_view->ChoosePin(4);
    constexpr int kCommandField = 3;
    EXPECT_TRUE(m_view->GPIOCmdEditor->FieldEnabled(kCommandField)) << "the operator composes";
    ChooseMacro7(*m_view->GPIOCmdEditor);
    m_view->cmdApply->click();
    ASSERT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
    const QString stored = Stored(4, true);
    EXPECT_TRUE(stored.contains(QStringLiteral("MACRO 7"))) << stored.toStdString();
    EXPECT_EQ(m_view->txtActiveCommand->text(), stored);
    EXPECT_EQ(m_view->txtInactiveCommand->text(), kNone);
    const auto changes = recorder.Changes();
    EXPECT_TRUE(std::any_of(changes.begin(), changes.end(), [](const auto& change) {
        return change.propertyOrd == PRP_CMD;
    }));

    m_view->cmdClear->click();
    EXPECT_TRUE(Stored(4, true).isEmpty());
    EXPECT_EQ(m_view->txtActiveCommand->text(), kNone);

    // Puts a command back first, so that the following Apply of <NONE> has something to remove.
    // Without it the check would pass on a pin that cmdClear had already emptied.
    Store(4, true, kMute);
    m_view->GPIOCmdEditor->SetCurrentCmd(kNone);
    m_view->actApplyCmd->trigger();
    EXPECT_TRUE(Stored(4, true).isEmpty()) << "Apply of <NONE> clears";
    EXPECT_EQ(m_view->txtActiveCommand->text(), kNone);
}

TEST_F(ControlBuilderTest, ALineTheGpioRefusesChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(Open(ID_QVXQarUnit));
    Store(4, true, kMute);
    m_view->ChoosePin(4);
    try {
        // Goes to the presenter directly, because the line is not one composed in the editor. The
        // refusal must arrive as a ServiceError with a text, and both the pin and the active text
        // must keep the old command.
        m_view->Presenter().SetPinCommand(QStringLiteral("NOT A COMMAND"));
        ADD_FAILURE() << "no error";
    } catch (const shell::ServiceError& error) {
        EXPECT_FALSE(error.Description().isEmpty());
    }
    EXPECT_EQ(Stored(4, true), QString::fromStdU16String(kMute));
    EXPECT_EQ(m_view->txtActiveCommand->text(), QString::fromStdU16String(kMute));
}

TEST_F(ControlBuilderTest, ClearAllEmptiesBothPortsAfterTheQuestion) {
    ASSERT_NO_FATAL_FAILURE(Open(ID_QVXQarUnit));
    Store(2, true, kMute);
    Store(5, false, kMute);
    // One command sits on port B, so clearing port A alone would not pass. Port B is also the
    // chosen port when Clear All starts, which gives the later check for a return to port A its
    // meaning.
    Store(21, true, kMute, 2);
    m_view->cmbPort->setCurrentIndex(1);
    emit m_view->cmbPort->activated(1);

    // The answer is queued before the action is triggered, because the question is asked and
    // answered inside trigger().
    m_prompter.QueueAnswer(shell::kIdNo);
    m_view->actClearAllPins->trigger();
    EXPECT_EQ(m_prompter.Prompts().back().text,
              QStringLiteral("All commands associated with the control and status pins wiil be "
                             "cleared.\rClear the control and status pins?"));
    EXPECT_EQ(Stored(21, true, 2), QString::fromStdU16String(kMute));

    m_prompter.QueueAnswer(shell::kIdYes);
    m_view->actClearAllPins->trigger();
    EXPECT_TRUE(Stored(2, true).isEmpty());
    EXPECT_TRUE(Stored(5, false).isEmpty());
    EXPECT_TRUE(Stored(21, true, 2).isEmpty());
    EXPECT_EQ(m_view->txtPort->text(), QStringLiteral("A"));
    EXPECT_EQ(m_view->cmbPort->currentIndex(), 0);
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
}

TEST_F(ControlBuilderTest, APinThePresetExcludesIsNeitherEditedNorCleared) {
    ASSERT_NO_FATAL_FAILURE(Open(ID_QVXQarUnit));
    // Remembers the unit's own command, so the end of the test can show that editing the preset's
    // pin left the unit's pin alone.
    const QString own = Stored(4, true);
    const com::ComPtr<IQVXPreset> preset = Preset(2);
    ASSERT_EQ(preset->BeginTrans(), S_OK);
    m_view->SetContextAndNotify(preset.Get());
    m_view->ChoosePin(4);
    // The view is not shown in this test, so isVisible() would be false for its children whatever
    // their state. isHidden() tells whether the box itself was hidden.
    EXPECT_FALSE(m_view->chkIncludePreset->isHidden());
    EXPECT_FALSE(m_view->chkIncludePreset->isChecked());
    EXPECT_FALSE(m_view->pnlCommand->isEnabled());
    EXPECT_FALSE(m_view->cmdActiveCommand->isEnabled());
    EXPECT_FALSE(m_view->cmdInactiveCommand->isEnabled());

    // The command panel is disabled, yet code can still fill the editor and trigger the actions.
    // Neither Apply nor a confirmed Clear All may write the pin or include it in the preset.
    ChooseMacro7(*m_view->GPIOCmdEditor);
    m_view->actApplyCmd->trigger();
    m_prompter.QueueAnswer(shell::kIdYes);
    m_view->actClearAllPins->trigger();
    EXPECT_TRUE(PresetGPIO(*preset, 4, true).isEmpty());
    EXPECT_FALSE(HasGPIO(*preset, 4, true));

    m_view->ChoosePin(4);
    // Ticking the box includes both states of the pin at once. The line is not composed again
    // before the next Apply, so the MACRO 7 stored there is the one the editor has kept since
    // before Clear All.
    m_view->chkIncludePreset->click();
    EXPECT_TRUE(HasGPIO(*preset, 4, true));
    EXPECT_TRUE(HasGPIO(*preset, 4, false));
    EXPECT_TRUE(m_view->pnlCommand->isEnabled());
    m_view->actApplyCmd->trigger();
    EXPECT_TRUE(PresetGPIO(*preset, 4, true).contains(QStringLiteral("MACRO 7")));
    EXPECT_EQ(Stored(4, true), own) << "the unit's own command stays";
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
    ASSERT_EQ(preset->RollBack(), S_OK);
}

TEST_F(ControlBuilderTest, LookingAtPinsLeavesThePresetsInclusion) {
    ASSERT_NO_FATAL_FAILURE(Open(ID_QVXQarUnit));
    const com::ComPtr<IQVXPreset> preset = Preset(2);
    ASSERT_EQ(preset->BeginTrans(), S_OK);
    // Includes only the active state of pin 4. The moves that follow, to the inactive state, to
    // pin 5 and back, must not add 4 inactive or 5 active to the preset.
    ASSERT_EQ(preset->put_HasGPIO(4, 1, 1, 1), S_OK);
    m_view->SetContextAndNotify(preset.Get());
    m_view->ChoosePin(4);
    EXPECT_TRUE(m_view->chkIncludePreset->isChecked());
    m_view->cmdInactiveCommand->click();
    m_view->ChoosePin(5);
    m_view->ChoosePin(4);
    EXPECT_TRUE(HasGPIO(*preset, 4, true));
    EXPECT_FALSE(HasGPIO(*preset, 4, false));
    EXPECT_FALSE(HasGPIO(*preset, 5, true));
    ASSERT_EQ(preset->RollBack(), S_OK);
}

TEST_F(ControlBuilderTest, MacroAndPresetCommandsShowTheirNames) {
    ASSERT_NO_FATAL_FAILURE(Open(ID_QVXQarUnit));
    cmdedit::TvnSingleCommandEditor& editor = *m_view->GPIOCmdEditor;
    editor.SetCurrentCmd(QStringLiteral("MACRO"));
    editor.SetArg0(QStringLiteral("7"));
    EXPECT_EQ(editor.Model().Argument(1).Text(), QStringLiteral("Macro 7"));
    editor.SetCurrentCmd(QStringLiteral("PRESET"));
    // PRESET takes its number through the channel field and not through SetArg0 as MACRO does;
    // channel 3 makes the name function return "Preset 3".
    editor.SetCurrentChannel(QStringLiteral("3"));
    editor.SetCurrentDID(QStringLiteral("."));
    EXPECT_EQ(editor.Model().Argument(1).Text(), QStringLiteral("Preset 3"));
    editor.SetCurrentCmd(QStringLiteral("RAMP"));
    editor.SetArg0(QStringLiteral("0"));
    EXPECT_EQ(editor.Arg1(), QStringLiteral("0"));
}

TEST_F(ControlBuilderTest, APresetsCommandNoticeRefreshesTheTextsOnly) {
    ASSERT_NO_FATAL_FAILURE(Open(ID_QVXQarUnit));
    m_view->ChoosePin(4);
    const QString shown = m_view->GPIOCmdEditor->CmdString();
    const com::ComPtr<IQVXPreset> preset = Preset(2);
    ASSERT_EQ(preset->BeginTrans(), S_OK);
    ASSERT_EQ(preset->put_HasGPIO(4, 1, 1, 1), S_OK);
    ASSERT_EQ(preset->put_GPIO(4, 1, 1, kMute), S_OK);
    m_view->SetContextAndNotify(preset.Get());
    // The inactive command is written after the preset was bound, so its text can only appear
    // through a refresh. The editor's line is saved just before the notice to show that the
    // refresh leaves it alone.
    ASSERT_EQ(preset->put_GPIO(4, 0, 1, kMute), S_OK);
    ASSERT_EQ(preset->put_HasGPIO(4, 0, 1, 1), S_OK);
    const QString editorBefore = m_view->GPIOCmdEditor->CmdString();
    ASSERT_EQ(preset->FireDataChanged(PRP_CMD), S_OK);
    EXPECT_TRUE(ProcessEventsUntil(
        [&] { return m_view->txtInactiveCommand->text() == QString::fromStdU16String(kMute); }));
    EXPECT_EQ(m_view->GPIOCmdEditor->CmdString(), editorBefore);
    EXPECT_NE(editorBefore, shown) << "the preset's command was shown on binding";
    ASSERT_EQ(preset->RollBack(), S_OK);
}

TEST_F(ControlBuilderTest, ObjectFilesAreListedImportedRenamedAndDeleted) {
    // Takes the place of the export entry point and saves the object under a fixed name. The
    // capture reaches m_context's folder through the fixture, so both must outlive the view's use
    // of it.
    m_context.entryPoints.ShowExportChannel = [this](IDispatch& object, int) {
        const auto base = com::QueryAs<IQVXBaseObj>(&object);
        ASSERT_TRUE(base);
        const std::filesystem::path file = ObjectPath(QStringLiteral("Ports.QYMG"));
        ASSERT_EQ(base->SaveDocument(file.u16string(), VARIANT_TRUE, VARIANT_FALSE), S_OK);
    };
    ASSERT_NO_FATAL_FAILURE(Open(ID_DovranceMorkUnit));
    EXPECT_EQ(m_view->ObjectExtension(), QStringLiteral("QYMG"));
    Store(3, true, kMute);
    m_view->actExportObject->trigger();
    EXPECT_TRUE(std::filesystem::exists(ObjectPath(QStringLiteral("Ports.QYMG"))));
    // The copy has a lower-case extension and must still be listed. The expected order ignores
    // case: "old" comes before "Ports", although a plain character comparison would put the
    // capital P first.
    std::filesystem::copy_file(ObjectPath(QStringLiteral("Ports.QYMG")),
                               ObjectPath(QStringLiteral("old.qymg")));
    m_view->LoadObjectTree();
    EXPECT_EQ(TreeNames(), QStringList({"old", "Ports"}));
    EXPECT_EQ(m_view->tvwObjects->topLevelItem(0)->text(0), QStringLiteral("Control Port Objects"));

    // Import from the menu, then by a drop on a pin label, each over emptied pins.
    Store(3, true, u"");
    m_view->ChoosePin(5);
    m_view->tvwObjects->setCurrentItem(Node(QStringLiteral("Ports")));
    m_view->actImportObject->trigger();
    EXPECT_EQ(Stored(3, true), QString::fromStdU16String(kMute));
    EXPECT_EQ(m_view->txtPort->text(), QStringLiteral("A"));
    EXPECT_TRUE(m_view->cmdActiveCommand->isChecked());
    // Empties the pin again, so the command found after the drop must come from the second import
    // and not from the menu's.
    Store(3, true, u"");
    const auto drag = shell::ImportObjectDragData(QStringLiteral("old"));
    QLabel& label = *m_view->PinLabel(7);
    // The events go to the connector picture, not to the label, so a point inside pin 7's label is
    // converted to the picture's coordinates.
    const QPoint at = label.mapTo(m_view->ImgGPIO, QPoint(2, 2));
    QDragEnterEvent enter(at, Qt::CopyAction, drag.get(), Qt::LeftButton, {});
    QApplication::sendEvent(m_view->ImgGPIO, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, drag.get(), Qt::LeftButton, {});
    QApplication::sendEvent(m_view->ImgGPIO, &drop);
    EXPECT_EQ(Stored(3, true), QString::fromStdU16String(kMute));
    // No object file has this name, so the drag must already be refused on entering.
    const auto stranger = shell::ImportObjectDragData(QStringLiteral("nothing"));
    QDragEnterEvent refused(at, Qt::CopyAction, stranger.get(), Qt::LeftButton, {});
    QApplication::sendEvent(m_view->ImgGPIO, &refused);
    EXPECT_FALSE(refused.isAccepted());

    // Renames: onto a taken name, a name with a folder part, a free name.
    for (const char* typed : {"old", "a/b", "Renamed"}) {
        m_view->tvwObjects->setCurrentItem(Node(QStringLiteral("Ports")));
        m_view->actRenameObject->trigger();
        // Setting the item's text stands for the operator's typing. After the two refused names
        // the node must read "Ports" again, because the next round looks it up by that name. The
        // accepted name keeps the file's own extension, giving Renamed.QYMG.
        Node(QStringLiteral("Ports"))->setText(0, QString::fromLatin1(typed));
    }
    EXPECT_EQ(TreeNames(), QStringList({"old", "Renamed"}));
    EXPECT_TRUE(std::filesystem::exists(ObjectPath(QStringLiteral("old.qymg"))));
    EXPECT_TRUE(std::filesystem::exists(ObjectPath(QStringLiteral("Renamed.QYMG"))));

    m_view->tvwObjects->setCurrentItem(Node(QStringLiteral("old")));
    m_prompter.QueueAnswer(shell::kIdYes);
    m_view->actDeleteObject->trigger();
    EXPECT_EQ(m_prompter.Prompts().back().text, QStringLiteral("Delete old?"));
    EXPECT_FALSE(std::filesystem::exists(ObjectPath(QStringLiteral("old.qymg"))));
    EXPECT_EQ(TreeNames(), QStringList({"Renamed"}));
    m_view->show();
    QCoreApplication::processEvents();
    test::SaveScreenshot(*m_view, QStringLiteral("preset-control_view-6"));

    m_view->SetMode(shell::mtPreset);
    EXPECT_TRUE(m_view->pcGPIOFiles->isHidden());
    EXPECT_FALSE(m_view->actExportObject->isEnabled());
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
}

// The object tree's root shows tree picture 26 (bitmap 258), each object file picture 23
// (bitmap 193).
TEST_F(ControlBuilderTest, ObjectTreeRootAndFilesShowTheirTreePictures) {
    // The file is made before Open, so it is there when the view first fills its tree. It can stay
    // empty, since the name is enough for it to be listed.
    QFile file(QString::fromStdU16String(ObjectPath(QStringLiteral("Ports.QYMG")).u16string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_NO_FATAL_FAILURE(Open(ID_DovranceMorkUnit));
    const QTreeWidgetItem* root = m_view->tvwObjects->topLevelItem(0);
    ASSERT_TRUE(root);
    ASSERT_EQ(root->childCount(), 1);
    EXPECT_EQ(test::IconPixels(root->icon(0), m_res, 258), test::ResourcePixels(m_res, 258));
    EXPECT_EQ(test::IconPixels(root->child(0)->icon(0), m_res, 193),
              test::ResourcePixels(m_res, 193));
}

TEST_F(ControlBuilderTest, InPresetModeTheViewShowsThePresetsPins) {
    ASSERT_NO_FATAL_FAILURE(Open(ID_QVXQarUnit));
    const com::ComPtr<IQVXPreset> preset = Preset(2);
    ASSERT_EQ(preset->BeginTrans(), S_OK);
    ASSERT_EQ(preset->put_HasGPIO(4, 1, 1, 1), S_OK);
    ASSERT_EQ(preset->put_GPIO(4, 1, 1, kMute), S_OK);
    m_view->SetMode(shell::mtPreset);
    m_view->SetContextAndNotify(preset.Get());
    m_view->ChoosePin(4);
    m_view->show();
    QCoreApplication::processEvents();
    test::SaveScreenshot(*m_view, QStringLiteral("preset-control_view-6-preset"));
    EXPECT_EQ(m_view->txtActiveCommand->text(), QString::fromStdU16String(kMute));
    // Detaches the view from the preset before the rollback; the help context must still be this
    // view's own.
    m_view->SetContextAndNotify(nullptr);
    EXPECT_EQ(m_context.CurrentHelpContext, TfrmControlBuilder::kHelpContext);
    ASSERT_EQ(preset->RollBack(), S_OK);
}

using ::test::kJyr;

class ControlBuilderE2eTest : public views::ConnectedSiteTest {
  protected:
    void SetUp() override {
        ASSERT_EQ(com::RegisterServerLibrary(TESSARYN_CANTOREL), S_OK);
        ASSERT_NO_FATAL_FAILURE(Connect(kJyr, ID_QVXQarUnit));
        // Waits for the connection to carry traffic, so that a frame missing later points to the
        // view and not to a unit that is still connecting.
        ASSERT_TRUE(UntilTheUnitTalks());
    }
};

TEST_F(ControlBuilderE2eTest, ApplyReachesTheUnitAndItsReportRefreshesTheTexts) {
    TfrmControlBuilder view(m_context, m_ui, {});
    view.Activate(m_unit.Get(), nullptr);
    view.ChoosePin(4);
    // Taken before Apply, so the wait below skips frames sent while connecting or choosing the
    // pin.
    const std::uint64_t from = m_sim->NextSequence();
    ChooseMacro7(*view.GPIOCmdEditor);
    view.actApplyCmd->trigger();
    const auto sent = m_sim->WaitForFrame(cmd::kPgpio, test::kEventWaitMs, 0, from);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->frame.Word(0), 0x00040101u);

    // The unit reports the same command for the inactive state.
    sim::Frame report = sent->frame;
    // The report reuses the sent frame and changes only the lowest bit of the first word:
    // 0x00040101 went out for the active state, 0x00040100 comes back for the inactive one.
    report.SetWord(0, 0x00040100u);
    ASSERT_EQ(m_sim->SendReport(kJyr, report), 1);
    EXPECT_TRUE(ProcessEventsUntil([&] { return view.txtInactiveCommand->text() != kNone; }));
}

}  // namespace
}  // namespace tools
