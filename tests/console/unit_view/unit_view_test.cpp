// The unit view on units of the service: filters, refreshes, edits from the picture, links,
// the popup, object drops and resizing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMimeData>
#include <QRegularExpression>
#include <filesystem>

#include "console/shell/drag_objects.h"
#include "console/shell/unit_picture/svg_unit_movie.h"
#include "service/idl/matrix_interfaces.h"
#include "service/idl/mixer_interfaces.h"
#include "service/idl/preset_interfaces.h"
#include "tests/console/support/recording_listener.h"
#include "tests/console/unit_view/unit_view_fixture.h"
#include "tests/support/screenshot.h"

namespace views {
namespace {

using test::UnitViewFixture;

// Drives the unit view against units held by the service and checks both ends: what the view
// writes to its picture and what reaches the unit. In the first fixture the player records its
// calls, so a test binds a unit, clears the record, raises a picture event or a listener notice,
// and compares the writes, which read property, group letter, channel, a further number and text,
// split by bars. Edits are read back from the unit's own interfaces, and announcements come
// through a separate recording listener once events are processed. The second fixture swaps in the
// SVG player, to check the drawn state and save screenshots.
class UnitViewTest : public UnitViewFixture {
  protected:
    // Hides the base fixture's overload, hence the qualified call, and fills in the bound unit.
    // Bind must therefore come first, because m_unit is dereferenced here.
    void Route(eGroup srcGroup, short src, eGroup dstGroup, short dst) {
        ServiceSiteFixture::Route(*m_unit, srcGroup, src, dstGroup, dst);
    }

    // No crosspoint routed, where a unit's defaults route some.
    void ClearMatrix() { ASSERT_EQ(MatrixOf(*m_unit)->MatrixClear(), S_OK); }

    // The arguments of the AddLink calls recorded so far. They pile up until the writes are
    // cleared, so a test clears them before the step it wants to look at alone.
    QStringList Links() const { return Written(QStringLiteral("AddLink")); }

    // The ShowRouting calls in the order they came, as show, group and channel. The test that uses
    // it installs the callback itself.
    std::vector<std::tuple<bool, int, int>> m_routing;
};

TEST_F(UnitViewTest, SarnFiltersSpreadOverFourListeners) {
    Bind(54);
    int total = 0;
    for (shell::TkwQVXListener* listener : m_view->Listeners()) {
        ASSERT_TRUE(listener->Listener());
        short count = 0;
        ASSERT_EQ(listener->Listener()->get_NumDataFilters(&count), S_OK);
        // No listener may hold more than 32 data filters, so the Sarn's 53 cannot sit on one and
        // have to be spread. The sum below shows that none is lost on the way.
        EXPECT_LE(count, 32);
        total += count;
    }
    EXPECT_EQ(total, 53);
    short quality = 0;
    ASSERT_EQ(m_view->QVXListener.Listener()->get_NumQualityFilters(&quality), S_OK);
    EXPECT_EQ(quality, 1);
    m_view->ViewDeactivated();
    for (shell::TkwQVXListener* listener : m_view->Listeners()) {
        // Starts at -1 so that a call which leaves the count unwritten cannot pass for the
        // expected zero.
        short count = -1;
        ASSERT_EQ(listener->Listener()->get_NumDataFilters(&count), S_OK);
        EXPECT_EQ(count, 0);
    }
}

TEST_F(UnitViewTest, FullRefreshWritesEachModelsGroups) {
    struct Case {
        int type;
        bool outputs;
        bool mics;
        bool telco;
    };

    // Three models that differ in what they have: type 53 has microphones but no outputs or telco,
    // type 52 outputs and telco but no microphones, and type 54 all three. A refresh must write
    // the groups a model has and leave out the others.
    const Case cases[] = {
        {53, false, true, false}, {54, true, true, true}, {52, true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Bind(c.type, static_cast<short>(c.type - 49));
        // A fatal failure inside a helper returns from that helper alone. Without this check the
        // loop would go on with a view that was not bound.
        ASSERT_FALSE(HasFatalFailure());
        ClearWrites();
        m_view->RefreshAllChannels(c.type);
        const QStringList writes = Writes();
        const auto any = [&](const QString& prefix) {
            return std::any_of(writes.begin(), writes.end(), [&](const QString& w) {
                return w.startsWith(prefix);
            });
        };
        EXPECT_EQ(any("-10|O|"), c.outputs);
        EXPECT_EQ(any("-3|M|"), c.mics);
        EXPECT_EQ(any("-11|T|1|"), c.telco);
        EXPECT_TRUE(any("-6|E|1|"));
        // The order counts here: the -2 entry for microphone 1 closes the full refresh, after the
        // channel groups.
        EXPECT_TRUE(writes.last().startsWith("-2|M|1|1|"));
    }
}

TEST_F(UnitViewTest, DataChangesRefreshWhatTheyName) {
    Bind(54);
    // Sends the view one notice and returns what that notice alone made it write. The record is
    // cleared first, so successive calls do not mix.
    const auto change = [this](int group, int channel, int propId) {
        ClearWrites();
        shell::ListenerNotice notice;
        notice.group = static_cast<eGroup>(group);
        notice.channel = static_cast<short>(channel);
        m_view->DataChanged(notice, static_cast<ePropertyOrd>(propId));
        return Writes();
    };
    // With group 0 the channel decides: channel 3 with no property writes nothing, while channel 0
    // with no property refreshes the whole picture, more than 60 writes.
    EXPECT_TRUE(change(0, 3, 0).isEmpty());
    EXPECT_GT(change(0, 0, 0).size(), 60);
    EXPECT_EQ(change(0, 0, 59), QStringList{"-2|M|1|1|0"});
    // One property can touch more than one mark: a change of 187 also rewrites 193, in that order.
    EXPECT_EQ(change(0, 0, 187), (QStringList{"187|M|1|1|0", "193|M|1|1|0"}));
    // A gain names no presence or clip mark: only the output and its device are written.
    const QStringList output = change(grp_O, 3, 91);
    // Fatal, because the next lines index both entries.
    ASSERT_EQ(output.size(), 2);
    EXPECT_TRUE(output[0].startsWith("-10|O|3|1|"));
    EXPECT_EQ(output[1], "101|O|3|1|0");
    // Quality below 3 clears every presence, clip and gate mark.
    ClearWrites();
    m_view->QualityChanged(QUALITY_CACHE);
    const QStringList cleared = Writes();
    EXPECT_EQ(cleared.size(), 13);
    EXPECT_TRUE(cleared.contains("186|M|1|1|0"));
    EXPECT_TRUE(cleared.contains("197|M|1|1|0"));
    EXPECT_EQ(cleared.last(), "-2|M|1|1|0");
    ClearWrites();
    // Going back to the current quality writes nothing by itself, while dropping to the cached
    // quality wrote 13 entries.
    m_view->QualityChanged(QUALITY_CURRENT);
    EXPECT_TRUE(Writes().isEmpty());
}

TEST_F(UnitViewTest, EditsFromThePictureReachTheUnitAndAreAnnounced) {
    test::RecordingListener recorder(*m_site);
    Bind(51);
    // Traced through: property 91, group O, channel 3, text -6.5, so output 3 must then report a
    // gain of -6.5.
    m_player->Raise("UserCallback", "91|O|3|1|-6.5");
    double gain = 0;
    ASSERT_EQ(Channel<IQVXOutput>(grp_O, 3)->get_Gain(&gain), S_OK);
    EXPECT_DOUBLE_EQ(gain, -6.5);
    // A switch arrives as the text TGL_ON rather than as a number, and has to end up as ON in the
    // unit.
    m_player->Raise("UserCallback", "63|M|2|1|TGL_ON");
    eOnOffToggle mute = OFF;
    ASSERT_EQ(Channel<IQVXMIC>(grp_M, 2)->get_Mute(&mute), S_OK);
    EXPECT_EQ(mute, ON);
    m_player->Raise("UserCallback", "1|P|2|1|Lobby");
    BSTR name;
    ASSERT_EQ(Channel<IQVXProcBlock>(grp_P, 2)->get_Name(&name), S_OK);
    EXPECT_EQ(QString::fromStdU16String(name), "Lobby");
    // Announcements arrive while events are processed, so the test pumps them until the first one
    // is there. The wait asks for at least one and leaves the exact count to the check below.
    ASSERT_TRUE(ProcessEventsUntil([&] {
        const auto changes = recorder.Changes();
        return std::count_if(changes.begin(), changes.end(), [](const auto& c) {
                   return c.propertyOrd == 91 && c.group == grp_O && c.channel == 3;
               }) >= 1;
    }));
    const auto changes = recorder.Changes();
    EXPECT_EQ(std::count_if(changes.begin(),
                            changes.end(),
                            [](const auto& c) {
                                return c.propertyOrd == 91 && c.group == grp_O && c.channel == 3;
                            }),
              1);  // the view's announcement: the write itself tells no listener
}

TEST_F(UnitViewTest, EditsAModelDoesNotTakeWriteNothingButAreAnnounced) {
    struct Case {
        int type;
        short deviceId;
        const char* edit;
        eGroup group;
        short channel;
        ePropertyOrd propId;
    };

    // Each edit names something its model does not take: an AEC switch on type 55, and a gain on
    // output 1 of type 53, which has no outputs.
    const Case cases[] = {
        {55, 6, "87|M|1|1|True", grp_M, 1, PRP_AEC},
        {53, 4, "91|O|1|1|0", grp_O, 1, PRP_GAIN},
    };
    test::RecordingListener recorder(*m_site);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        Bind(c.type, c.deviceId);
        ASSERT_FALSE(HasFatalFailure());
        // The recorder is shared by both cases and keeps earlier changes. The cases differ in
        // property and group, so the first one's announcement cannot satisfy the second.
        const auto announced = [&] {
            const auto changes = recorder.Changes();
            return std::any_of(changes.begin(), changes.end(), [&](const auto& change) {
                return change.propertyOrd == c.propId && change.group == c.group &&
                       change.channel == c.channel;
            });
        };
        ASSERT_FALSE(announced());
        m_player->Raise("UserCallback", c.edit);
        EXPECT_TRUE(ProcessEventsUntil(announced));
        // The edit is dropped quietly: the user gets no message.
        EXPECT_TRUE(m_prompter.Prompts().empty());
    }
    // The Kasdre's microphones take no echo-cancelling edit from the picture.
    com::ComPtr<IQVXMIC> mic;
    ASSERT_EQ(AddUnit(*m_site, static_cast<eObjectType>(55), 6)
                  ->get_QVXMIC(1, mic.ReleaseAndGetAddressOf()),
              S_OK);
    // Starts as ON, the opposite of the expected value, so OFF must come from the unit.
    eOnOffToggle aec = ON;
    ASSERT_EQ(mic->get_AEC(&aec), S_OK);
    EXPECT_EQ(aec, OFF);
}

TEST_F(UnitViewTest, LinksFollowThePointerAndLockOnAClick) {
    Bind(54);
    ClearMatrix();
    Route(grp_M, 1, grp_O, 1);
    Route(grp_M, 1, grp_O, 3);
    Route(grp_M, 2, grp_O, 13);
    m_view->host.ShowRouting = [this](bool show, int group, int channel) {
        m_routing.emplace_back(show, group, channel);
    };
    ClearWrites();
    PointAt("M", 1);
    m_view->PictureMouseMove({10, 10});
    // The origin is written first, marked True, then its targets. Output 13 is missing because it
    // is routed from microphone 2.
    EXPECT_EQ(Links(), (QStringList{"M|1|True", "O|1|", "O|3|"}));
    m_view->PictureMouseUp({10, 10});
    EXPECT_TRUE(m_view->Links().RoutingLocked());
    ASSERT_EQ(m_routing.size(), 1u);
    // The host is told the group by number: 3 for the microphones here, and 2 for the outputs
    // further down.
    EXPECT_EQ(m_routing[0], std::make_tuple(true, 3, 1));
    // Locked: moving changes nothing, leaving keeps the links.
    m_player->writes.clear();
    PointAt("O", 2);
    m_view->PictureMouseMove({20, 20});
    m_view->PictureMouseLeave();
    EXPECT_TRUE(Links().isEmpty());
    EXPECT_TRUE(Written("ClearLinks").isEmpty());
    // A click on output 1 moves the lock; on no channel it unlocks.
    PointAt("O", 1);
    m_view->PictureMouseUp({30, 30});
    EXPECT_EQ(m_routing.back(), std::make_tuple(true, 2, 1));
    PointAt("", 0);
    m_view->PictureMouseUp({40, 40});
    // Unlocking is reported too, with show false and both numbers zero, so the host can take its
    // routing display down.
    EXPECT_EQ(m_routing.back(), std::make_tuple(false, 0, 0));
    EXPECT_FALSE(m_view->Links().RoutingLocked());
    // Over a button a mouse-up changes nothing.
    PointAt("M", 1);
    m_player->Raise("UserRollover", "0|M|1|1|MUTE");
    m_view->PictureMouseUp({10, 10});
    EXPECT_FALSE(m_view->Links().RoutingLocked());
    // Ends what the rollover began, so the steps below start with the pointer off the button.
    m_player->Raise("UserRollout", "0|M|1|1|MUTE");
    // A Sarn's thirteenth output is linked.
    m_player->writes.clear();
    PointAt("M", 2);
    m_view->PictureMouseMove({50, 50});
    EXPECT_EQ(Links(), (QStringList{"M|2|True", "O|13|"}));
    m_view->PictureMouseLeave();
    EXPECT_FALSE(Written("ClearLinks").isEmpty());
}

TEST_F(UnitViewTest, PopupOffersClearForADeviceOutsideMacroModeAndBusLabelsInPresetMode) {
    Bind(54);
    // A non-zero external type is what makes output 2 count as having a device. Output 1 is left
    // without one for comparison.
    ASSERT_EQ(Channel<IQVXOutput>(grp_O, 2)->put_ExtType(6), S_OK);

    struct Case {
        shell::TModeType mode;
        QString letter;
        int channel;
        bool clear;
        bool labels;
    };

    // Clear needs a device under the pointer and a mode other than macro; the bus labels show in
    // preset mode. The last row has no channel under the pointer and so offers neither.
    const Case cases[] = {
        {shell::mtConfig, "O", 2, true, false},
        {shell::mtConfig, "O", 1, false, false},
        {shell::mtMacro, "O", 2, false, false},
        {shell::mtPreset, "O", 2, true, true},
        {shell::mtConfig, "", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << c.letter.toStdString() << c.channel);
        m_view->SetMode(c.mode);
        PointAt(c.letter, c.channel);
        // The actions' visibility is worked out here from the mode and the channel under the
        // pointer, so both must be set beforehand.
        m_view->PreparePopup({5, 5});
        EXPECT_EQ(m_view->ClearAction().isVisible(), c.clear);
        EXPECT_EQ(m_view->EBusLabelsAction().isVisible(), c.labels);
    }
    m_view->SetMode(shell::mtConfig);
    // The last case left the pointer on no channel. The popup is prepared again over output 2 so
    // that Clear has a channel to act on.
    PointAt("O", 2);
    m_view->PreparePopup({5, 5});
    m_view->ClearAction().trigger();
    short type = -1;
    ASSERT_EQ(Channel<IQVXOutput>(grp_O, 2)->get_ExtType(&type), S_OK);
    EXPECT_EQ(type, 0);
}

TEST_F(UnitViewTest, ButtonsOfThePicture) {
    Bind(54);
    std::vector<std::tuple<int, int>> zoomed;
    std::vector<std::tuple<int, int>> boxes;
    m_view->host.ZoomChannel = [&](int group, int channel) { zoomed.emplace_back(group, channel); };
    m_view->host.ShowAVProperties = [&](IQVXUnitObj&, int group, int channel) {
        boxes.emplace_back(group, channel);
    };
    m_player->Raise("UserClick", "0|O|4|1|btnZoom");
    m_player->Raise("UserClick", "0|M|3|1|btnBox");
    // A button name the view does not know must reach neither callback, which the exact lists
    // below confirm.
    m_player->Raise("UserClick", "0|M|3|1|btnOther");
    EXPECT_EQ(zoomed, (std::vector<std::tuple<int, int>>{{grp_O, 4}}));
    EXPECT_EQ(boxes, (std::vector<std::tuple<int, int>>{{grp_M, 3}}));
}

TEST_F(UnitViewTest, ObjectFileDroppedOnAnOutputKeepsItsName) {
    Bind(54);
    const auto output3 = Channel<IQVXOutput>(grp_O, 3);
    const auto output4 = Channel<IQVXOutput>(grp_O, 4);
    ASSERT_EQ(output3->put_Gain(-12.5), S_OK);
    // Named before the drop, so the test can tell the target's own name from whatever the file
    // brings along.
    ASSERT_EQ(output4->put_Name(u"Stage"), S_OK);
    // The objects folder must exist before output 3 is saved into it.
    std::filesystem::create_directories(m_context.directories.ObjectsDir());
    const std::filesystem::path file = m_context.directories.ObjectsDir() / "Lobby.QOC";
    ASSERT_EQ(
        output3->SaveDocument(
            QString::fromStdString(file.string()).toStdU16String(), VARIANT_TRUE, VARIANT_FALSE),
        S_OK);
    const auto mime = shell::ChannelObjectDragData({5, false, "Lobby.QOC", -1});
    DragOver("O", 4);
    EXPECT_TRUE(m_view->CanDrop(mime.get(), {1, 1}));
    m_view->Drop(mime.get(), {1, 1});
    double gain = 0;
    ASSERT_EQ(output4->get_Gain(&gain), S_OK);
    // The gain of -12.5 came from output 3 by way of the file, while the name stays the one output
    // 4 had.
    EXPECT_DOUBLE_EQ(gain, -12.5);
    BSTR name;
    ASSERT_EQ(output4->get_Name(&name), S_OK);
    EXPECT_EQ(QString::fromStdU16String(name), "Stage");
    // Nothing over the picture, or a drag of another kind, is refused.
    DragOver("", 0);
    EXPECT_FALSE(m_view->CanDrop(mime.get(), {1, 1}));
    QMimeData text;
    // The same file name as plain text: the kind of drag data decides, not the words in it.
    text.setText("Lobby.QOC");
    DragOver("O", 4);
    EXPECT_FALSE(m_view->CanDrop(&text, {1, 1}));
}

TEST_F(UnitViewTest, DevicesAreRefusedOnAMerqsNinthAndASarnsThirteenthOutput) {
    const auto amplifier = shell::AVDeviceDragData({shell::TAVDeviceNodeData::Kind::Device, 6, 6});
    const auto typeNode =
        shell::AVDeviceDragData({shell::TAVDeviceNodeData::Kind::DeviceType, 6, 6});

    struct Case {
        int type;
        int channel;
        bool accepted;
    };

    // The limit depends on the model: type 50 takes a device on output 8 but not on 9, while type
    // 54 takes one on 9 and refuses 13.
    for (const Case& c :
         {Case{50, 9, false}, Case{50, 8, true}, Case{54, 13, false}, Case{54, 9, true}}) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.channel);
        Bind(c.type, static_cast<short>(c.type - 49));
        ASSERT_FALSE(HasFatalFailure());
        DragOver("O", c.channel);
        EXPECT_EQ(m_view->CanDrop(amplifier.get(), {1, 1}), c.accepted);
        // This drag differs from the amplifier's in its kind alone, and is refused even on outputs
        // that accept the device.
        EXPECT_FALSE(m_view->CanDrop(typeNode.get(), {1, 1}));
        EXPECT_EQ(Written("DragFind").last(), "0.00|0.00|O");
    }
}

TEST_F(UnitViewTest, PresetMarksFollowThePresetBeingEdited) {
    Bind(54);
    com::ComPtr<IQVXPreset> preset;
    ASSERT_EQ(m_unit->get_QVXPreset(4, preset.ReleaseAndGetAddressOf()), S_OK);
    // Opening the transaction marks preset 4 as the one being edited. The notice below carries no
    // preset number, so the view has to find the 4 for itself.
    ASSERT_EQ(preset->BeginTrans(), S_OK);
    ClearWrites();
    shell::ListenerNotice notice;
    notice.group = grp_S;
    m_view->DataChanged(notice, PRP_QVXPRESET);
    EXPECT_EQ(m_view->PresetIndex(), 4);
    EXPECT_EQ(Written("PresetMode"), QStringList{"True"});
    EXPECT_FALSE(Writes().filter(QRegularExpression("^-12\\|")).isEmpty());
    // "btnSetPreset" on mic 2 includes its row.
    m_player->Raise("UserClick", "0|M|2|1|btnSetPreset");
    short row = -1;
    // Include flags are kept by row, so the channel and group are first turned into a row number.
    ASSERT_EQ(preset->get_GetRowIndex(2, grp_M, &row), S_OK);
    VARIANT_BOOL in = VARIANT_FALSE;
    ASSERT_EQ(preset->get_PresetInclude(row, &in), S_OK);
    EXPECT_NE(in, VARIANT_FALSE);
    // The include flag's own change marks every row again; mic 2's ends included.
    EXPECT_EQ(Written("SetPreset").filter(QRegularExpression("^M\\|2\\|")).last(), "M|2|True");
    // Ends the transaction without keeping the include flag set above.
    preset->RollBack();
}

// The picture keeps the proportion 430 to 400, or 1.075, and the tighter side decides. A width of
// 327 gives a height of 327 / 1.075, about 304; a height of 250 gives a width of 250 * 1.075,
// about 269.
TEST_F(UnitViewTest, ResizingKeepsThePicturesProportion) {
    Bind(51);
    // Sizes within the test's screen, which a shown window keeps to.
    for (const auto& [form, picture] : {std::pair{QSize(430, 400), QSize(430, 400)},
                                        std::pair{QSize(327, 500), QSize(327, 304)},
                                        std::pair{QSize(700, 250), QSize(269, 250)}}) {
        // The size is set while the view is hidden and checked once it is shown; hiding it at the
        // end gives the next size the same start.
        m_view->resize(form);
        QApplication::processEvents();
        m_view->show();
        QApplication::processEvents();
        EXPECT_EQ(m_view->Picture().size(), picture);
        m_view->hide();
    }
}

// The view with the SVG player, as the program shows it: every model's panel, and a Sarn with
// locked links in preset mode.
class UnitViewPictureTest : public test::ServiceSiteFixture {
  protected:
    // The context keeps a plain pointer, so m_resources must stay alive as long as a view may load
    // pictures through the context.
    UnitViewPictureTest() { m_context.dllRes = &m_resources; }

    // The view creates its player through the function passed in, which is how this fixture gets
    // real drawing. The view is returned shown but without a unit; the test calls Activate.
    std::unique_ptr<TfrmUnitView> MakeView() {
        auto view = std::make_unique<TfrmUnitView>(m_context, m_ui, [](QWidget& parent) {
            return std::make_unique<shell::unit_picture::SvgUnitMovie>(parent);
        });
        view->resize(654, 608);
        view->show();
        return view;
    }

    // Members are built in the order they are declared: the logger needs the log, and the
    // resources need the logger. Keep these three in this order.
    platform::log::Log m_log;
    platform::log::Logger m_logger{m_log, "unit view test"};
    shell::TDLLRes m_resources{shell::TQvxDirectories().ResourceFile(), m_logger};
    shell::TUserInterface m_ui;
};

TEST_F(UnitViewPictureTest, EveryModelShowsItsPanel) {
    const auto site = CreateSite();
    ASSERT_TRUE(site);
    for (int type = 50; type <= 55; ++type) {
        SCOPED_TRACE(type);
        const auto unit =
            AddUnit(*site, static_cast<eObjectType>(type), static_cast<short>(type - 49));
        ASSERT_TRUE(unit);
        const auto view = MakeView();
        view->Activate(unit.Get(), nullptr);
        // Lets pending events run before the screenshot is taken.
        QApplication::processEvents();
        EXPECT_EQ(view->Picture().TotalFrames(), 1);
        test::SaveScreenshot(*view, QStringLiteral("unit-view-%1").arg(type));
    }
}

TEST_F(UnitViewPictureTest, SarnWithLockedLinksInPresetMode) {
    const auto site = CreateSite();
    ASSERT_TRUE(site);
    const auto unit = AddUnit(*site, ID_DovranceSarnUnit, 0);
    ASSERT_TRUE(unit);
    // Removes the routes a unit starts with, so that the two made below are the only link targets
    // and the count of 2 further down holds.
    ASSERT_EQ(MatrixOf(*unit)->MatrixClear(), S_OK);
    for (const short output : {1, 3}) {
        Route(*unit, grp_M, 1, grp_O, output);
    }
    const auto view = MakeView();
    view->Activate(unit.Get(), nullptr);
    // Shows the links by a direct call, with no pointer or click involved.
    view->ShowChannelLinks(grp_M, 1);
    // The player belongs to the view, so this pointer is good only while the view lives. The cast
    // gives null if the player is of another type.
    const auto* movie = dynamic_cast<shell::unit_picture::SvgUnitMovie*>(view->Picture().Player());
    ASSERT_TRUE(movie);
    EXPECT_TRUE(movie->State().Connect());
    EXPECT_EQ(movie->State().LinkOrigin(), (shell::unit_picture::ChannelId{'M', 1}));
    EXPECT_EQ(movie->State().LinkTargets().size(), 2u);
    com::ComPtr<IQVXPreset> preset;
    ASSERT_EQ(unit->get_QVXPreset(2, preset.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(preset->BeginTrans(), S_OK);
    shell::ListenerNotice notice;
    notice.group = grp_S;
    // Preset mode is entered on top of the links already shown, so the screenshot holds both.
    view->DataChanged(notice, PRP_QVXPRESET);
    QApplication::processEvents();
    test::SaveScreenshot(*view, QStringLiteral("unit-view-sarn-links-preset"));
    EXPECT_EQ(view->PresetIndex(), 2);
    EXPECT_TRUE(movie->State().PresetMode());
    preset->RollBack();
}

}  // namespace
}  // namespace views
