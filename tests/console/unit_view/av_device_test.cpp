// Devices from the device table dropped on the unit view's channels, the assignment dialog and
// the device properties dialog, on units of the service.

#include <gtest/gtest.h>

#include <QMimeData>
#include <QSqlQuery>

#include "console/shell/system_settings.h"
#include "console/views/av_properties.h"
#include "tests/console/unit_view/unit_view_fixture.h"
#include "tests/support/screenshot.h"

namespace views {
namespace {

// The dp_id keys of the rows SetUp inserts into DEVICE_PROPERTIES. The SQL repeats them as
// literals, so a key changed here has to change there too: a drop looks its row up by this number,
// and an unknown one ends in an error.
constexpr int kMonoMic = 901;
constexpr int kPlainMic = 902;
constexpr int kStereoMic = 903;
constexpr int kCodec = 904;
constexpr int kAmplifier = 905;
constexpr int kLongMaker = 906;

// Puts recorders in place of the two dialogs a drop can open, the microphone distance and the
// channel assignment. Each recorder keeps what it was asked and returns the answer held in a
// field, so a test sets that field, drops a device and then reads the unit's channel back.
class AVDeviceTest : public test::UnitViewFixture {
  protected:
    void SetUp() override {
        QSqlQuery query(WorkingDatabase());
        // The rows differ in what they leave out. Lectern (901) has gain presets for two distances
        // and one filter, Plain (902) has no presets, so nothing is asked for it, and Long (906)
        // has a maker of 20 characters, over the 16 that are accepted.
        const char* rows[] = {
            "INSERT INTO DEVICE_PROPERTIES (dp_id, dp_type, dp_subtype, dp_name, dp_manufacturer,"
            " dp_model, dp_ptt_mode, dp_ptt_threshold, dp_phantom_power, dp_gain_use3,"
            " dp_gain_fine3, dp_gain_course3, dp_gain_use9, dp_gain_fine9, dp_gain_course9,"
            " dp_use_filter1, dp_filter1_type, dp_filter1_frequency, dp_filter1_gain,"
            " dp_filter1_bandwidth, dp_use_filter2) VALUES (901, 1, 2, 'Lectern', 'Tessaryn',"
            " 'LC-3', 1, -30, 1, 1, 4, 35, 1, -2, 49, 1, 6, 1000, 3, 1, 0)",
            "INSERT INTO DEVICE_PROPERTIES (dp_id, dp_type, dp_name, dp_manufacturer, dp_model,"
            " dp_ptt_mode, dp_phantom_power) VALUES (902, 1, 'Plain', 'Tessaryn', 'P-1', 0, 0)",
            "INSERT INTO DEVICE_PROPERTIES (dp_id, dp_type, dp_name, dp_stereo_input,"
            " dp_input_gain) VALUES (903, 1, 'Stereo Pair', 1, -4)",
            "INSERT INTO DEVICE_PROPERTIES (dp_id, dp_type, dp_name, dp_stereo_input,"
            " dp_stereo_output, dp_input_gain, dp_output_gain) VALUES (904, 3, 'Codec', 0, 0,"
            " -6, -2)",
            "INSERT INTO DEVICE_PROPERTIES (dp_id, dp_type, dp_name, dp_channels, dp_output_gain)"
            " VALUES (905, 6, 'Zone Amp', 4, -3)",
            "INSERT INTO DEVICE_PROPERTIES (dp_id, dp_type, dp_name, dp_manufacturer)"
            " VALUES (906, 1, 'Long', 'Twenty Characters Co')",
        };
        // A failed insert stops SetUp here with the statement in the message, rather than showing
        // up later as a device that is not found.
        for (const char* row : rows) {
            ASSERT_TRUE(query.exec(QString::fromLatin1(row))) << row;
        }
        // The answer is read from the field at the time of the call, so a test may still change
        // m_distance after SetUp has run.
        m_view->host.AskMicDistance = [this](const TMicDistanceGains& gains) {
            m_asked.push_back(gains);
            return m_distance;
        };
        m_view->host.AskAssignment = [this](const QString& name,
                                            IQVXUnitObj&,
                                            int outputs,
                                            int inputs,
                                            int channel,
                                            int group) {
            m_assignmentAsked.push_back({name, outputs, inputs, channel, group});
            return m_assignment;
        };
    }

    // Starts from -1 so that a type that was not filled in cannot pass for 0, which the tests read
    // as no device on the channel. EXPECT is used because ASSERT cannot stand in a function that
    // returns a value.
    short ExtType(eGroup group, short channel) const {
        short type = -1;
        EXPECT_EQ(Channel<IQVXIOChannel>(group, channel)->get_ExtType(&type), S_OK);
        return type;
    }

    // The getter comes in as a member pointer, so one helper reads the name, manufacturer, model
    // and serial number, which share a signature.
    QString ExtText(eGroup group, short channel, HRESULT (IQVXIOChannel::*get)(BSTR*)) const {
        BSTR text;
        EXPECT_EQ((Channel<IQVXIOChannel>(group, channel).Get()->*get)(&text), S_OK);
        return QString::fromStdU16String(text);
    }

    struct AssignmentAsked {
        QString name;
        int outputs;
        int inputs;
        int channel;
        int group;
    };

    std::vector<TMicDistanceGains> m_asked;
    // By default OK is pressed with coarse gain 35 and fine gain 4, the same figures as Lectern's
    // first preset.
    MicDistanceChoice m_distance{shell::kIdOk, 35, 4};
    std::vector<AssignmentAsked> m_assignmentAsked;
    // Empty means the dialog was cancelled. A test that wants the drop carried out has to fill it
    // first.
    std::optional<TDropAssignments> m_assignment;
};

// Follows one row from the database to the channel: the distance question gets the presets, the
// chosen one becomes the gains, and the push-to-talk, phantom power, filter and text columns are
// written alongside.
TEST_F(AVDeviceTest, MonoMicrophoneTakesTheChosenDistancesGainsAndItsRow) {
    Bind(54);
    ClearWrites();
    m_view->DropAVDevice(grp_M, 2, kMonoMic, 1);
    ASSERT_EQ(m_asked.size(), 1u);
    // Four distances are offered, and the row fills only two of them: the columns ending in 3
    // arrive at index 1 (35 and 4), those ending in 9 at index 3 (49). Index 0 has no preset and
    // must be marked as not in use.
    EXPECT_FALSE(m_asked[0][0].Use);
    EXPECT_TRUE(m_asked[0][1].Use);
    EXPECT_EQ(m_asked[0][1].CoarseGain, 35);
    EXPECT_EQ(m_asked[0][1].FineGain, 4);
    EXPECT_EQ(m_asked[0][3].CoarseGain, 49);
    EXPECT_TRUE(m_assignmentAsked.empty());
    const auto mic = Channel<IQVXMIC>(grp_M, 2);
    eCoarseGain coarse{};
    double gain = 0;
    eOnOffToggle ptt = OFF;
    double threshold = 0;
    eOnOffToggle phantom = OFF;
    ASSERT_EQ(mic->get_CoarseGain(&coarse), S_OK);
    ASSERT_EQ(mic->get_Gain(&gain), S_OK);
    ASSERT_EQ(mic->get_PushToTalk(&ptt), S_OK);
    ASSERT_EQ(mic->get_PushToTalkThreshold(&threshold), S_OK);
    ASSERT_EQ(mic->get_PhantomPower(&phantom), S_OK);
    EXPECT_EQ(coarse, COARSEGAIN_35);
    EXPECT_DOUBLE_EQ(gain, 4);
    EXPECT_EQ(ptt, ON);
    EXPECT_DOUBLE_EQ(threshold, -30);
    EXPECT_EQ(phantom, ON);
    // The row switches its first filter on and its second off (dp_use_filter2 is 0), so filter 1
    // takes type and frequency from the row while filter 2 has to end up as FT_NONE.
    com::ComPtr<IQVXFilter> first;
    com::ComPtr<IQVXFilter> second;
    ASSERT_EQ(mic->get_GetFilter(1, first.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(mic->get_GetFilter(2, second.ReleaseAndGetAddressOf()), S_OK);
    eFilterType type{};
    double frequency = 0;
    eOnOffToggle in = OFF;
    ASSERT_EQ(first->get_Type(&type), S_OK);
    ASSERT_EQ(first->get_Frequency(&frequency), S_OK);
    ASSERT_EQ(first->get_Filtsel(&in), S_OK);
    EXPECT_EQ(type, FT_PARAMETRICEQ);
    EXPECT_DOUBLE_EQ(frequency, 1000);
    EXPECT_EQ(in, ON);
    ASSERT_EQ(second->get_Type(&type), S_OK);
    EXPECT_EQ(type, FT_NONE);
    EXPECT_EQ(ExtType(grp_M, 2), 1);
    EXPECT_EQ(ExtText(grp_M, 2, &IQVXIOChannel::get_ExtName), "Lectern");
    EXPECT_EQ(ExtText(grp_M, 2, &IQVXIOChannel::get_ExtManufacturer), "Tessaryn");
    EXPECT_EQ(ExtText(grp_M, 2, &IQVXIOChannel::get_ExtModel), "LC-3");
    EXPECT_TRUE(Writes().contains("101|M|2|1|1"));
}

TEST_F(AVDeviceTest, CancelledDistanceWritesNothingAndNoPresetsAsksNothing) {
    Bind(54);
    m_distance = {shell::kIdCancel, 0, 0};
    // A gain that neither row contains. If it is still -7 after both drops, neither the cancelled
    // question nor the device without presets has touched it.
    ASSERT_EQ(Channel<IQVXMIC>(grp_M, 2)->put_Gain(-7), S_OK);
    ClearWrites();
    m_view->DropAVDevice(grp_M, 2, kMonoMic, 1);
    EXPECT_EQ(ExtType(grp_M, 2), 0);
    EXPECT_FALSE(Writes().contains("101|M|2|1|1"));
    m_view->DropAVDevice(grp_M, 2, kPlainMic, 1);
    // Still the one question from the first drop: Plain went straight to the channel without a
    // second.
    EXPECT_EQ(m_asked.size(), 1u);
    double gain = 0;
    ASSERT_EQ(Channel<IQVXMIC>(grp_M, 2)->get_Gain(&gain), S_OK);
    EXPECT_DOUBLE_EQ(gain, -7);
    EXPECT_EQ(ExtType(grp_M, 2), 1);
    EXPECT_EQ(ExtText(grp_M, 2, &IQVXIOChannel::get_ExtName), "Plain");
}

TEST_F(AVDeviceTest, StereoMicrophoneGetsDeviceGainsOnBothSlots) {
    Bind(54);
    // A stereo microphone fills two input slots, 0 and 1, and each names the channel it goes to.
    m_assignment = TDropAssignments{};
    (*m_assignment)[0] = {grp_M, 1};
    (*m_assignment)[1] = {grp_M, 2};
    // Switched on beforehand so that the last check can tell a setting left alone from one written
    // by the drop.
    ASSERT_EQ(Channel<IQVXMIC>(grp_M, 1)->put_PushToTalk(ON), S_OK);
    m_view->DropAVDevice(grp_M, 1, kStereoMic, 1);
    ASSERT_EQ(m_assignmentAsked.size(), 1u);
    EXPECT_EQ(m_assignmentAsked[0].inputs, 2);
    EXPECT_EQ(m_assignmentAsked[0].outputs, 0);
    EXPECT_TRUE(m_asked.empty());
    for (const short channel : {1, 2}) {
        SCOPED_TRACE(channel);
        const auto mic = Channel<IQVXMIC>(grp_M, channel);
        eAutoManual gating{};
        eOnOffToggle override = OFF;
        double gain = 0;
        ASSERT_EQ(mic->get_GatingMode(&gating), S_OK);
        ASSERT_EQ(mic->get_GateOverride(&override), S_OK);
        ASSERT_EQ(mic->get_Gain(&gain), S_OK);
        // Both channels must be held open, with gating on and the override set, and both take the
        // row's single dp_input_gain of -4.
        EXPECT_EQ(gating, AM_ON);
        EXPECT_EQ(override, ON);
        EXPECT_DOUBLE_EQ(gain, -4);
        EXPECT_EQ(ExtType(grp_M, channel), 1);
    }
    eOnOffToggle ptt = OFF;
    ASSERT_EQ(Channel<IQVXMIC>(grp_M, 1)->get_PushToTalk(&ptt), S_OK);
    EXPECT_EQ(ptt, ON);  // no microphone settings on this path
}

// Even with one input and one output the codec goes through the assignment dialog, whereas a mono
// microphone does not. The first drop runs with m_assignment empty, that is cancelled, and the
// second with an answer.
TEST_F(AVDeviceTest, CodecAlwaysAsksAndACancelledDialogWritesNothing) {
    Bind(54);
    m_view->DropAVDevice(grp_O, 3, kCodec, 3);
    ASSERT_EQ(m_assignmentAsked.size(), 1u);
    EXPECT_EQ(m_assignmentAsked[0].name, "Codec");
    EXPECT_EQ(m_assignmentAsked[0].inputs, 1);
    EXPECT_EQ(m_assignmentAsked[0].outputs, 1);
    EXPECT_EQ(m_assignmentAsked[0].channel, 3);
    EXPECT_EQ(m_assignmentAsked[0].group, grp_O);
    EXPECT_EQ(ExtType(grp_O, 3), 0);
    // Slot 0 is the codec's input and stays unassigned; slot 1 is its output. Output 3 therefore
    // takes dp_output_gain, -2, and not the input's -6.
    m_assignment = TDropAssignments{};
    (*m_assignment)[1] = {grp_O, 3};
    m_view->DropAVDevice(grp_O, 3, kCodec, 3);
    EXPECT_EQ(ExtType(grp_O, 3), 3);
    double gain = 0;
    ASSERT_EQ(Channel<IQVXOutput>(grp_O, 3)->get_Gain(&gain), S_OK);
    EXPECT_DOUBLE_EQ(gain, -2);
}

// A drop either happens completely or not at all. The texts have to be checked before the first
// write, or a device refused for its maker's name would leave its type and subtype on the channel.
TEST_F(AVDeviceTest, UnknownRowsAndLongTextsAreRefusedWholly) {
    Bind(54);
    try {
        m_view->DropAVDevice(grp_M, 1, 4242, 1);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Error: Drag and drop item not found in database!");
    }
    try {
        m_view->DropAVDevice(grp_M, 1, kLongMaker, 1);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Too many characters.");
    }
    EXPECT_EQ(ExtType(grp_M, 1), 0);
    short subType = -1;
    ASSERT_EQ(Channel<IQVXIOChannel>(grp_M, 1)->get_ExtSubType(&subType), S_OK);
    EXPECT_EQ(subType, 0);
    EXPECT_TRUE(m_asked.empty());
    // Dropped on the picture, the refusal is shown.
    const auto mime =
        shell::AVDeviceDragData({shell::TAVDeviceNodeData::Kind::Device, kLongMaker, 1});
    // The recording player reports the channel under the drag, so the point passed to Drop need
    // not match any drawing. The prompt is raised during Drop, which is why its answer is queued
    // first.
    DragOver("M", 1);
    m_prompter.QueueAnswer(shell::kIdOk);
    m_view->Drop(mime.get(), {1, 1});
    ASSERT_EQ(m_prompter.Prompts().size(), 1u);
    EXPECT_EQ(m_prompter.Prompts()[0].text, "Too many characters.");
}

TEST_F(AVDeviceTest, AmplifierOnAMerqOffersOutputsOneToEight) {
    Bind(50);
    TfrmDropAssignment dialog(m_prompter, m_ui);
    dialog.Setup("Zone Amp", *m_unit, 4, 0, 3, grp_O);
    EXPECT_EQ(dialog.DeviceLabel().text(), "AV Device: Zone Amp");
    ASSERT_EQ(dialog.Lists().size(), 4u);
    for (QComboBox* list : dialog.Lists()) {
        // One entry for no channel and eight outputs. With the empty entry at 0, an entry's index
        // equals its output number, which the index checks below rely on.
        ASSERT_EQ(list->count(), 9);
        EXPECT_EQ(list->itemText(0), "<Not Assigned>");
        EXPECT_TRUE(list->itemText(8).startsWith("Output 8: "));
        EXPECT_EQ(list->width(), 145);
    }
    // The first list starts on the channel of the drop, output 3, and the others start unassigned.
    EXPECT_EQ(dialog.Lists()[0]->currentIndex(), 3);
    EXPECT_EQ(dialog.Lists()[1]->currentIndex(), 0);
    // The lists stand in two columns, 40 pixels from row to row. The second column starts at 16 +
    // 145 + 16 = 177, and the dialog is 177 + 145 + 16 = 338 wide.
    EXPECT_EQ(dialog.Lists()[1]->pos(), QPoint(177, 40));
    EXPECT_EQ(dialog.Lists()[2]->pos(), QPoint(16, 80));
    EXPECT_EQ(dialog.width(), 338);
    test::SaveScreenshot(dialog, "av-channel-assignment");
    // Two lists on output 3 are refused and the dialog stays; two left empty are accepted.
    dialog.Lists()[1]->setCurrentIndex(3);
    m_prompter.QueueAnswer(shell::kIdOk);
    dialog.OkButton().click();
    ASSERT_EQ(m_prompter.Prompts().size(), 1u);
    EXPECT_EQ(m_prompter.Prompts()[0].text, "Duplicate channels selected");
    EXPECT_EQ(dialog.result(), 0);
    dialog.Lists()[1]->setCurrentIndex(5);
    dialog.OkButton().click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetAssignment(0), (TDropChannel{grp_O, 3}));
    EXPECT_EQ(dialog.GetAssignment(1), (TDropChannel{grp_O, 5}));
    EXPECT_EQ(dialog.GetAssignment(2), TDropChannel{});
    // An index beyond the four lists gives an unassigned channel instead of an error.
    EXPECT_EQ(dialog.GetAssignment(9), TDropChannel{});
}

TEST_F(AVDeviceTest, AssignmentDialogInputsAndLimits) {
    Bind(54);
    TfrmDropAssignment dialog(m_prompter, m_ui);
    dialog.Setup("Pair", *m_unit, 0, 2, 2, grp_M);
    ASSERT_EQ(dialog.Lists().size(), 2u);
    short mics = 0;
    short lines = 0;
    ASSERT_EQ(m_unit->get_ChannelCount(grp_M, &mics), S_OK);
    ASSERT_EQ(m_unit->get_ChannelCount(grp_L, &lines), S_OK);
    // Input lists run over microphones and line inputs together, plus the empty entry, so the
    // count is taken from the unit and not fixed.
    EXPECT_EQ(dialog.Lists()[0]->count(), 1 + mics + lines);
    EXPECT_EQ(dialog.Lists()[0]->currentText().left(9), "Input 2: ");
    dialog.OkButton().click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetAssignment(0), (TDropChannel{grp_M, 2}));
    TfrmDropAssignment tooMany(m_prompter, m_ui);
    // Nine outputs or three inputs are more than the dialog can assign, and Setup throws instead
    // of dropping the excess.
    EXPECT_THROW(tooMany.Setup("Big", *m_unit, 9, 0, 1, grp_O), std::runtime_error);
    EXPECT_THROW(tooMany.Setup("Big", *m_unit, 0, 3, 1, grp_M), std::runtime_error);
}

TEST_F(AVDeviceTest, PropertiesDialogShowsTheDeviceAndWritesOnlyOnOk) {
    Bind(54);
    m_view->DropAVDevice(grp_M, 3, kPlainMic, 1);
    {
        // The inner block destroys the cancelled dialog before the next is set up, so the empty
        // serial number read in between comes from the unit.
        TfrmAVProperties dialog(m_prompter, m_ui);
        dialog.Setup(*m_unit, grp_M, 3);
        EXPECT_EQ(dialog.NameLabel().text(), "Plain");
        EXPECT_EQ(dialog.ManufacturerLabel().text(), "Tessaryn");
        EXPECT_EQ(dialog.ModelLabel().text(), "P-1");
        EXPECT_EQ(dialog.TypeLabel().text(), "Microphone");
        EXPECT_EQ(dialog.SerialNumber().maxLength(), 19);
        EXPECT_EQ(dialog.size(), QSize(433, 198));
        dialog.SerialNumber().setText("SN-1");
        dialog.CancelButton().click();
    }
    EXPECT_EQ(ExtText(grp_M, 3, &IQVXIOChannel::get_ExtSerialNo), "");
    TfrmAVProperties dialog(m_prompter, m_ui);
    dialog.Setup(*m_unit, grp_M, 3);
    dialog.SerialNumber().setText("SN-2");
    test::SaveScreenshot(dialog, "av-device-properties");
    dialog.OkButton().click();
    EXPECT_EQ(ExtText(grp_M, 3, &IQVXIOChannel::get_ExtSerialNo), "SN-2");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace views
