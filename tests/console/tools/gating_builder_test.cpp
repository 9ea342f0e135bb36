// The gating builder offscreen against the service's objects, and its lamps against the
// simulated unit site.

#include "console/tools/gating_builder.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "console/shell/user_interface.h"
#include "service/codec/command_numbers.h"
#include "service/idl/input_interfaces.h"
#include "tests/console/support/service_site_fixture.h"
#include "tests/console/views/connected_site_test.h"
#include "tests/support/screenshot.h"
#include "tests/support/sim_units.h"

namespace tools {
namespace {

QStringList Items(const QComboBox& list) {
    QStringList items;
    for (int i = 0; i < list.count(); ++i) {
        items << list.itemText(i);
    }
    return items;
}

// A helper that returns a value can't use ASSERT, which needs a void function, so a failed lookup
// is recorded with EXPECT and the test carries on.
com::ComPtr<IQVXMIC> Mic(IQVXUnitObj& unit, short input) {
    com::ComPtr<IQVXMIC> mic;
    EXPECT_EQ(unit.get_QVXMIC(input, mic.ReleaseAndGetAddressOf()), S_OK);
    return mic;
}

com::ComPtr<IQVXGatingGroup> Group(IQVXUnitObj& unit, short group) {
    com::ComPtr<IQVXGatingGroup> object;
    EXPECT_EQ(unit.get_QVXGatingGroup(group, object.ReleaseAndGetAddressOf()), S_OK);
    return object;
}

// Holds one site with two units of different types, and a fresh form that no unit has been
// activated on yet. Each test picks the unit, and often prepares its objects first, because
// Activate is what fills the form from them.
class GatingBuilderTest : public test::ServiceSiteFixture {
  protected:
    void SetUp() override {
        m_site = CreateSite();
        ASSERT_TRUE(m_site);
        m_merq = AddUnit(*m_site, ID_QVXTykUnit, 0);
        m_jyr = AddUnit(*m_site, ID_QVXQarUnit, 0);
        ASSERT_TRUE(m_merq && m_jyr);
        m_view = std::make_unique<TfrmGatingBuilder>(m_context, m_ui);
        m_view->resize(900, 560);
    }

    // Destroys the form first, while the site and the units it may be showing are still held by
    // the fixture.
    void TearDown() override { m_view.reset(); }

    shell::TUserInterface m_ui;
    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IQVXUnitObj> m_merq;
    com::ComPtr<IQVXUnitObj> m_jyr;
    std::unique_ptr<TfrmGatingBuilder> m_view;
};

TEST_F(GatingBuilderTest, AFourInputUnitShowsFourRowsAndItsMaximumLists) {
    m_view->Activate(m_merq.Get(), nullptr);
    // The form has a row for each possible input and hides those the unit lacks. isHidden reads
    // the row's own flag, so the check works although the form is never shown, where isVisible
    // would be false throughout.
    for (int input = 1; input <= TfrmGatingBuilder::kMaxInputs; ++input) {
        EXPECT_EQ(!m_view->Row(input).isHidden(), input <= 4) << input;
    }
    EXPECT_EQ(Items(*m_view->Line(1).maxMics), QStringList({"All", "1", "2", "3", "4"}));
    EXPECT_EQ(Items(*m_view->Line(5).maxMics),
              QStringList({"All", "1", "2", "3", "4", "5", "6", "7", "8"}));
}

TEST_F(GatingBuilderTest, AMaximumWithoutItsItemSelectsNothingAndWritesNothing) {
    // Group 1 of this unit offers at most 4, so a stored 8 has no matching item. The form must
    // show an empty selection and leave the 8 in the unit, since merely opening the form may not
    // change a setting.
    ASSERT_EQ(Group(*m_merq, 1)->put_MaxMics(8), S_OK);
    m_view->Activate(m_merq.Get(), nullptr);
    EXPECT_EQ(m_view->Line(1).maxMics->currentIndex(), -1);
    short maxMics = 0;
    ASSERT_EQ(Group(*m_merq, 1)->get_MaxMics(&maxMics), S_OK);
    EXPECT_EQ(maxMics, 8);
}

TEST_F(GatingBuilderTest, LastMicListHoldsTheGroupsInputsByNameOrNumber) {
    // Each input gets an empty name, so that the list falls back to its number, then has its
    // override turned off and is put in group 2. All of this precedes Activate, which reads it.
    for (short input : {2, 5}) {
        ASSERT_EQ(m_jyr->put_ChildLookup(grp_M, input, u""), S_OK);
        ASSERT_EQ(Mic(*m_jyr, input)->put_GateOverride(OFF), S_OK);
        ASSERT_EQ(Mic(*m_jyr, input)->put_MixerSelect(2), S_OK);
    }
    ASSERT_EQ(Group(*m_jyr, 2)->put_LastMicMode(5), S_OK);
    m_view->Activate(m_jyr.Get(), nullptr);
    const QComboBox& list = *m_view->Line(2).lastMic;
    EXPECT_EQ(Items(list).first(), "Off");
    EXPECT_EQ(Items(list).last(), "Last on");
    // Just the two ends and the relative order of inputs 2 and 5 are checked, so the test still
    // holds if other inputs are in group 2 as well.
    EXPECT_TRUE(Items(list).contains("Input 2"));
    EXPECT_LT(Items(list).indexOf("Input 2"), Items(list).indexOf("Input 5"));
    // The stored mode is an input number, so 5 must select the entry for input 5 wherever it
    // stands in the list.
    EXPECT_EQ(list.currentText(), "Input 5");
}

TEST_F(GatingBuilderTest, NoneAndGroupButtonsWriteTheInput) {
    m_view->Activate(m_jyr.Get(), nullptr);
    TGatingController& row = m_view->Row(3);
    const com::ComPtr<IQVXMIC> mic = Mic(*m_jyr, 3);
    eOnOffToggle none = TOGGLE;

    // Clearing the box first gives a known start whatever the unit held. The click then toggles it
    // to checked, which must write ON and block all the group buttons of the row.
    row.NoneBox().setChecked(false);
    row.NoneBox().click();
    ASSERT_EQ(mic->get_GateOverride(&none), S_OK);
    EXPECT_EQ(none, ON);
    for (int j = 1; j <= kGatingGroupCount; ++j) {
        EXPECT_FALSE(row.GroupButton(j).isEnabled()) << j;
    }
    row.NoneBox().click();
    ASSERT_EQ(mic->get_GateOverride(&none), S_OK);
    EXPECT_EQ(none, OFF);
    EXPECT_TRUE(row.GroupButton(6).isEnabled());

    // Choosing a group has two effects: the input's selection is written, and the last-mic list of
    // group 6 must gain the input without a new Activate.
    row.GroupButton(6).click();
    short group = 0;
    ASSERT_EQ(mic->get_MixerSelect(&group), S_OK);
    EXPECT_EQ(group, 6);
    BSTR name;
    ASSERT_EQ(m_jyr->get_ChildLookup(grp_M, 3, &name), S_OK);
    // The list shows an input's name if it has one and its number otherwise, so the expected text
    // is worked out from what the unit holds for input 3.
    const QString shown = QString::fromStdU16String(name).isEmpty()
                              ? QStringLiteral("Input 3")
                              : QString::fromStdU16String(name);
    EXPECT_TRUE(Items(*m_view->Line(6).lastMic).contains(shown));
}

TEST_F(GatingBuilderTest, GroupSettingsAreWritten) {
    m_view->Activate(m_jyr.Get(), nullptr);
    const TfrmGatingBuilder::GroupLine& line = m_view->Line(2);
    // setText doesn't emit editingFinished, which Qt sends when the user leaves the field or
    // presses Enter, so the test emits it to trigger the write.
    line.name->setText(QStringLiteral("Stage"));
    emit line.name->editingFinished();
    BSTR name;
    ASSERT_EQ(Group(*m_jyr, 2)->get_Name(&name), S_OK);
    EXPECT_EQ(QString::fromStdU16String(name), "Stage");
    EXPECT_EQ(line.name->maxLength(), 16);

    line.firstMic->setChecked(false);
    line.firstMic->click();
    LONG first = 0;
    ASSERT_EQ(Group(*m_jyr, 2)->get_FirstMicPriority(&first), S_OK);
    EXPECT_EQ(first, 1);

    // setCurrentIndex doesn't emit activated, which is kept for user choices, so the signal is
    // sent by hand. Index 3 stands for a maximum of 3 because "All" takes index 0.
    line.maxMics->setCurrentIndex(3);
    emit line.maxMics->activated(3);
    short maxMics = 0;
    ASSERT_EQ(Group(*m_jyr, 2)->get_MaxMics(&maxMics), S_OK);
    EXPECT_EQ(maxMics, 3);

    // "Last on" is the final entry however many inputs the group has, so its index comes from the
    // count. What gets written is its value 255, not the index.
    const int lastOn = line.lastMic->count() - 1;
    line.lastMic->setCurrentIndex(lastOn);
    emit line.lastMic->activated(lastOn);
    short mode = 0;
    ASSERT_EQ(Group(*m_jyr, 2)->get_LastMicMode(&mode), S_OK);
    EXPECT_EQ(mode, 255);
}

TEST_F(GatingBuilderTest, APresetBeingEditedLimitsGroupsAndRows) {
    com::ComPtr<IQVXPreset> preset;
    ASSERT_EQ(m_jyr->get_QVXPreset(2, preset.ReleaseAndGetAddressOf()), S_OK);
    // The preset is opened for editing before it is changed, and the rollback at the end of the
    // test discards the edits.
    ASSERT_EQ(preset->BeginTrans(), S_OK);
    // Group 3 alone is left out of the preset with 0; the others get -1, the COM value for true.
    for (short group = 1; group <= kGatingGroupCount; ++group) {
        ASSERT_EQ(preset->put_MixerSelect(group, static_cast<short>(group == 3 ? 0 : -1)), S_OK);
    }
    // The preset counts rows from 0 and the form from 1, so leaving out row 3 here disables Row(4)
    // below, while Row(3) stays enabled.
    for (short row = 0; row < 8; ++row) {
        ASSERT_EQ(preset->put_PresetInclude(row, row == 3 ? VARIANT_FALSE : VARIANT_TRUE), S_OK);
    }
    m_view->SetMode(shell::mtPreset);
    m_view->Activate(m_jyr.Get(), preset.Get());
    const TfrmGatingBuilder::GroupLine& line = m_view->Line(3);
    EXPECT_FALSE(line.inPreset->isHidden());
    EXPECT_FALSE(line.inPreset->isChecked());
    // The casts give the list one element type, as C++ can't deduce it from pointers to different
    // widget classes.
    for (QWidget* control : {static_cast<QWidget*>(line.name),
                             static_cast<QWidget*>(line.firstMic),
                             static_cast<QWidget*>(line.maxMics),
                             static_cast<QWidget*>(line.lastMic)}) {
        EXPECT_FALSE(control->isEnabled());
    }
    EXPECT_TRUE(m_view->Line(2).name->isEnabled());
    EXPECT_FALSE(m_view->Row(4).RowEnabled());
    EXPECT_FALSE(m_view->Row(4).GroupButton(1).isEnabled());
    EXPECT_TRUE(m_view->Row(3).RowEnabled());
    m_view->show();
    QCoreApplication::processEvents();
    test::SaveScreenshot(*m_view, QStringLiteral("gating-preset"));

    // One click must both write the inclusion to the preset and enable the group's controls at
    // once. Any nonzero value counts as included.
    line.inPreset->click();
    short include = 0;
    ASSERT_EQ(preset->get_MixerSelect(3, &include), S_OK);
    EXPECT_NE(include, 0) << "included";
    EXPECT_TRUE(line.name->isEnabled());

    // The preset is still open here, so the change of mode alone must hide the check box and
    // release the row that the preset left out.
    m_view->SetMode(shell::mtConfig);
    EXPECT_TRUE(line.inPreset->isHidden());
    EXPECT_TRUE(m_view->Row(4).RowEnabled());
    ASSERT_EQ(preset->RollBack(), S_OK);
}

TEST_F(GatingBuilderTest, MacroRecordingMakesTheNamesReadOnly) {
    m_view->Activate(m_jyr.Get(), nullptr);
    // The mode changes after Activate, so the names must follow it on a form that is already
    // filled, and become editable again on return.
    m_view->SetMode(shell::mtMacro);
    for (int group = 1; group <= kGatingGroupCount; ++group) {
        EXPECT_TRUE(m_view->Line(group).name->isReadOnly()) << group;
    }
    m_view->SetMode(shell::mtConfig);
    EXPECT_FALSE(m_view->Line(1).name->isReadOnly());
}

TEST_F(GatingBuilderTest, AUnitWithoutGroupsDisablesTheFormUntilOneWithGroups) {
    const com::ComPtr<IQVXUnitObj> plux = AddUnit(*m_site, ID_QVXPluxUnit, 0);
    ASSERT_TRUE(plux);
    // Activating a unit without gating groups disables the whole form. Activating one that has
    // them must enable it again, and the click below proves that the rows then write to the new
    // unit.
    m_view->Activate(plux.Get(), nullptr);
    EXPECT_FALSE(m_view->isEnabled());
    m_view->Activate(m_jyr.Get(), nullptr);
    EXPECT_TRUE(m_view->isEnabled());
    m_view->Row(1).GroupButton(2).click();
    short group = 0;
    ASSERT_EQ(Mic(*m_jyr, 1)->get_MixerSelect(&group), S_OK);
    EXPECT_EQ(group, 2);
}

TEST_F(GatingBuilderTest, ConfigureOpensTheInputsGatingPage) {
    struct Call {
        eGroup group;
        short channel;
        ePropertyOrd propId;
    };

    std::vector<Call> calls;
    // The replacement records the arguments in place of opening a page. The form already exists at
    // this point, so it has to use the entry point as it stands at the time of the click.
    m_context.entryPoints.ShowChannelConfig =
        [&calls](IQVXUnitObj&, eGroup group, short channel, ePropertyOrd propId) {
            calls.push_back({group, channel, propId});
        };
    m_view->Activate(m_jyr.Get(), nullptr);
    m_view->Row(2).ConfigureButton().click();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].group, grp_M);
    EXPECT_EQ(calls[0].channel, 2);
    EXPECT_EQ(calls[0].propId, PRP_GATESTATUS);
    m_view->show();
    QCoreApplication::processEvents();
    test::SaveScreenshot(*m_view, QStringLiteral("gating-configuration"));
}

using ::test::kJyr;

class GatingBuilderE2eTest : public views::ConnectedSiteTest {
  protected:
    // A failed Connect ends the setup here, so that the test body doesn't run without a unit.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Connect(kJyr, ID_QVXQarUnit)); }
};

TEST_F(GatingBuilderE2eTest, AGateReportLightsTheLampInConfigurationModeOnly) {
    TfrmGatingBuilder view(m_context, m_ui);
    view.Activate(m_unit.Get(), nullptr);
    sim::Frame report;
    report.command = cmd::kGate;
    // Bits count from 0 and rows from 1, so bit 2 belongs to row 3. Row 2 is checked as well, to
    // catch a shift by one.
    report.SetWord(0, 1u << 2);
    ASSERT_EQ(m_sim->SendReport(kJyr, report), 1);
    // The report reaches the form through the event loop, so the test keeps processing events
    // until the lamp lights.
    ASSERT_TRUE(ProcessEventsUntil([&] { return view.Row(3).Led().Active(); }));
    EXPECT_FALSE(view.Row(2).Led().Active());
    // Leaving configuration mode must put the lamp out at once, with no further report from the
    // unit.
    view.SetMode(shell::mtPreset);
    EXPECT_FALSE(view.Row(3).Led().Active());
}

}  // namespace
}  // namespace tools
