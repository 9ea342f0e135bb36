// The channel strips offscreen against the real service objects: the write and read
// protocols, the microphone's reference list, coarse gain and lamps, the telephone strips,
// "Apply to all", renaming and object-file drops.

#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontInfo>
#include <QLabel>
#include <QMimeData>
#include <QSet>
#include <algorithm>
#include <functional>

#include "console/shell/controls/form_scaling.h"
#include "console/shell/controls/led_switch.h"
#include "console/shell/dll_res.h"
#include "console/shell/drag_objects.h"
#include "console/shell/qvx_directories.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"
#include "console/views/level_channels.h"
#include "console/views/mic_channel.h"
#include "console/views/output_channel.h"
#include "console/views/telco_channels.h"
#include "platform/log/logger.h"
#include "service/idl/filter_interfaces.h"
#include "service/idl/input_interfaces.h"
#include "service/idl/mixer_interfaces.h"
#include "service/idl/preset_interfaces.h"
#include "service/idl/telco_interfaces.h"
#include "tests/console/support/recording_listener.h"
#include "tests/console/support/scale_check.h"
#include "tests/console/support/service_site_fixture.h"
#include "tests/support/screenshot.h"

namespace views {
namespace {

// Exercises the console's channel strips against real service objects with no device connected. A
// test binds a strip to a channel, then either works a control and reads the channel object, or
// changes the channel, fires the notice and waits for the control to follow. A recording listener
// beside the strip counts the notices, which shows whether a change was announced once or written
// back. Notices need the event loop, so tests process events before they judge a count. Derived
// fixtures add a unit that is editing a preset and the bitmaps that strips draw.
template <typename I>
com::ComPtr<I> ChannelAs(IQVXUnitObj& unit, eGroup group, short channel) {
    com::ComPtr<IDispatch> object;
    EXPECT_EQ(unit.get_GetChannelObject(channel, group, object.ReleaseAndGetAddressOf()), S_OK);
    return object.As<I>();
}

class ChannelStripsTest : public test::ServiceSiteFixture {
  protected:
    void SetUp() override {
        m_site = CreateSite();
        ASSERT_TRUE(m_site);
        // Both units are added with number 0 and differ in type; notices fired by hand below name
        // the Jyr by that pair, ID_QVXQarUnit and 0.
        m_merq = AddUnit(*m_site, ID_QVXTykUnit, 0);
        m_jyr = AddUnit(*m_site, ID_QVXQarUnit, 0);
        ASSERT_TRUE(m_merq && m_jyr);
    }

    // Counts by property alone, whatever unit or channel the notice came from. A test therefore
    // creates its recorder after its preparations, or their notices would count too.
    std::size_t Count(const std::vector<test::RecordingListener::Change>& changes,
                      ePropertyOrd propId) {
        return static_cast<std::size_t>(
            std::count_if(changes.begin(), changes.end(), [propId](const auto& change) {
                return change.propertyOrd == propId;
            }));
    }

    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IQVXUnitObj> m_merq;
    com::ComPtr<IQVXUnitObj> m_jyr;
    shell::TUserInterface m_ui;
};

TEST_F(ChannelStripsTest, LibraryObjectStripShowsTheObjectWithoutListening) {
    TfrmMicChannel strip(m_context, m_ui);
    // This way of filling a strip takes the object itself and registers no filters, so the strip
    // shows the object's state without following later notices. The name edit gets the group's
    // name.
    strip.CreateObjectChannel(*m_jyr, grp_M, 1, true);
    EXPECT_TRUE(strip.IsLibraryObject());
    EXPECT_FALSE(strip.FiltersRegistered());
    EXPECT_EQ(strip.Role(), srDestination);
    EXPECT_TRUE(strip.Companions().empty());
    EXPECT_EQ(strip.NameEdit().text(), shell::GroupName(grp_M));
    strip.show();
    test::SaveScreenshot(strip, "console-strip-library-object");
}

TEST_F(ChannelStripsTest, SliderMoveWritesTheRoundedGainOnceAndIsNotReadBack) {
    TfrmOutputChannel strip(m_context, m_ui);
    strip.Rebind(m_jyr.Get(), grp_O, srDestination, 3, true);
    ASSERT_TRUE(strip.ChannelObject());
    test::RecordingListener recorder(*m_site);

    // -12.3 is 24.6 half steps below zero and goes to 25, so -12.5 is written, and the edit shows
    // the same rounded value.
    strip.Gain().slider.SetPosition(-12.3);

    double gain = 0;
    ASSERT_EQ(strip.ChannelObject()->get_Gain(&gain), S_OK);
    EXPECT_EQ(gain, -12.5);
    EXPECT_EQ(strip.Gain().edit.Value(), -12.5);
    EXPECT_TRUE(ProcessEventsUntil([&] { return Count(recorder.Changes(), PRP_GAIN) >= 1; }));
    // The wait above ends with the first notice. This further round of events gives a surplus one
    // the chance to arrive before the exact count is taken.
    QCoreApplication::processEvents();
    EXPECT_EQ(Count(recorder.Changes(), PRP_GAIN), 1u);
    EXPECT_FALSE(strip.Listener().DataHandlerSuspended()) << "the handler is back";
}

TEST_F(ChannelStripsTest, EditChangedWhileRefreshingWritesNothingButMovesTheSlider) {
    TfrmOutputChannel strip(m_context, m_ui);
    strip.Rebind(m_jyr.Get(), grp_O, srDestination, 3, true);
    test::RecordingListener recorder(*m_site);
    {
        // The guard marks the strip as refreshing until the block ends. Within it a change of the
        // edit may still move the slider but must not reach the channel.
        TfrmBaseChannel::UpdatingGuard updating(strip);
        strip.Gain().edit.SetValue(-20);
    }
    EXPECT_EQ(strip.Gain().slider.Position(), -20);
    double gain = 1;
    ASSERT_EQ(strip.ChannelObject()->get_Gain(&gain), S_OK);
    EXPECT_NE(gain, -20);
    // The absence of a notice can't be waited for, so events are processed once and the count must
    // still be 0.
    QCoreApplication::processEvents();
    EXPECT_EQ(Count(recorder.Changes(), PRP_GAIN), 0u);
}

TEST_F(ChannelStripsTest, RangeFromTheUnitMovesThePointersWithoutWritingBack) {
    TfrmOutputChannel strip(m_context, m_ui);
    strip.Rebind(m_jyr.Get(), grp_O, srDestination, 2, true);
    // Another client changes the range and announces it.
    const auto output = Output(*m_jyr, 2);
    test::RecordingListener recorder(*m_site);
    ASSERT_EQ(output->SetMinMax(-40, 10), S_OK);
    // This call accounts for the single notice counted below; SetMinMax announces nothing itself.
    ASSERT_EQ(output->FireDataChanged(PRP_MINMAX), S_OK);
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return strip.Gain().slider.Model().MinMaxMinPosition() == -40; }));
    EXPECT_EQ(strip.Gain().slider.Model().MinMaxMaxPosition(), 10);
    QCoreApplication::processEvents();
    EXPECT_EQ(Count(recorder.Changes(), PRP_MINMAX), 1u) << "only the other client's notice";

    // The user's pointers write once.
    strip.Gain().slider.Model().SetMinMaxMinPosition(-30);
    double minValue = 0;
    ASSERT_EQ(output->get_Min(&minValue), S_OK);
    EXPECT_EQ(minValue, -30);
    // One notice came from the other client and one from the strip, which makes 2. A second write
    // by the strip would take the count past that.
    ASSERT_TRUE(ProcessEventsUntil([&] { return Count(recorder.Changes(), PRP_MINMAX) == 2; }));
}

TEST_F(ChannelStripsTest, MuteWritesOneAndAnnouncesIt) {
    TfrmOutputChannel strip(m_context, m_ui);
    strip.Rebind(m_jyr.Get(), grp_O, srDestination, 1, true);
    test::RecordingListener recorder(*m_site);
    strip.MuteButton().click();
    eOnOffToggle mute = OFF;
    ASSERT_EQ(strip.ChannelObject()->get_Mute(&mute), S_OK);
    EXPECT_EQ(mute, ON);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Count(recorder.Changes(), PRP_MUTE) == 1; }));
}

TEST_F(ChannelStripsTest, StripFollowsAnotherClientsGain) {
    TfrmOutputChannel strip(m_context, m_ui);
    strip.Rebind(m_jyr.Get(), grp_O, srDestination, 4, true);
    const auto output = Output(*m_jyr, 4);
    ASSERT_EQ(output->put_Gain(-7.5), S_OK);
    ASSERT_EQ(output->FireDataChanged(PRP_GAIN), S_OK);
    ASSERT_TRUE(ProcessEventsUntil([&] { return strip.Gain().edit.Value() == -7.5; }));
    EXPECT_EQ(strip.Gain().slider.Position(), -7.5);
}

TEST_F(ChannelStripsTest, OfflineMetersRestAtTheBottom) {
    TfrmOutputChannel strip(m_context, m_ui);
    strip.Rebind(m_jyr.Get(), grp_O, srDestination, 1, true);
    // The meter runs although no levels arrive offline, so it rests at -30, the bottom of its
    // range.
    EXPECT_TRUE(strip.PostGainMeter().Running());
    EXPECT_EQ(strip.PostGainMeter().display.Value(), -30);
    EXPECT_EQ(strip.PostGainMeter().bar.Model().Level(), -30);
    strip.Deactivate();
    EXPECT_FALSE(strip.PostGainMeter().Running());
    // Starting from ON keeps a getter that writes nothing from passing as a switched-off meter.
    eOnOffToggle status = ON;
    ASSERT_EQ(strip.PostGainMeter().Object()->get_Status(&status), S_OK);
    EXPECT_EQ(status, OFF) << "every switch-on has its switch-off";
}

TEST_F(ChannelStripsTest, ActivateTwiceRegistersTheFiltersOnce) {
    TfrmMicChannel strip(m_context, m_ui);
    strip.Rebind(m_jyr.Get(), grp_M, srSource, 1, true);
    // Rebind has already activated the strip, so this is the second activation; registering again
    // would add to the 28 filters counted below.
    strip.Activate();
    EXPECT_TRUE(strip.FiltersRegistered());
    short filters = 0;
    ASSERT_EQ(strip.Listener().Listener()->get_NumDataFilters(&filters), S_OK);
    EXPECT_EQ(filters, 28) << "the microphone's 28 filters fit the listener";
    strip.Deactivate();
    // The second call finds nothing left to unregister and must pass without effect.
    strip.Deactivate();
    EXPECT_FALSE(strip.FiltersRegistered());
}

TEST_F(ChannelStripsTest, MicrophoneReferenceListOfAJyr) {
    TfrmMicChannel strip(m_context, m_ui);
    strip.Rebind(m_jyr.Get(), grp_M, srSource, 1, true);
    QComboBox& list = strip.ReferenceList();
    ASSERT_EQ(list.count(), 20);
    EXPECT_EQ(strip.ReferenceLabel(), "PA Adapt and AEC Reference");
    EXPECT_TRUE(strip.Button("btnAEC").isVisibleTo(&strip));

    list.setCurrentIndex(16);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // emits it itself.
    emit list.activated(16);
    const auto mic = ChannelAs<IQVXMIC>(*m_jyr, grp_M, 1);
    eGroup group = grp_UNKNOWN;
    short channel = 0;
    ASSERT_EQ(mic->get_PAAdaptiveRefGroup(&group), S_OK);
    ASSERT_EQ(mic->get_PAAdaptiveRefChannel(&channel), S_OK);
    // A list index is not a channel number: item 16 is channel 1 of grp_V, while item 2 below is
    // output 3. The strip has to translate the index into both group and channel.
    EXPECT_EQ(group, grp_V);
    EXPECT_EQ(channel, 1);

    // A new name of output 3 elsewhere changes its item at once.
    ASSERT_EQ(m_jyr->put_ChildLookup(grp_O, 3, u"Lectern"), S_OK);
    // A listener of its own plays the other client, so the strip learns of the new name only
    // through a notice.
    com::ComPtr<IQVXListener> other;
    ASSERT_EQ(m_site->get_GetListener(other.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(other->FireDataChanged(ID_QVXQarUnit, 0, grp_O, 3, 0, nullptr, PRP_CHILDNAME), S_OK);
    ASSERT_TRUE(ProcessEventsUntil([&] { return list.itemText(2) == "Lectern"; }));
    // Changing an item's text must not disturb the user's selection.
    EXPECT_EQ(list.currentIndex(), 16);
}

TEST_F(ChannelStripsTest, KasdreHidesEchoCancellerAndNoiseCancelling) {
    const auto kasdre = AddUnit(*m_site, ID_DovranceMorkUnit, 0);
    TfrmMicChannel strip(m_context, m_ui);
    strip.Rebind(kasdre.Get(), grp_M, srSource, 1, true);
    // The same strip class serves both kinds of unit. The label follows the unit as the buttons do
    // and loses its AEC part here.
    EXPECT_EQ(strip.ReferenceLabel(), "PA Adapt Reference");
    EXPECT_FALSE(strip.Button("btnAEC").isVisibleTo(&strip));
    EXPECT_FALSE(strip.Button("btnNoiseCancel").isVisibleTo(&strip));
}

TEST_F(ChannelStripsTest, CoarseGainPositionSixRescalesThePreGainMeter) {
    TfrmMicChannel strip(m_context, m_ui);
    strip.Rebind(m_jyr.Get(), grp_M, srSource, 2, true);
    strip.CoarseGain().SetPosition(6);
    const auto mic = ChannelAs<IQVXMIC>(*m_jyr, grp_M, 2);
    eCoarseGain coarse = COARSEGAIN_0;
    ASSERT_EQ(mic->get_CoarseGain(&coarse), S_OK);
    EXPECT_EQ(coarse, COARSEGAIN_41);
    const controls::MeterModel& preGain = strip.Meter(0).bar.Model();
    // Position 6 is a coarse gain of 41, and the pre-gain meter's range moves down by as much: the
    // bottom of -30 seen on the other meters becomes -30 - 41 = -71. The top stays 50 above it, at
    // -21.
    EXPECT_EQ(preGain.LevelMin(), -71);
    EXPECT_EQ(preGain.LevelMax(), -21);
    // With no level arriving, bar and number must both rest at the new bottom, not at the one from
    // before the change.
    EXPECT_EQ(preGain.Level(), -71);
    EXPECT_EQ(strip.Meter(0).display.Value(), -71);
}

TEST_F(ChannelStripsTest, FilterLampsAndConfigurationButtons) {
    std::vector<std::pair<eGroup, ePropertyOrd>> opened;
    // Strips open configuration pages through this entry point, so a recorder in its place shows
    // which page was asked for without opening a window.
    m_context.entryPoints.ShowChannelConfig =
        [&](IQVXUnitObj&, eGroup group, short, ePropertyOrd propId) {
            opened.emplace_back(group, propId);
        };
    TfrmMicChannel mic(m_context, m_ui);
    mic.Rebind(m_jyr.Get(), grp_M, srSource, 1, true);
    const auto micObject = ChannelAs<IQVXMIC>(*m_jyr, grp_M, 1);
    com::ComPtr<IQVXFilter> filter;
    // One filter switched on is enough for the lamp. It is filter 3 here and filter 12 for the
    // processing block below, so a strip that looked at the first filter alone would stay dark.
    ASSERT_EQ(micObject->get_GetFilter(3, filter.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(filter->put_Type(static_cast<eFilterType>(1)), S_OK);
    ASSERT_EQ(filter->put_Filtsel(ON), S_OK);
    // The filter was changed without firing a notice, so the strip has to be told to read its
    // channel again.
    mic.RefreshAll();
    EXPECT_TRUE(mic.Button("btnFilter").isChecked());

    // Clicking a configuration lamp leaves it as the channel says and opens the page.
    mic.Button("btnAGC").click();
    // A checkable button toggles itself when clicked, so unless the strip puts the lamp back, AGC
    // would light here and the filter lamp would go dark.
    EXPECT_FALSE(mic.Button("btnAGC").isChecked());
    mic.Button("btnFilter").click();
    EXPECT_TRUE(mic.Button("btnFilter").isChecked());
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], std::make_pair(grp_M, PRP_AGC));
    EXPECT_EQ(opened[1], std::make_pair(grp_M, PRP_FILTERPROPID));

    TfrmProcessChannel processing(m_context, m_ui);
    processing.Rebind(m_jyr.Get(), grp_P, srBoth, 1, true);
    const auto block = ChannelAs<IQVXProcBlock>(*m_jyr, grp_P, 1);
    ASSERT_EQ(block->get_GetFilter(12, filter.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(filter->put_Type(static_cast<eFilterType>(1)), S_OK);
    ASSERT_EQ(filter->put_Filtsel(ON), S_OK);
    processing.RefreshAll();
    EXPECT_TRUE(processing.findChild<controls::TLedSwitch*>("btnFilter")->isChecked());
}

TEST_F(ChannelStripsTest, TelephoneReceiveBoostDialToneAndLamps) {
    TfrmTelcoRxChannel strip(m_context, m_ui);
    strip.Rebind(m_merq.Get(), grp_TELCORX, srSource, 1, true);
    ASSERT_TRUE(strip.ChannelObject());
    const auto rx = ChannelAs<IQVXTelcoRX>(*m_merq, grp_TELCORX, 1);

    // The switch counts positions, not levels: position 3 stands for a boost of 9.
    strip.BoostSwitch().SetPosition(3);
    short boost = 0;
    ASSERT_EQ(rx->get_RXBoostLevel(&boost), S_OK);
    EXPECT_EQ(boost, 9);

    // The dial tone level moves in whole steps with ties going to the even one: 2.5 gives 2 and
    // 3.5 gives 4. Rounding halves up would fail the first check and cutting off the fraction the
    // second.
    strip.DialToneSlider().SetPosition(2.5);
    double tone = 0;
    ASSERT_EQ(rx->get_DialToneLevel(&tone), S_OK);
    EXPECT_EQ(tone, 2);
    strip.DialToneSlider().SetPosition(3.5);
    ASSERT_EQ(rx->get_DialToneLevel(&tone), S_OK);
    EXPECT_EQ(tone, 4);

    ASSERT_EQ(rx->put_AutoDisconnect(static_cast<eAutoDiscType>(2)), S_OK);
    // The value 2 lights the auto-disconnect lamp but not this one, so the auto-answer lamp can't
    // simply test for non-zero.
    ASSERT_EQ(rx->put_AutoAnswer(2), S_OK);
    strip.RefreshAll();
    EXPECT_TRUE(strip.Button("btnAutoDisconnect").isChecked());
    EXPECT_FALSE(strip.Button("btnAutoAnswer").isChecked());

    // Offline: no Dialer in any mode.
    EXPECT_FALSE(strip.DialerButton().isEnabled());
    strip.SetMode(mtMacro);
    EXPECT_FALSE(strip.DialerButton().isEnabled());
}

TEST_F(ChannelStripsTest, TelephoneReceiveShowsAnUnknownBoostAsPositionZero) {
    TfrmTelcoRxChannel strip(m_context, m_ui);
    strip.Rebind(m_merq.Get(), grp_TELCORX, srSource, 1, true);
    const auto rx = ChannelAs<IQVXTelcoRX>(*m_merq, grp_TELCORX, 1);
    // Moves the switch away from 0 first, so that the 0 expected below can come only from the
    // refresh.
    strip.BoostSwitch().SetPosition(2);
    // A boost of 5 has no switch position of its own. The strip can meet it only if the service
    // accepts the value, hence the condition.
    if (rx->put_RXBoostLevel(5) == S_OK) {
        strip.RefreshAll();
        EXPECT_EQ(strip.BoostSwitch().Position(), 0);
    }
}

TEST_F(ChannelStripsTest, TransmitGainIsReadBackInsideTheGuardWithoutWritingAgain) {
    TfrmTelcoTxChannel strip(m_context, m_ui);
    strip.Rebind(m_merq.Get(), grp_TELCOTX, srDestination, 1, true);
    ASSERT_TRUE(strip.ChannelObject());
    test::RecordingListener recorder(*m_site);
    // The edit is the starting point here: the strip writes -6, reads it back and moves the
    // slider, and the guard keeps that last step from becoming another write.
    strip.Gain().edit.SetValue(-6);
    double gain = 0;
    ASSERT_EQ(strip.ChannelObject()->get_Gain(&gain), S_OK);
    EXPECT_EQ(gain, -6);
    EXPECT_EQ(strip.Gain().slider.Position(), -6);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Count(recorder.Changes(), PRP_GAIN) >= 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(Count(recorder.Changes(), PRP_GAIN), 1u) << "nothing written back";
    // NOM isn't reached through the common channel interface, so the object is asked for its
    // transmit interface.
    const auto tx = com::ComPtr<IQVXChannel>(strip.ChannelObject()).As<IQVXTelcoTX>();
    // The state before the click is read instead of assumed, so the test holds whichever way the
    // channel starts.
    eOnOffToggle before = OFF;
    ASSERT_EQ(tx->get_NOM(&before), S_OK);
    EXPECT_EQ(strip.NomButton().isChecked(), before == ON);
    strip.NomButton().click();
    eOnOffToggle after = OFF;
    ASSERT_EQ(tx->get_NOM(&after), S_OK);
    EXPECT_NE(after, before);
    EXPECT_EQ(strip.NomButton().isChecked(), after == ON) << "re-read inside the guard";
}

TEST_F(ChannelStripsTest, ApplyToAllCopiesOntoTheOtherLineInputsAndKeepsTheirNames) {
    // A Jyr's line inputs follow its microphones: take the second one.
    short first = 0;
    short mics = 0;
    short lines = 0;
    ASSERT_EQ(m_jyr->get_FirstChannel(grp_L, &first), S_OK);
    ASSERT_EQ(m_jyr->get_ChannelCount(grp_M, &mics), S_OK);
    ASSERT_EQ(m_jyr->get_ChannelCount(grp_L, &lines), S_OK);
    // Line inputs run from first to mics + lines: with 8 microphones and 4 lines, for example,
    // they would be 9 to 12 and own would be 10. Taking the second one leaves a target on its
    // lower side too.
    const short own = static_cast<short>(first + 1);
    TfrmLineChannel strip(m_context, m_ui);
    strip.Rebind(m_jyr.Get(), grp_L, srSource, own, true);
    ASSERT_TRUE(strip.ChannelObject());
    // The gain is put on the channel object and not through the strip's controls, so the copy has
    // to take what the channel holds.
    ASSERT_EQ(strip.ChannelObject()->put_Gain(-9), S_OK);
    std::vector<QString> names;
    for (short channel = first; channel <= mics + lines; ++channel) {
        if (channel != own) {
            auto target = ChannelAs<IQVXChannel>(*m_jyr, grp_L, channel);
            // Each target gets a name of its own, so a name overwritten by the copy would show up.
            const QString name = QStringLiteral("Line %1 room").arg(channel);
            ASSERT_EQ(target->put_Name(name.toStdU16String()), S_OK);
            names.push_back(name);
        }
    }
    // The menu's actions are brought up to date by this call, so it has to come before each look
    // at them.
    strip.PreparePopupMenu();
    EXPECT_TRUE(strip.ApplyToAllAction().isVisible());
    // ApplyToAll asks for confirmation while it runs, so the answer must be queued beforehand.
    m_prompter.QueueAnswer(shell::kIdYes);
    strip.ApplyToAll();
    ASSERT_EQ(m_prompter.Prompts().size(), 1u);
    EXPECT_EQ(
        m_prompter.Prompts()[0].text,
        QStringLiteral("Apply Line %1 to all Line channels?").arg(shell::ChannelLabel(grp_L, own)));
    // Walks the names in the order the first loop stored them; both loops leave out own, which
    // keeps index and channel in step.
    std::size_t i = 0;
    for (short channel = first; channel <= mics + lines; ++channel) {
        if (channel == own) {
            continue;
        }
        auto target = ChannelAs<IQVXChannel>(*m_jyr, grp_L, channel);
        double gain = 0;
        BSTR name;
        ASSERT_EQ(target->get_Gain(&gain), S_OK);
        ASSERT_EQ(target->get_Name(&name), S_OK);
        EXPECT_EQ(gain, -9) << channel;
        EXPECT_EQ(QString::fromStdU16String(name), names[i++]);
    }

    TfrmTelcoRxChannel telephone(m_context, m_ui);
    telephone.Rebind(m_merq.Get(), grp_TELCORX, srSource, 1, true);
    // The telephone receive strip doesn't offer the copy at all, so the action is hidden, not
    // merely disabled.
    telephone.PreparePopupMenu();
    EXPECT_FALSE(telephone.ApplyToAllAction().isVisible());
    EXPECT_FALSE(telephone.ExportAction().isVisible()) << "no export entry point";
}

TEST_F(ChannelStripsTest, PastedNameWithASeparatorIsRefused) {
    TfrmOutputChannel strip(m_context, m_ui);
    strip.Rebind(m_jyr.Get(), grp_O, srDestination, 1, true);
    strip.NameEdit().setText("Stage");
    // Setting the text from code doesn't count as finished editing, so the commit is called
    // directly.
    strip.CommitName();
    BSTR name;
    ASSERT_EQ(strip.ChannelObject()->get_Name(&name), S_OK);
    EXPECT_EQ(QString::fromStdU16String(name), "Stage");

    m_prompter.QueueAnswer(shell::kIdOk);
    // The text arrives whole, as from a paste, so no check of single key presses can catch the
    // separator and CommitName has to find it.
    strip.NameEdit().setText("Sta|ge");
    strip.CommitName();
    ASSERT_EQ(strip.ChannelObject()->get_Name(&name), S_OK);
    EXPECT_EQ(QString::fromStdU16String(name), "Stage");
    // The edit goes back to the channel's name, so the refused text doesn't stay on screen as if
    // it were in force.
    EXPECT_EQ(strip.NameEdit().text(), "Stage");
    ASSERT_EQ(m_prompter.Prompts().size(), 1u);
    EXPECT_EQ(m_prompter.Prompts()[0].text, "'^' or '|' not allowed in name");
}

TEST_F(ChannelStripsTest, DropsOfTheStripsObjectTypeAreAcceptedOthersRefused) {
    TfrmOutputChannel strip(m_context, m_ui);
    strip.Rebind(m_jyr.Get(), grp_O, srDestination, 2, true);
    const auto source = Output(*m_jyr, 5);
    ASSERT_EQ(source->put_Gain(-3), S_OK);
    const std::filesystem::path objects = m_context.directories.ObjectsDir();
    std::filesystem::create_directories(objects);
    ASSERT_EQ(source->SaveDocument((objects / "out.dvo").u16string(), VARIANT_TRUE, VARIANT_FALSE),
              S_OK);
    BSTR before;
    ASSERT_EQ(strip.ChannelObject()->get_Name(&before), S_OK);

    // Names the same file as the accepted drag below, so the refusal can come only from the object
    // type carried in the drag data.
    const auto wrongType = shell::ChannelObjectDragData({ID_QVXMIC, false, "out.dvo", -1});
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, wrongType.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(&strip, &refused);
    EXPECT_FALSE(refused.isAccepted());

    const auto output = shell::ChannelObjectDragData({ID_QVXOutput, false, "out.dvo", -1});
    QDragEnterEvent accepted(QPoint(5, 5), Qt::CopyAction, output.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(&strip, &accepted);
    EXPECT_TRUE(accepted.isAccepted());
    // The drag carries just the file's name; the strip finds the file in the objects folder, where
    // output 5 was saved above.
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, output.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(&strip, &drop);
    EXPECT_TRUE(m_prompter.Prompts().empty());
    double gain = 0;
    BSTR after;
    ASSERT_EQ(strip.ChannelObject()->get_Gain(&gain), S_OK);
    ASSERT_EQ(strip.ChannelObject()->get_Name(&after), S_OK);
    // The drop brings over output 5's gain of -3, while output 2 keeps its own name.
    EXPECT_EQ(gain, -3);
    EXPECT_EQ(after, before);
}

// A unit editing preset 1, as the preset navigation starts it.
class PresetStripsTest : public ChannelStripsTest {
  protected:
    void SetUp() override {
        ChannelStripsTest::SetUp();
        ASSERT_EQ(m_jyr->get_QVXPreset(1, m_preset.ReleaseAndGetAddressOf()), S_OK);
        // The transaction is open before a test binds a strip, so Rebind already meets the unit in
        // preset mode.
        ASSERT_EQ(m_preset->BeginTrans(), S_OK);
    }

    // A test may have ended the transaction itself, so the mode is asked first and only an open
    // one is rolled back. TearDown also runs after a failed SetUp, when m_preset can still be
    // null.
    void TearDown() override {
        short mode = 0;
        if (m_preset && m_preset->get_PresetMode(&mode) == S_OK && mode) {
            m_preset->RollBack();
        }
    }

    // Inclusion in a preset is addressed by row, not by channel, so tests translate here first.
    // The start value of -1 keeps a failed lookup from looking like a real row.
    short RowOf(eGroup group, short channel) {
        short row = -1;
        EXPECT_EQ(m_preset->get_GetRowIndex(channel, group, &row), S_OK);
        return row;
    }

    com::ComPtr<IQVXPreset> m_preset;
};

TEST_F(PresetStripsTest, SourceStripFollowsItsRowsInclusion) {
    TfrmMicChannel strip(m_context, m_ui);
    strip.Rebind(m_jyr.Get(), grp_M, srSource, 1, true);
    ASSERT_TRUE(strip.Preset());
    // isHidden asks for the widget's own flag. The strip isn't shown yet, so isVisible would be
    // false whatever the strip had decided.
    EXPECT_FALSE(strip.IncludeInPresetBox().isHidden());
    EXPECT_FALSE(strip.IncludeInPresetBox().isChecked());
    EXPECT_TRUE(strip.IncludeInPresetBox().isEnabled());
    EXPECT_FALSE(strip.NameEdit().isEnabled());
    EXPECT_FALSE(strip.Gain().slider.isEnabled()) << "group boxes' children too";
    strip.show();
    test::SaveScreenshot(strip, "console-strip-mic-preset-excluded");

    test::RecordingListener recorder(*m_site);
    strip.IncludeInPresetBox().click();
    VARIANT_BOOL included = VARIANT_FALSE;
    ASSERT_EQ(m_preset->get_PresetInclude(RowOf(grp_M, 1), &included), S_OK);
    EXPECT_NE(included, VARIANT_FALSE);
    EXPECT_TRUE(strip.NameEdit().isEnabled());
    EXPECT_TRUE(strip.Gain().slider.isEnabled());
    std::vector<ePropertyOrd> presetNotices;
    ASSERT_TRUE(ProcessEventsUntil([&] {
        // The list is rebuilt from the whole recording on each poll, so a notice seen earlier
        // isn't entered twice.
        presetNotices.clear();
        for (const auto& change : recorder.Changes()) {
            if (change.group == grp_S &&
                (change.propertyOrd == PRP_STATUS || change.propertyOrd == PRP_STATUSROW)) {
                presetNotices.push_back(change.propertyOrd);
            }
        }
        return presetNotices.size() >= 2;
    }));
    // The order counts as well as the number: the status notice precedes the one for the row. The
    // wait accepts two or more, so this comparison is also what refuses a third.
    EXPECT_EQ(presetNotices, (std::vector<ePropertyOrd>{PRP_STATUS, PRP_STATUSROW}));

    // With an export entry point in place, a missing entry point can no longer be the reason why
    // the action is hidden.
    m_context.entryPoints.ShowExportChannel = [](IDispatch&, int) {};
    strip.PreparePopupMenu();
    EXPECT_FALSE(strip.ExportAction().isVisible()) << "no export while a preset is edited";
}

TEST_F(PresetStripsTest, DestinationStripIsEnabledWhenAnIncludedRowRoutesToIt) {
    TfrmOutputChannel strip(m_context, m_ui);
    strip.Rebind(m_jyr.Get(), grp_O, srDestination, 2, true);
    // A destination has no inclusion of its own to choose, so it shows no box; whether it is
    // enabled follows from the included rows that route to it.
    EXPECT_TRUE(strip.IncludeInPresetBox().isHidden());
    EXPECT_FALSE(strip.MuteButton().isEnabled());

    // A line input's row included and routed to output 2 (the preset's own edit).
    short first = 0;
    ASSERT_EQ(m_jyr->get_FirstChannel(grp_L, &first), S_OK);
    ASSERT_EQ(m_preset->put_PresetInclude(RowOf(grp_L, first), VARIANT_TRUE), S_OK);
    ASSERT_EQ(m_preset->FireDataChanged(PRP_STATUS), S_OK);
    QCoreApplication::processEvents();
    // Proves that inclusion alone isn't enough, so the change expected below must come from the
    // route.
    EXPECT_FALSE(strip.MuteButton().isEnabled()) << "included, but not routed to it";
    // The source pair comes first and the destination pair second: the included line input is
    // routed to output 2, the strip's own channel.
    ASSERT_EQ(m_preset->put_Status(first, grp_L, 2, grp_O, MTRX_ENABLED), S_OK);
    ASSERT_EQ(m_preset->FireDataChanged(PRP_STATUS), S_OK);
    ASSERT_TRUE(ProcessEventsUntil([&] { return strip.MuteButton().isEnabled(); }));
    EXPECT_TRUE(strip.IncludeInPresetBox().isHidden());

    // Leaving preset mode enables everything and hides the box of a source strip.
    TfrmLineChannel line(m_context, m_ui);
    line.Rebind(m_jyr.Get(), grp_L, srSource, static_cast<short>(first + 1), true);
    EXPECT_FALSE(line.IncludeInPresetBox().isHidden());
    ASSERT_EQ(m_preset->RollBack(), S_OK);
    com::ComPtr<IQVXListener> listener;
    ASSERT_EQ(m_site->get_GetListener(listener.ReleaseAndGetAddressOf()), S_OK);
    // The strips are not bound again. They learn from this notice, fired by hand for the Jyr, that
    // the preset mode is over, and drop their preset.
    ASSERT_EQ(listener->FireDataChanged(ID_QVXQarUnit, 0, grp_S, 255, 255, nullptr, PRP_QVXPRESET),
              S_OK);
    ASSERT_TRUE(ProcessEventsUntil([&] { return line.IncludeInPresetBox().isHidden(); }));
    EXPECT_TRUE(line.NameEdit().isEnabled());
    EXPECT_EQ(line.Preset(), nullptr);
    EXPECT_TRUE(strip.MuteButton().isEnabled());
}

TEST_F(ChannelStripsTest, ApplyToAllIsDisabledWhileAMacroRecords) {
    TfrmOutputChannel strip(m_context, m_ui);
    strip.Rebind(m_jyr.Get(), grp_O, srDestination, 1, true);
    strip.PreparePopupMenu();
    EXPECT_TRUE(strip.ApplyToAllAction().isEnabled());
    // A non-zero number starts the recording and 0 ends it. The action stays in the menu but is
    // greyed out, and PreparePopupMenu must run after each change because it reads the state
    // afresh.
    ASSERT_EQ(m_site->put_MacroRecord(3), S_OK);
    strip.PreparePopupMenu();
    EXPECT_TRUE(strip.ApplyToAllAction().isVisible());
    EXPECT_FALSE(strip.ApplyToAllAction().isEnabled());
    ASSERT_EQ(m_site->put_MacroRecord(0), S_OK);
    strip.PreparePopupMenu();
    EXPECT_TRUE(strip.ApplyToAllAction().isEnabled());
}

// Another client mutes a channel and announces it: every strip kind's Mute lights red.
TEST_F(ChannelStripsTest, AnnouncedMuteLightsEveryStripsMuteRed) {
    QWidget window;
    // The window is the parent of the strips and deletes them when the test ends.
    std::vector<TfrmBaseChannel*> strips{new TfrmOutputChannel(m_context, m_ui, &window),
                                         new TfrmMicChannel(m_context, m_ui, &window),
                                         new TfrmFaderChannel(m_context, m_ui, &window),
                                         new TfrmProcessChannel(m_context, m_ui, &window),
                                         new TfrmTelcoRxChannel(m_context, m_ui, &window),
                                         new TfrmTelcoTxChannel(m_context, m_ui, &window)};
    // The entries pair with the strips above by index, so a strip kind added to one list needs its
    // place in the other.
    const std::pair<eGroup, short> channels[] = {
        {grp_O, 3}, {grp_M, 2}, {grp_F, 1}, {grp_P, 1}, {grp_TELCORX, 1}, {grp_TELCOTX, 1}};
    int top = 0;
    for (std::size_t i = 0; i < strips.size(); ++i) {
        const auto [group, channel] = channels[i];
        strips[i]->Rebind(m_merq.Get(), group, srBoth, channel, false);
        ASSERT_TRUE(strips[i]->ChannelObject()) << group;
        strips[i]->move(0, top);
        top += strips[i]->height();
    }
    window.resize(647, top);
    window.show();
    for (TfrmBaseChannel* strip : strips) {
        const auto* mute = strip->findChild<controls::TLedSwitch*>(QStringLiteral("btnMute"));
        ASSERT_TRUE(mute);
        EXPECT_FALSE(mute->isChecked());
        ASSERT_EQ(strip->ChannelObject()->put_Mute(ON), S_OK);
        ASSERT_EQ(strip->ChannelObject()->FireDataChanged(PRP_MUTE), S_OK);
    }
    // All six channels were muted before the first check, so each strip has to pick its own notice
    // out of the others'.
    for (TfrmBaseChannel* strip : strips) {
        auto* mute = strip->findChild<controls::TLedSwitch*>(QStringLiteral("btnMute"));
        ASSERT_TRUE(ProcessEventsUntil([&] { return mute->isChecked(); }))
            << strip->NameEdit().text().toStdString();
        // isChecked says nothing about the colour, so one pixel of the drawn button is sampled: a
        // red part above 200 with green below 60 tells red from yellow or white.
        const QColor lamp = mute->grab().toImage().pixelColor(mute->width() / 2, 5);
        EXPECT_GT(lamp.red(), 200) << lamp.name().toStdString();
        EXPECT_LT(lamp.green(), 60) << lamp.name().toStdString();
    }
    test::SaveScreenshot(window, "console-strips-muted");
}

TEST_F(ChannelStripsTest, UnitWithoutTheGroupBindsNothing) {
    const auto plux = AddUnit(*m_site, ID_QVXPluxUnit, 0);
    TfrmMicChannel strip(m_context, m_ui);
    strip.Rebind(plux.Get(), grp_M, srSource, 1, true);
    // A unit that lacks the group leaves the strip empty without an error, while creating a
    // channel for no unit at all throws.
    EXPECT_EQ(strip.ChannelObject(), nullptr);
    EXPECT_THROW(strip.CreateChannel(nullptr, grp_M, srSource, 1, true), std::invalid_argument);
}

// Runs again with fonts a quarter larger, where the form scaling draws the strip's font larger:
// the name edit keeps to it.
using StripFontTest = ChannelStripsTest;

TEST_F(StripFontTest, TheNameEditWritesInTheStripsFont) {
    TfrmMicChannel strip(m_context, m_ui);
    strip.Rebind(m_merq.Get(), grp_M, srSource, 1, false);
    strip.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(strip.NameEdit().isVisible());
    // QFontInfo describes the font really used, so sizes set in points and in pixels compare
    // alike.
    EXPECT_EQ(QFontInfo(strip.NameEdit().font()).pixelSize(), QFontInfo(strip.font()).pixelSize());
    EXPECT_EQ(strip.NameEdit().palette().color(QPalette::Base), QColor(Qt::white));
}

TEST_F(ChannelStripsTest, MicrophoneGainGroupCaptionsItsFineAndCoarseControls) {
    TfrmMicChannel strip(m_context, m_ui);
    strip.Rebind(m_merq.Get(), grp_M, srSource, 1, false);
    strip.show();
    QCoreApplication::processEvents();

    struct Caption {
        const char* name;
        const char* text;
        QWidget* control;
    };

    for (const Caption& c : {Caption{"lblFine", "Fine", &strip.Gain().edit},
                             Caption{"lblCoarse", "Coarse", &strip.CoarseGain()}}) {
        // The labels are found by object name, so renaming one in the strip breaks this lookup.
        const auto* label = strip.findChild<QLabel*>(QLatin1String(c.name));
        ASSERT_TRUE(label) << c.name;
        EXPECT_EQ(label->text(), QLatin1String(c.text));
        EXPECT_TRUE(label->isVisible()) << c.name;
        // The shared parent is also what makes the comparisons below valid, because geometry() is
        // relative to the parent widget.
        EXPECT_EQ(label->parentWidget(), c.control->parentWidget()) << "in the gain group";
        // Over its control, and clear of the slider.
        EXPECT_LE(label->geometry().bottom(), c.control->geometry().top()) << c.name;
        EXPECT_FALSE(label->geometry().intersects(strip.Gain().slider.geometry())) << c.name;
    }
}

// The picture a strip draws at its top-left corner lies behind the strip's name and its edit
// only: no other control and no painted caption runs across it.
class StripPictureTest : public ChannelStripsTest {
  protected:
    void SetUp() override {
        ChannelStripsTest::SetUp();
        // Without the resource file there would be no picture to compare with, so the test stops
        // here.
        ASSERT_TRUE(m_res.IsLoaded());
        m_context.dllRes = &m_res;
    }

    // m_res belongs to this class and is destroyed before the base fixture's context, so the
    // context's pointer to it is cleared first.
    void TearDown() override { m_context.dllRes = nullptr; }

    // The order of these three matters: the logger refers to the log and the resources to the
    // logger, so they are built in this order and destroyed in reverse.
    platform::log::Log m_log;
    platform::log::Logger m_logger{m_log, "test"};
    shell::TDLLRes m_res{shell::TQvxDirectories().ResourceFile(), m_logger};
};

TEST_F(StripPictureTest, ThePictureRunsUnderNothingButTheName) {
    struct Strip {
        std::function<TfrmBaseChannel*(QWidget*)> make;
        eGroup group;
        TStripRole role;
        // Bitmap number expected for this strip kind; the strip isn't asked for it, so the two
        // have to be kept in step by hand.
        int pictureId;
    };

    const Strip strips[] = {
        {[this](QWidget* p) { return new TfrmMicChannel(m_context, m_ui, p); },
         grp_M,
         srSource,
         211},
        {[this](QWidget* p) { return new TfrmOutputChannel(m_context, m_ui, p); },
         grp_O,
         srDestination,
         209},
        {[this](QWidget* p) { return new TfrmLineChannel(m_context, m_ui, p); },
         grp_L,
         srSource,
         212},
        {[this](QWidget* p) { return new TfrmFaderChannel(m_context, m_ui, p); },
         grp_F,
         srBoth,
         208},
        {[this](QWidget* p) { return new TfrmProcessChannel(m_context, m_ui, p); },
         grp_P,
         srBoth,
         214},
        {[this](QWidget* p) { return new TfrmTelcoRxChannel(m_context, m_ui, p); },
         grp_TELCORX,
         srSource,
         201},
        {[this](QWidget* p) { return new TfrmTelcoTxChannel(m_context, m_ui, p); },
         grp_TELCOTX,
         srDestination,
         210},
    };
    // Object names of the widgets that may lie over the picture. The loop below also lets their
    // direct children pass.
    const QSet<QString> behind{
        QStringLiteral("lblName"), QStringLiteral("edtName"), QStringLiteral("ckbIncludeInPreset")};
    for (const Strip& kind : strips) {
        QWidget window;
        TfrmBaseChannel* strip = kind.make(&window);
        short channel = 1;
        if (kind.group == grp_L) {
            // Line inputs needn't start at 1, so the unit is asked for the first one.
            ASSERT_EQ(m_merq->get_FirstChannel(grp_L, &channel), S_OK);
        }
        strip->Rebind(m_merq.Get(), kind.group, kind.role, channel, false);
        window.resize(strip->size());
        window.show();
        QCoreApplication::processEvents();
        const QPixmap picture = m_res.LoadBitmap(kind.pictureId);
        ASSERT_FALSE(picture.isNull()) << kind.pictureId;
        // The picture's size goes through the same form scaling as the strip, so the covered area
        // stays right when larger fonts enlarge the form.
        const QRect drawn(QPoint(0, 0), controls::FormScaling::ForWidget(*strip, picture.size()));
        // The strip writes its name on the tag: a text of the tag's own would show beside the
        // name, and under the name box.
        const QImage face = picture.toImage();
        // Leaves out a border of 4 pixels: a picture 40 wide is checked from x = 4 to 35. QRect's
        // right and bottom are the last pixels inside, hence the <= in the loops.
        const QRect inside = face.rect().adjusted(4, 4, -4, -4);
        int marked = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                // The centre pixel sets the expected colour, so a single differing pixel inside
                // the border is enough to fail.
                marked += face.pixel(x, y) != face.pixel(inside.center()) ? 1 : 0;
            }
        }
        EXPECT_EQ(marked, 0) << kind.pictureId << " carries a text of its own";
        for (const QWidget* child : strip->findChildren<QWidget*>()) {
            if (!child->isVisible() || behind.contains(child->objectName()) ||
                behind.contains(child->parentWidget()->objectName())) {
                continue;
            }
            // A child's position is relative to its direct parent, which may be a group box, so it
            // is mapped to the strip before the comparison.
            const QRect place(child->mapTo(strip, QPoint(0, 0)), child->size());
            EXPECT_FALSE(place.intersects(drawn))
                << kind.pictureId << ": " << child->metaObject()->className() << " "
                << child->objectName().toStdString();
        }
        // This caption is painted and not a widget of its own, so the loop over the children can't
        // meet it.
        if (const auto* mic = dynamic_cast<TfrmMicChannel*>(strip)) {
            EXPECT_FALSE(mic->ReferenceLabelRect().intersects(drawn));
        }
    }
}

TEST_F(ChannelStripsTest, EveryStripKindInOneWindow) {
    QWidget window;
    window.resize(647, 950);
    auto* output = new TfrmOutputChannel(m_context, m_ui, &window);
    auto* mic = new TfrmMicChannel(m_context, m_ui, &window);
    auto* line = new TfrmLineChannel(m_context, m_ui, &window);
    auto* fader = new TfrmFaderChannel(m_context, m_ui, &window);
    auto* processing = new TfrmProcessChannel(m_context, m_ui, &window);
    auto* rx = new TfrmTelcoRxChannel(m_context, m_ui, &window);
    auto* tx = new TfrmTelcoTxChannel(m_context, m_ui, &window);
    output->Rebind(m_merq.Get(), grp_O, srDestination, 3, true);
    mic->Rebind(m_merq.Get(), grp_M, srSource, 1, false);
    short firstLine = 0;
    // Asks for the first line input, since its number depends on the unit.
    ASSERT_EQ(m_merq->get_FirstChannel(grp_L, &firstLine), S_OK);
    line->Rebind(m_merq.Get(), grp_L, srSource, firstLine, false);
    fader->Rebind(m_merq.Get(), grp_F, srBoth, 1, false);
    processing->Rebind(m_merq.Get(), grp_P, srBoth, 1, false);
    rx->Rebind(m_merq.Get(), grp_TELCORX, srSource, 1, false);
    tx->Rebind(m_merq.Get(), grp_TELCOTX, srDestination, 1, false);
    output->Gain().edit.SetValue(-10);
    mic->CoarseGain().SetPosition(3);
    int top = 0;
    // Five strips are stacked in the left column and top adds up their heights; the two telephone
    // strips go into a second column at x = 647, which is why the window becomes twice as wide.
    for (QWidget* strip : std::initializer_list<QWidget*>{output, mic, line, fader, processing}) {
        strip->move(0, top);
        top += strip->height();
    }
    window.resize(647 * 2, top);
    rx->move(647, 0);
    tx->move(647, rx->height());
    window.show();
    // Runs after the window is shown, so the strips have their final places when the scales are
    // examined; an empty list means that no number is hidden.
    EXPECT_EQ(test::HiddenScaleNumbers(window), std::vector<std::string>());
    test::SaveScreenshot(window, "console-channel-strips");
    // The value typed into the edit before the layout must still stand on the slider after showing
    // and drawing.
    EXPECT_EQ(output->Gain().slider.Position(), -10);
}

}  // namespace
}  // namespace views
