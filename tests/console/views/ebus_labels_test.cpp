// The expansion-bus names dialog on a real unit: which names can change in preset mode, what
// a change writes and announces, and names refused or left unchanged.

#include "console/views/ebus_labels.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "service/idl/listener_interfaces.h"
#include "service/idl/matrix_interfaces.h"
#include "service/idl/preset_interfaces.h"
#include "tests/console/support/recording_listener.h"
#include "tests/console/support/service_site_fixture.h"
#include "tests/support/screenshot.h"

namespace views {
namespace {

// Checks the rule for bus channels of a preset on a hand-made snapshot, then drives the names
// dialog against a unit that a service site holds. Each fixture test calls Setup to load the
// edits, and the writing ones set an edit's text and call LeaveEdit themselves instead of moving
// the focus. Results are read back from the unit through Name, from the edits, and from a
// listener's notices, which need the event loop to run. Channels 1 to 12 are the bus as a source
// and 13 to 24 the bus as a destination, so destination n is channel 12 + n.
TEST(BusChannelInPresetTest, RowsFromTheBusAndColumnsToIt) {
    // Rows: mic 1, bus 1, bus 2; columns: output 1, bus 1, bus 2.
    shell::MatrixSnapshot preset;
    preset.rows = {{grp_M, 1}, {grp_E, 1}, {grp_E, 2}};
    preset.cols = {{grp_O, 1}, {grp_E, 1}, {grp_E, 2}};
    // One line per row, one value per column: mic 1 has 4 towards bus 1 and 6 towards bus 2, and
    // bus 2 has 3 towards itself. Channel 14 therefore fails through mic 1 and passes through bus
    // 2.
    preset.statuses = {{1, 4, 6}, {0, 0, 0}, {0, 0, 3}};

    struct Case {
        std::vector<bool> included;
        int channel;
        bool expected;
    };

    const Case cases[] = {
        {{false, true, false}, 1, true},     // its row included
        {{false, true, false}, 2, false},    // its row not included
        {{true, false, false}, 13, true},    // an included row routes to it (gated)
        {{true, false, false}, 14, false},   // invalid never counts
        {{false, false, true}, 14, true},    // non-gated from an included row
        {{false, false, false}, 13, false},  // routed, but by no included row
        {{true, true, true}, 3, false},      // no such row
        {{true, true, true}, 15, false},     // no such column
        {{true}, 13, true},                  // rows beyond the include list count as left out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        EXPECT_EQ(BusChannelInPreset(preset, c.included, c.channel), c.expected);
    }
}

class EBusLabelsTest : public test::ServiceSiteFixture {
  protected:
    void SetUp() override {
        m_site = CreateSite();
        ASSERT_TRUE(m_site);
        m_jyr = AddUnit(*m_site, ID_QVXQarUnit, 0);
        ASSERT_TRUE(m_jyr);
    }

    // Runs after a failed assertion too, so a preset transaction still open is rolled back. Tests
    // that never fetch a preset leave m_preset null and skip this.
    void TearDown() override {
        short mode = 0;
        if (m_preset && m_preset->get_PresetMode(&mode) == S_OK && mode) {
            m_preset->RollBack();
        }
    }

    // Reads the name the unit holds, not the dialog's text, so a comparison of the two shows
    // whether a write got through.
    QString Name(short channel) {
        BSTR name;
        EXPECT_EQ(m_jyr->get_ChildLookup(grp_E, channel, &name), S_OK);
        return QString::fromStdU16String(name);
    }

    // Keeps the order of arrival and drops changes of other properties or groups.
    std::vector<short> ChildNameNotices(const test::RecordingListener& recorder) {
        std::vector<short> channels;
        for (const auto& change : recorder.Changes()) {
            if (change.propertyOrd == PRP_CHILDNAME && change.group == grp_E) {
                channels.push_back(change.channel);
            }
        }
        return channels;
    }

    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IQVXUnitObj> m_jyr;
    com::ComPtr<IQVXPreset> m_preset;
    shell::TUserInterface m_ui;
};

TEST_F(EBusLabelsTest, OutsidePresetModeEveryNameLoadsAndCanChange) {
    TfrmEBusLabels dialog(m_prompter, m_ui);
    dialog.Setup(*m_jyr);
    for (int channel = 1; channel <= kBusChannels; ++channel) {
        EXPECT_TRUE(dialog.Edit(channel).isEnabled()) << channel;
        EXPECT_EQ(dialog.Edit(channel).text(), Name(static_cast<short>(channel))) << channel;
    }
    // The twelve letters O to Z serve twice: channel 1 is the first source and channel 24 the last
    // destination.
    EXPECT_EQ(dialog.Label(1).text(), "From EBus O");
    EXPECT_EQ(dialog.Label(24).text(), "To EBus Z");
}

TEST_F(EBusLabelsTest, AChangeToTheBusIsAnnouncedAsItsBusChannel) {
    TfrmEBusLabels dialog(m_prompter, m_ui);
    dialog.Setup(*m_jyr);
    test::RecordingListener recorder(*m_site);

    dialog.LeaveEdit(17);  // unchanged: nothing written or announced
    dialog.Edit(17).setText("Overflow");
    dialog.LeaveEdit(17);
    dialog.Edit(2).setText("Balcony");
    dialog.LeaveEdit(2);

    EXPECT_EQ(Name(17), "Overflow");
    EXPECT_EQ(Name(2), "Balcony");
    // Waits for at least two notices; the extra pass over the events then lets a surplus one show
    // up before the exact comparison.
    ASSERT_TRUE(ProcessEventsUntil([&] { return ChildNameNotices(recorder).size() >= 2; }));
    QCoreApplication::processEvents();
    // Channel 17 is announced as 17 - 12 = 5, while channel 2 keeps its number.
    EXPECT_EQ(ChildNameNotices(recorder), (std::vector<short>{5, 2}));
    EXPECT_EQ(dialog.Edit(17).text(), "Overflow") << "its own notice reloads the same";
}

TEST_F(EBusLabelsTest, ANameWithASeparatorIsRefusedAndTheOldOneKept) {
    TfrmEBusLabels dialog(m_prompter, m_ui);
    dialog.Setup(*m_jyr);
    const QString before = Name(3);
    // Answers the error box that the refusal shows.
    m_prompter.QueueAnswer(shell::kIdOk);
    dialog.Edit(3).setText("Left|Right");
    dialog.LeaveEdit(3);
    EXPECT_EQ(Name(3), before);
    EXPECT_EQ(dialog.Edit(3).text(), before);
    ASSERT_EQ(m_prompter.Prompts().size(), 1u);
    EXPECT_EQ(m_prompter.Prompts()[0].text, "'^' or '|' not allowed in name");
}

TEST_F(EBusLabelsTest, NamesChangedElsewhereAreReloaded) {
    TfrmEBusLabels dialog(m_prompter, m_ui);
    dialog.Setup(*m_jyr);
    ASSERT_EQ(m_jyr->put_ChildLookup(grp_E, 4, u"Lobby"), S_OK);
    com::ComPtr<IQVXListener> listener;
    ASSERT_EQ(m_site->get_GetListener(listener.ReleaseAndGetAddressOf()), S_OK);
    // The report carries no name, so the dialog has to fetch the new one from the unit.
    ASSERT_EQ(listener->FireDataChanged(ID_QVXQarUnit, 0, grp_E, 4, 0, nullptr, PRP_CHILDNAME),
              S_OK);
    EXPECT_TRUE(ProcessEventsUntil([&] { return dialog.Edit(4).text() == "Lobby"; }));
}

TEST_F(EBusLabelsTest, InPresetModeOnlyTheBusChannelsOfThePresetCanChange) {
    ASSERT_EQ(m_jyr->get_QVXPreset(1, m_preset.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(m_preset->BeginTrans(), S_OK);
    short busRow = -1;
    short micRow = -1;
    ASSERT_EQ(m_preset->get_GetRowIndex(2, grp_E, &busRow), S_OK);
    ASSERT_EQ(m_preset->get_GetRowIndex(1, grp_M, &micRow), S_OK);
    // Row 0 is a valid index, so only a negative one stops the test.
    ASSERT_GE(busRow, 0);
    ASSERT_GE(micRow, 0);
    ASSERT_EQ(m_preset->put_PresetInclude(busRow, VARIANT_TRUE), S_OK);
    ASSERT_EQ(m_preset->put_PresetInclude(micRow, VARIANT_TRUE), S_OK);
    // A new unit routes by default: mic 1 reaches only bus column 3 here.
    for (int bus = 1; bus <= 12; ++bus) {
        ASSERT_EQ(m_preset->put_Status(1, grp_M, bus, grp_E, MTRX_DISABLED), S_OK);
    }
    // Comes after the loop, which has disabled column 3 as well.
    ASSERT_EQ(m_preset->put_Status(1, grp_M, 3, grp_E, MTRX_ENABLED), S_OK);

    TfrmEBusLabels dialog(m_prompter, m_ui);
    // Setup follows the preset changes, so the dialog loads with the includes and routes already
    // in place.
    dialog.Setup(*m_jyr);
    std::vector<int> enabled;
    for (int channel = 1; channel <= kBusChannels; ++channel) {
        if (dialog.Edit(channel).isEnabled()) {
            enabled.push_back(channel);
        }
        EXPECT_EQ(dialog.Label(channel).isEnabled(), dialog.Edit(channel).isEnabled());
    }
    // Channel 2 counts through its own included row, and 15 = 12 + 3 through mic 1's route to bus
    // column 3.
    EXPECT_EQ(enabled, (std::vector<int>{2, 15}));
    dialog.show();
    test::SaveScreenshot(dialog, "console-ebus-labels-preset");
}

TEST_F(EBusLabelsTest, ShownModallyUntilOk) {
    // Queued before the call below, which returns only once the dialog closes; the timer fires
    // inside the dialog's own event loop and clicks Ok there.
    QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->findChild<QPushButton*>(QStringLiteral("cmdOk"))->click();
        }
    });
    ShowEBusLabels(m_prompter, m_ui, *m_jyr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(m_prompter.Prompts().empty());
}

}  // namespace
}  // namespace views
