/*
 * Runs the single command editor against Cantorel's own dictionary. The fixture builds the
 * control, attaches a recorder to its events and loads the macro-builder set. Tests then change
 * the control through its setters, as a host would, or through its child widgets, as a user would,
 * and compare the fields with the command and the recorded events. Errors caught while the control
 * runs its work gather in m_errors, which many tests expect to stay empty. Taking the events
 * empties the record, so a test that needs only later events takes once before it acts.
 */
#include "console/cmdedit/single_command_editor.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <memory>

#include "console/cmdedit/cantorel_activation.h"
#include "console/cmdedit/command_editor_error.h"
#include "dictionary/enums.h"
#include "platform/com/activation.h"
#include "tests/console/support/console_fixture.h"
#include "tests/support/screenshot.h"

namespace cmdedit {
namespace {

// Cantorel's macro-builder set.
constexpr int kMacroBuilderSet = 29;

// Records every event the control passes on, one line each.
class RecordingHost {
  public:
    // The handlers capture this, so the recorder has to stay at one address; the fixture holds it
    // by pointer. A test that assigns one of these members itself takes that event away from the
    // record.
    explicit RecordingHost(TvnSingleCommandEditor& control) {
        control.OnCeBeginPopulateCmdEditor = [this](LONG type, LONG count, LONG ctrl) {
            m_lines << QStringLiteral("Begin %1 %2 %3").arg(type).arg(count).arg(ctrl);
        };
        control.OnCeNextPopulateCmdEditor = [this](LONG type, const QString& arg, LONG ctrl) {
            m_lines << QStringLiteral("Next %1 %2 %3").arg(type).arg(arg).arg(ctrl);
        };
        control.OnCeEndPopulateCmdEditor = [this](LONG type, const QString& arg, LONG ctrl) {
            m_lines << QStringLiteral("End %1 %2 %3").arg(type).arg(arg).arg(ctrl);
        };
        control.OnCeSetArgCmdEditor = [this](LONG type, const QString& arg, LONG ctrl) {
            m_lines << QStringLiteral("SetArg %1 %2 %3").arg(type).arg(arg).arg(ctrl);
        };
        control.OnCeEditorDirty = [this](bool dirty) {
            m_lines << QStringLiteral("Dirty %1").arg(dirty);
        };
    }

    QStringList Take() { return std::exchange(m_lines, {}); }

  private:
    QStringList m_lines;
};

class SingleCommandEditorTest : public test::ConsoleFixture {
  protected:
    SingleCommandEditorTest() {
        EXPECT_EQ(com::RegisterServerLibrary(TESSARYN_CANTOREL), S_OK);
        m_dictionary = CreateCmdDictionary();
        m_control = MakeControl();
        m_host = std::make_unique<RecordingHost>(*m_control);
        m_control->SetCEDictionary(m_dictionary.Get());
        m_control->SetCurrentProductLine(prodLine_Dovrance);
        m_control->LoadCmdSet(kMacroBuilderSet);
        m_control->SetEditorEnabled(true);
        // Drops the events of the set-up, so a test's first Take shows its own alone.
        m_host->Take();
    }

    std::unique_ptr<TvnSingleCommandEditor> MakeControl() {
        // The control runs its work inside this function. A CommandEditorError is kept as text for
        // the test to look at; any other exception passes through. FourEditorsInAWindow uses it
        // too, so the errors of its rows end up in the same list.
        return std::make_unique<TvnSingleCommandEditor>(
            m_policy, m_prompter, m_timers, [this](const std::function<void()>& body) {
                try {
                    body();
                } catch (const CommandEditorError& error) {
                    m_errors << error.Text();
                }
            });
    }

    TvnArgumentEditor& Arg(int item) { return m_control->Model().Argument(item); }

    static bool Offers(TvnArgumentEditor& editor, const QString& value) {
        const QStringList items = editor.PropertiesCombo().Items();
        return std::any_of(items.begin(), items.end(), [&](const QString& entry) {
            // Entries read value=description; for "1=One" the part before the first '=' is "1",
            // and an entry without one is compared whole.
            return entry.section(u'=', 0, 0) == value;
        });
    }

    ConsoleCommandEditorPolicy m_policy;
    com::ComPtr<ICmdDictionary> m_dictionary;
    std::unique_ptr<TvnSingleCommandEditor> m_control;
    std::unique_ptr<RecordingHost> m_host;
    QStringList m_errors;
};

TEST_F(SingleCommandEditorTest, GainLine_FieldsShowItsPartsAndReadBackUnchanged) {
    const QString line = QStringLiteral("#10 GAIN 1 F -65.0 A");
    QString description;
    m_control->OnCommandDescription = [&](const QString& text) { description = text; };
    m_control->SetCmdString(line);
    EXPECT_FALSE(description.isEmpty());
    EXPECT_EQ(m_control->Model().Combo(3).toolTip(), description);
    EXPECT_EQ(m_control->CmdString(), line);
    EXPECT_EQ(m_control->Model().Combo(3).currentText(), QStringLiteral("GAIN"));
    EXPECT_EQ(m_control->Model().Combo(2).currentText(), QStringLiteral("0"));
    const QStringList events = m_host->Take();
    // The command is the client's own change; the fields after it are populated.
    const auto setArg = events.indexOf(QStringLiteral("SetArg 2 GAIN 0"));
    // indexOf gives -1 for a missing line, so this stops before positions are compared; a missing
    // End line then fails the comparison as well.
    ASSERT_GE(setArg, 0) << events.join(u'\n').toStdString();
    EXPECT_GT(events.indexOf(QStringLiteral("End 3 F 0")), setArg);
    EXPECT_EQ(m_control->Model().Combo(5).currentText(), QStringLiteral("F"));
    EXPECT_EQ(m_control->Model().Combo(4).currentText(), QStringLiteral("1"));
    // Value 0: a decimal spin from -65 to 20 in steps of 0.5.
    TvnArgumentEditor& gain = Arg(0);
    EXPECT_EQ(gain.EditorType(), etSpinEdit);
    EXPECT_EQ(gain.PropertiesSpin().ValueMin(), -65);
    EXPECT_EQ(gain.PropertiesSpin().ValueMax(), 20);
    EXPECT_EQ(gain.PropertiesSpin().Increment(), 0.5);
    EXPECT_EQ(gain.Text(), QStringLiteral("-65.0"));
    EXPECT_TRUE(m_errors.isEmpty());
}

TEST_F(SingleCommandEditorTest, Corpus_FieldsShowTheLineAndItReadsBackUnchanged) {
    // The macro-builder lines of the command-editor corpus.
    const char* const corpus[] = {
        "#10 GAIN 1 I 10 A",
        "#10 GAIN * I -6.5 R",
        "#1A MUTE 3 M 1",
        "#10 RAMP 2 O 5 -20",
        "#10 RAMP 2 O 0 ",
        "#10 REFSEL 1 A 2",
        "#10 MTRX 1 I 2 O 3",
        "#10 MTRX 2 F 3 B 2",
        "#10 MTRXLVL 1 M 2 O -10.0 A",
        "#10 GPIOSTATUS 5 1 2",
        "#10 FILTSEL 1 M 2 1",
        "#10 FILTER 1 M 1 0",
        "#10 FILTER A P 3 4 1000.0 -3.0",
        "#10 FILTER 1 M 1 6 1000.0 3.0 1.0",
        "#10 FILTER B P * 10 250.0 24 3",
        "#10 SIGGEN 1 I 3 -20.0 1000.0",
        "#10 EREF 1 2 O",
        "#10 MMAX 1 4",
        "#10 LMO 1 *",
        "#10 DFLTM 1 M G",
        "#10 REFSET 1 5",
        "#10 MACRO 5",
        "#20 GAIN 2 L -3.0 A",
        "#30 GAIN 1 M -10.5 R",
        "#A0 REFSEL 2 E 3",
        "#D5 GAIN 13 O 0.0 A",
    };
    TvnCommandEditorCommand& model = m_control->Model();
    // One control takes every line in turn, so each line also has to replace what the one before
    // it left in the fields.
    for (const char* text : corpus) {
        const QString line = QString::fromLatin1(text);
        SCOPED_TRACE(text);
        m_control->SetCmdString(line);
        EXPECT_EQ(m_control->CmdString(), line);
        // For "#10 GAIN 1 I 10 A" the words are 10, GAIN, 1, I, 10 and A; the first character
        // after '#' is the unit type and the second the device id.
        const QStringList words = line.mid(1).split(u' ');
        EXPECT_TRUE(model.Combo(1).currentText().startsWith(line.mid(1, 1)));
        EXPECT_EQ(model.Combo(2).currentText(), line.mid(2, 1));
        EXPECT_EQ(model.Combo(3).currentText(), words[1]);
        if (model.Combo(4).isVisibleTo(m_control.get())) {
            EXPECT_EQ(model.Combo(4).currentText(), m_control->CurrentChannel());
        }
        if (model.Combo(5).isVisibleTo(m_control.get()) && model.Combo(5).currentIndex() >= 0) {
            EXPECT_EQ(model.Combo(5).currentText(), m_control->CurrentGroup());
        }
        for (int item = 0; item < 5; ++item) {
            TvnArgumentEditor& editor = Arg(item);
            if (!editor.isVisibleTo(m_control.get()) || editor.EditorType() == etStatic) {
                continue;
            }
            const QString value = m_control->GetCurrentValue(item);
            if (editor.EditorType() == etSpinEdit) {
                // Compared as numbers, since the spin shows its own count of decimals and "5" and
                // "5.0" are the same value. An empty text converts to 0.
                EXPECT_EQ(editor.Text().toDouble(), value.toDouble()) << "value " << item;
            } else if (editor.EditorType() == etCombo && !Offers(editor, value)) {
                // Cantorel keeps a value its list does not hold (GPIOSTATUS's pin); the field
                // then shows none rather than another.
                EXPECT_TRUE(editor.Text().isEmpty()) << "value " << item;
            } else {
                EXPECT_EQ(editor.Text(), value) << "value " << item;
            }
        }
        // Each field Cantorel reports comes as Begin, its entries, End; a group or channel the
        // command does without as a Begin of no control alone.
        const QStringList events = m_host->Take();
        // Type of the field whose Begin has come without its End yet; -1 when none is open, so
        // fields cannot nest.
        int open = -1;
        for (const QString& event : events) {
            // Entry texts may hold spaces and shift the later parts, so for Next and End only the
            // first two parts are read; a Begin line is all numbers after its name.
            const QStringList parts = event.split(u' ');
            if (parts[0] == QStringLiteral("Begin")) {
                EXPECT_EQ(open, -1) << event.toStdString();
                open = parts[3].toInt() == ctrlType_None && parts[1].toInt() <= argChannel
                           ? -1
                           : parts[1].toInt();
            } else if (parts[0] == QStringLiteral("Next")) {
                EXPECT_EQ(parts[1].toInt(), open) << event.toStdString();
            } else if (parts[0] == QStringLiteral("End")) {
                EXPECT_EQ(parts[1].toInt(), open) << event.toStdString();
                open = -1;
            }
        }
        EXPECT_EQ(open, -1);
    }
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
}

TEST_F(SingleCommandEditorTest, EachFieldReported_BeginNextEndInCantorelsOrder) {
    m_control->SetCurrentCmd(QStringLiteral("GAIN"));
    m_host->Take();
    // Loading the set again while GAIN is chosen fills the command list anew, and its End line
    // names the command that stays chosen.
    m_control->LoadCmdSet(kMacroBuilderSet);
    const QStringList events = m_host->Take();
    const auto begin =
        events.indexOf(QStringLiteral("Begin 2 ") +
                       QString::number(m_control->Model().Combo(3).count()) + QStringLiteral(" 0"));
    const auto end = events.indexOf(QStringLiteral("End 2 GAIN 0"));
    ASSERT_GE(begin, 0) << events.join(u'\n').toStdString();
    EXPECT_GT(end, begin);
    // With three entries, a Begin at 4 puts the End at 8: 8 - 4 - 1 = 3 lines between.
    EXPECT_EQ(end - begin - 1, m_control->Model().Combo(3).count()) << "one Next per entry";
    EXPECT_EQ(m_control->Model().Combo(3).maxVisibleItems(), 12);
}

TEST_F(SingleCommandEditorTest, Ramp_IntegerValueNullableRateAndTheEmptyValueRule) {
    m_control->SetCurrentCmd(QStringLiteral("RAMP"));
    ASSERT_EQ(m_control->CurrentCmd(), QStringLiteral("RAMP"));
    EXPECT_EQ(Arg(0).EditorType(), etSpinEdit);
    EXPECT_EQ(Arg(0).PropertiesSpin().Decimals(), 0);
    EXPECT_EQ(Arg(1).EditorType(), etSpinEdit);
    EXPECT_TRUE(Arg(1).PropertiesSpin().Spin().Model().Nullable());
    EXPECT_FALSE(Arg(0).PropertiesSpin().Spin().Model().Nullable());

    // Emptying value 0 sends "0" and shows it.
    Arg(0).PropertiesSpin().Spin().setText(QString());
    // OnChange is called by hand here, in place of the report an edit by the user would give.
    Arg(0).OnChange();
    EXPECT_EQ(Arg(0).Text(), QStringLiteral("0"));
    EXPECT_EQ(m_control->Arg0(), QStringLiteral("0"));
    m_control->CheckRamp();
    // Field 7 is value 1, the rate: it is off while value 0 is 0 and comes back with 5.
    EXPECT_FALSE(m_control->FieldEnabled(7));
    m_control->SetArg0(QStringLiteral("5"));
    m_control->CheckRamp();
    EXPECT_TRUE(m_control->FieldEnabled(7));
}

TEST_F(SingleCommandEditorTest, MinMax_RaisingTheMinimumAboveTheMaximumRaisesIt) {
    m_control->SetCurrentCmd(QStringLiteral("MINMAX"));
    ASSERT_EQ(m_control->CurrentCmd(), QStringLiteral("MINMAX"));
    // The maximum starts at -10, so the minimum of 5 set next lies above it, and CheckMinMax has
    // to pull the maximum up to 5. The texts are compared as numbers because they may carry
    // decimals.
    m_control->SetArg1(QStringLiteral("-10.0"));
    Arg(0).PropertiesSpin().Spin().SetValue(5);  // as the user's step would
    m_control->CheckMinMax();
    EXPECT_EQ(m_control->Arg1().toDouble(), 5) << m_control->Arg1().toStdString();
    EXPECT_EQ(Arg(1).Text().toDouble(), 5);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
}

TEST_F(SingleCommandEditorTest, MinMax_CheckedOnTheFirstValuesSetArgEvent) {
    m_control->SetCurrentCmd(QStringLiteral("MINMAX"));
    ASSERT_EQ(m_control->CurrentCmd(), QStringLiteral("MINMAX"));
    m_control->SetArg1(QStringLiteral("-10.0"));
    // This takes the place of the recorder's handler. CheckMinMax now runs inside the event, while
    // the change of value 0 is still under way, and its own change of value 1 has to reach both
    // the command and the field.
    m_control->OnCeSetArgCmdEditor = [this](LONG type, const QString&, LONG) {
        if (type == argArg0) {
            m_control->CheckMinMax();
        }
    };
    Arg(0).PropertiesSpin().Spin().SetValue(5);  // the user's step
    EXPECT_EQ(m_control->Arg0().toDouble(), 5);
    EXPECT_EQ(m_control->Arg1().toDouble(), 5) << m_control->Arg1().toStdString();
    EXPECT_EQ(Arg(1).Text().toDouble(), 5) << Arg(1).Text().toStdString();
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
}

TEST_F(SingleCommandEditorTest, Dial_NumberIsATextBoxOfForty) {
    m_control->SetCurrentCmd(QStringLiteral("DIAL"));
    ASSERT_EQ(m_control->CurrentCmd(), QStringLiteral("DIAL"));
    // -1 stands for no visible text box and is caught by the assertion before it could be used as
    // an index.
    int text = -1;
    for (int item = 0; item < 5; ++item) {
        if (Arg(item).EditorType() == etText && Arg(item).isVisibleTo(m_control.get())) {
            text = item;
            break;
        }
    }
    ASSERT_GE(text, 0);
    EXPECT_EQ(Arg(text).PropertiesText().MaxLen(), 40);
}

TEST_F(SingleCommandEditorTest, ShowArgText_TellsNobody) {
    m_control->SetCurrentCmd(QStringLiteral("MACRO"));
    // The flag is cleared before the events are taken, so a Dirty line from this call is not
    // counted against ShowArgText.
    m_control->SetEditorDirty(false);
    const QString before = m_control->Arg1();
    m_host->Take();
    m_control->ShowArgText(1, QStringLiteral("Room"));
    EXPECT_EQ(Arg(1).Text(), QStringLiteral("Room"));
    EXPECT_EQ(m_control->Arg1(), before);
    EXPECT_FALSE(m_control->EditorDirty());
    EXPECT_TRUE(m_host->Take().isEmpty());
}

TEST_F(SingleCommandEditorTest, UnitTypeNames_EntriesReadCharacterAndNameAndChoosingSetsIt) {
    QComboBox& types = m_control->Model().Combo(1);
    m_control->SetCurrentProductLine(prodLine_QVX);
    m_control->SetCurrentProductLine(prodLine_Dovrance);
    ASSERT_GT(types.count(), 1);
    EXPECT_TRUE(types.itemText(0).contains(QStringLiteral(" - ")))
        << types.itemText(0).toStdString();
    const LONG before = m_control->CurrentUnitType();
    const int other = types.currentIndex() == 0 ? 1 : 0;
    // QComboBox emits activated only for a choice by the user, not for a change of index in code,
    // so the test emits it itself.
    emit types.activated(other);
    EXPECT_NE(m_control->CurrentUnitType(), before);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
}

TEST_F(SingleCommandEditorTest, ReentryInsideTheSetArgEvent_KeepsTheSavedChoice) {
    QComboBox& commands = m_control->Model().Combo(3);
    m_control->SetCurrentCmd(QStringLiteral("GAIN"));
    const int gain = commands.currentIndex();
    const int other = gain == 0 ? 1 : 0;
    int reentered = 0;
    m_control->OnCeSetArgCmdEditor = [&](LONG type, const QString&, LONG) {
        // reentered++ == 0 lets only the first command event choose again; without it, each nested
        // choice could set off another.
        if (type == argCommand && reentered++ == 0) {
            emit commands.activated(gain);
        }
    };
    emit commands.activated(other);
    // The nested choice of GAIN comes in the middle of the first choice. A count of 1 shows that
    // it caused no command event of its own, and the outer choice is the one that stays.
    EXPECT_EQ(reentered, 1) << "the second choice never reached Cantorel";
    EXPECT_EQ(commands.currentIndex(), other);
    EXPECT_EQ(m_control->CurrentCmd(), commands.itemText(other));
}

TEST_F(SingleCommandEditorTest, LocalOnly_DotInUnitTypeAndDeviceIdBothDisabled) {
    m_control->SetLocalOnly(true);
    m_control->SetUseLocal(true);
    m_control->SetLocalUnitType(unitTypeDovranceJyr);
    m_control->SetCurrentUnitType(unitTypeLocal);
    QComboBox& types = m_control->Model().Combo(1);
    QComboBox& devices = m_control->Model().Combo(2);
    EXPECT_TRUE(types.currentText().startsWith(QStringLiteral(".")))
        << types.currentText().toStdString();
    EXPECT_EQ(devices.currentText(), QStringLiteral("."));
    EXPECT_FALSE(types.isEnabled());
    EXPECT_FALSE(devices.isEnabled());
    // A line for unit type 1 and device 0 must not turn the two fields on again while the control
    // is local only.
    m_control->SetCmdString(QStringLiteral("#10 GAIN 1 F -65.0 A"));
    EXPECT_FALSE(types.isEnabled());
    EXPECT_FALSE(devices.isEnabled());
    EXPECT_TRUE(m_errors.isEmpty());
}

TEST_F(SingleCommandEditorTest, ControlDestroyedWhileItsDictionaryLives_NothingCallsIt) {
    m_control->SetCurrentCmd(QStringLiteral("GAIN"));
    m_host.reset();
    // The control goes while the dictionary stays. Loading a set afterwards would reach the
    // control if it were still listening, so the test passes by getting through that call.
    m_control.reset();
    EXPECT_EQ(m_dictionary->LoadCmdSet(kMacroBuilderSet, unitTypeDovranceJyr), S_OK);
}

TEST_F(SingleCommandEditorTest, FourEditorsInAWindow) {
    // Declared before rows, so the rows are destroyed first. The other way round the window would
    // delete its child widgets and the unique_ptrs would delete them again.
    QWidget window;
    window.resize(960, 260);
    std::vector<std::unique_ptr<TvnSingleCommandEditor>> rows;
    const QStringList commands = {"GAIN", "RAMP", "DIAL", "MACRO"};
    for (int i = 0; i < commands.size(); ++i) {
        auto row = MakeControl();
        row->setParent(&window);
        row->SetSettings([&] {
            FieldSettings s;
            // The labels stand above the fields, so this margin gives them room inside the row.
            s.marginTop = 20;
            return s;
        }());
        row->setGeometry(0, 10 + i * 60, 960, 50);
        row->SetCEDictionary(m_dictionary.Get());
        row->SetCurrentProductLine(prodLine_Dovrance);
        row->LoadCmdSet(kMacroBuilderSet);
        row->SetEditorEnabled(true);
        row->SetCurrentCmd(commands[i]);
        rows.push_back(std::move(row));
    }
    rows[1]->SetArg1(QString());
    rows[3]->SetLocalOnly(true);
    rows[3]->SetUseLocal(true);
    rows[3]->SetCurrentUnitType(unitTypeLocal);
    rows[3]->SetCurrentCmd(QStringLiteral("MACRO"));
    rows[3]->ShowArgText(1, QStringLiteral("Room"));
    window.show();
    test::SaveScreenshot(window, QStringLiteral("console-command-editors"));
    EXPECT_TRUE(m_errors.isEmpty());
}

}  // namespace
}  // namespace cmdedit
