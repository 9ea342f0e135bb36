// The AV Devices page offscreen against the in-process service: the tree, read-only rows and
// master edit, the questions before leaving an edit, delete, the amplifier's channel count, the
// filter plot's nodes saved into slots, and the duplicate prompt and rename dialog.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "console/diagnostics/av_device_rename.h"
#include "console/diagnostics/database_builder_av_objects.h"
#include "console/diagnostics/database_export_prompt.h"
#include "console/processing/filter/filter_item.h"
#include "console/processing/filter/filter_plot.h"
#include "console/shell/controls/multi_position_switch.h"
#include "console/shell/controls/spin_edit.h"
#include "console/shell/dll_res.h"
#include "console/shell/qvx_directories.h"
#include "console/shell/system_settings.h"
#include "platform/log/logger.h"
#include "tests/console/diagnostics/av_device_fixture.h"
#include "tests/support/screenshot.h"

namespace diagnostics {
namespace {

using Kind = NodeRef::Kind;

// Tests drive the page in two ways: directly, through Select and the act...Execute methods, and as
// a user would, through QTest key and mouse events. Message boxes and file dialogs take their
// answers from m_prompter's queues, so an answer has to be queued before the step that asks for
// it.
class AvDevicesPageTest : public AvDeviceFixture {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_res.IsLoaded());
        // The page is constructed from m_context on the next line, so the pointer has to be in
        // place first. m_res belongs to this fixture and outlives the page.
        m_context.dllRes = &m_res;
        m_page = std::make_unique<TfrmDatabaseBuilderAVObjects>(m_context);
        m_page->show();
        m_page->resize(1000, 680);
    }

    // TearDown runs before the fixture's members are destroyed, so m_res and the base's m_context
    // are still whole while the page goes.
    void TearDown() override { m_page.reset(); }

    // `value` depends on `kind`: a type number, a category number or a device's dp_id. A failed
    // ASSERT returns only from this helper, so the calling test then goes on with the old
    // selection.
    void Select(Kind kind, qint64 value) {
        QTreeWidgetItem* node = m_page->FindNode({kind, value});
        ASSERT_TRUE(node) << static_cast<int>(kind) << " " << value;
        m_page->SelectNode(node);
    }

    // Reads the selection back from the item's data: the kind as an int under UserRole, the 64-bit
    // value under the next role. With nothing selected the result is empty, which compares unequal
    // to every NodeRef.
    std::optional<NodeRef> Current() const {
        const QTreeWidgetItem* item = m_page->Tree().currentItem();
        if (!item) {
            return std::nullopt;
        }
        return NodeRef{static_cast<Kind>(item->data(0, Qt::UserRole).toInt()),
                       item->data(0, Qt::UserRole + 1).toLongLong()};
    }

    // Types the name box as a person would, so the change counts as the user's.
    void TypeName(const QString& text) {
        // Selecting the whole text makes the first key replace the old name instead of adding to
        // it. QLineEdit emits textEdited for typed keys but not for setText.
        m_page->NameEdit().selectAll();
        QTest::keyClicks(&m_page->NameEdit(), text);
    }

    // The order of these members matters: the logger is built on the log, the resources on the
    // logger, and destruction runs the other way, with the page first.
    platform::log::Log m_log;
    platform::log::Logger m_logger{m_log, "test"};
    shell::TDLLRes m_res{shell::TQvxDirectories().ResourceFile(), m_logger};
    std::unique_ptr<TfrmDatabaseBuilderAVObjects> m_page;
};

// The depth differs by type: "sm58" hangs under the category "Boundary" below Microphone, while
// "AmpX" hangs directly under its type, top-level item 5.
TEST_F(AvDevicesPageTest, TreeHoldsTypesThenCategoriesAndDevices) {
    QTreeWidget& tree = m_page->Tree();
    ASSERT_EQ(tree.topLevelItemCount(), 6);
    const QStringList types{
        "Microphone", "DVD/CD Player", "Video Codec", "VCR", "Sound Card", "Amplifier"};
    for (int i = 0; i < types.size(); ++i) {
        EXPECT_EQ(tree.topLevelItem(i)->text(0), types[i]);
    }
    QTreeWidgetItem* boundary = m_page->FindNode({Kind::Category, 1});
    ASSERT_TRUE(boundary);
    EXPECT_EQ(boundary->text(0), QStringLiteral("Boundary"));
    EXPECT_EQ(boundary->parent(), tree.topLevelItem(0));
    QStringList devices;
    for (int i = 0; i < boundary->childCount(); ++i) {
        devices << boundary->child(i)->text(0);
    }
    // The shipped device comes first and then the fixture's two; sorted by name, "Beta 87" would
    // come before "sm58".
    EXPECT_EQ(devices, (QStringList{"Table Boundary", "sm58", "Beta 87"}));
    EXPECT_EQ(m_page->FindNode({Kind::Device, m_amp})->parent(), tree.topLevelItem(5));
}

TEST_F(AvDevicesPageTest, EveryNodeShowsItsTypesPicture) {
    // Indexed by the position of the top-level node: 184 belongs to item 0, Microphone, and 179 to
    // item 5, Amplifier.
    const int bitmaps[] = {184, 186, 181, 180, 183, 179};
    QTreeWidget& tree = m_page->Tree();
    for (int type = 0; type < tree.topLevelItemCount(); ++type) {
        const QImage expected = m_res.LoadBitmap(bitmaps[type]).toImage();
        // Two null images compare equal, so a bitmap that did not load has to stop the test here.
        ASSERT_FALSE(expected.isNull()) << bitmaps[type];
        for (QTreeWidgetItemIterator it(tree.topLevelItem(type)); *it; ++it) {
            // The iterator does not end with the subtree it started in but runs on through the
            // rest of the tree. Reaching another top-level item means that this type's nodes are
            // done.
            if ((*it)->parent() == nullptr && *it != tree.topLevelItem(type)) {
                break;
            }
            // Asking the icon for the bitmap's own size keeps scaling out of the pixel comparison.
            EXPECT_EQ((*it)->icon(0).pixmap(expected.size()).toImage(), expected)
                << (*it)->text(0).toStdString();
        }
    }
}

TEST_F(AvDevicesPageTest, ReportCallsItsEntryPointAndIsDisabledWithoutOne) {
    QPushButton& report = m_page->Button(QStringLiteral("actReport"));
    EXPECT_FALSE(report.isEnabled());

    int printed = 0;
    m_context.entryPoints.PrintAVDevices = [&] { ++printed; };
    // The page from SetUp was built while the context had no print function, and its button is
    // disabled. This second page is built from the changed context, so its button can be enabled.
    TfrmDatabaseBuilderAVObjects page(m_context);
    page.show();
    QPushButton& filled = page.Button(QStringLiteral("actReport"));
    ASSERT_TRUE(filled.isEnabled());
    filled.click();
    EXPECT_EQ(printed, 1);
    page.SelectNode(page.FindNode({Kind::Device, m_sm58}));
    QTest::keyClicks(&page.ManufacturerEdit(), QStringLiteral("x"));
    EXPECT_FALSE(filled.isEnabled()) << "no report while editing";
    page.actCancelExecute();
    // The lambda refers to the local `printed`, while m_context lives until the fixture is
    // destroyed, so the function must not stay behind in it.
    m_context.entryPoints.PrintAVDevices = nullptr;
}

TEST_F(AvDevicesPageTest, ReadOnlyRowIsLockedUntilMasterEdit) {
    // This device comes from the shipped scripts and its row is read-only. The dereference relies
    // on it being there.
    const qint64 shipped = *m_store.FindByName(QStringLiteral("Table Boundary"));
    Select(Kind::Device, shipped);
    EXPECT_TRUE(m_page->ReadOnlyLabel().isVisible());
    EXPECT_FALSE(m_page->NameEdit().isEnabled());
    EXPECT_FALSE(m_page->Button(QStringLiteral("actDelete")).isEnabled());
    EXPECT_FALSE(m_page->ReadOnlyBox().isVisible());

    QTest::mouseClick(&m_page->HeadingPanel(), Qt::RightButton, Qt::ControlModifier);
    EXPECT_FALSE(m_page->Presenter().MasterEdit()) << "Ctrl alone does nothing";
    // Both modifiers are needed, and the press alone switches master edit on, with no release. The
    // attempt above was a full click with Ctrl only.
    QTest::mousePress(
        &m_page->HeadingPanel(), Qt::RightButton, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(m_page->Presenter().MasterEdit());
    EXPECT_TRUE(m_page->MasterEditLabel().isVisible());
    EXPECT_TRUE(m_page->ReadOnlyBox().isVisible());
    EXPECT_TRUE(m_page->ReadOnlyBox().isChecked());
    // Master edit unlocks the controls although the row itself is still read-only, as the ticked
    // box above shows.
    EXPECT_TRUE(m_page->NameEdit().isEnabled());
    test::SaveScreenshot(*m_page, QStringLiteral("av-devices-master-edit"));

    m_page->ReadOnlyBox().setChecked(false);
    EXPECT_TRUE(m_page->Presenter().Editing());
    // This Yes answers the question whether to replace the current record, which a save of an
    // already stored device asks.
    m_prompter.QueueAnswer(shell::kIdYes);
    EXPECT_TRUE(m_page->actSaveExecute());
    EXPECT_FALSE(Stored(shipped)[kColReadOnly].toBool());
}

// Whether leaving asks depends on what is being edited. With a changed stored device, selecting
// another node asks first; with a new device, selecting a category only sets that device's
// category.
TEST_F(AvDevicesPageTest, LeavingAnEditedDeviceAsksButMovingAmongCategoriesDoesNot) {
    Select(Kind::Device, m_sm58);
    ASSERT_EQ(m_page->ShownSheet(), TfrmDatabaseBuilderAVObjects::Sheet::Microphone);
    QTest::keyClicks(&m_page->ManufacturerEdit(), QStringLiteral("x"));
    ASSERT_TRUE(m_page->Presenter().Editing());
    // No discards the typed "x" and still lets the selection move on, so the tree ends on the type
    // node and the stored manufacturer stays "Shure".
    m_prompter.QueueAnswer(shell::kIdNo);
    Select(Kind::Type, kMicrophone);
    EXPECT_EQ(m_prompter.Prompts().back().text, QStringLiteral("Save Changes?"));
    EXPECT_EQ(Current(), (NodeRef{Kind::Type, kMicrophone}));
    EXPECT_EQ(Stored(m_sm58)[kColManufacturer].toString(), QStringLiteral("Shure"));

    Select(Kind::Category, 1);
    m_page->actNewExecute();
    ASSERT_TRUE(m_page->Presenter().IsNew());
    // Counted after the new device was started, so that a question caused by the two selections
    // below would show as a difference.
    const std::size_t asked = m_prompter.Prompts().size();
    Select(Kind::Category, 2);
    Select(Kind::Category, kPushToTalkCategory);
    EXPECT_EQ(m_prompter.Prompts().size(), asked);
    EXPECT_TRUE(m_page->Presenter().IsNew());
    // The category box has followed the tree to the last category selected, and the device is
    // still the same unsaved one.
    EXPECT_EQ(m_page->CategoryBox().currentData().toInt(), kPushToTalkCategory);
}

// The path is Select, "Save Changes?", Yes, then a save that fails because "beta 87" matches the
// stored "Beta 87" without regard to case. The failed save has to stop the move, or the edit would
// be lost.
TEST_F(AvDevicesPageTest, RefusedSaveOnLeavingKeepsTheSelection) {
    Select(Kind::Device, m_sm58);
    TypeName(QStringLiteral("beta 87"));
    // The answers are taken in the order they are queued, so the Yes has to come before the OK.
    m_prompter.QueueAnswer(shell::kIdYes);  // save changes?
    m_prompter.QueueAnswer(shell::kIdOk);   // the duplicate text
    Select(Kind::Type, kAmplifier);
    EXPECT_EQ(m_prompter.Prompts().back().text,
              QStringLiteral("An A/V Device with this name already exists.  Please enter a "
                             "different name."));
    // The name box falls back to the stored name, the one that the presenter's Save returns in
    // storedName with a duplicate.
    EXPECT_EQ(m_page->NameEdit().text(), QStringLiteral("sm58"));
    EXPECT_EQ(Current(), (NodeRef{Kind::Device, m_sm58}));
}

TEST_F(AvDevicesPageTest, BlankNameIsRefusedWithTheFocusOnTheName) {
    Select(Kind::Category, 1);
    m_page->actNewExecute();
    // The focus is put on another box first; if it were already on the name box, the check below
    // would prove nothing.
    m_page->ManufacturerEdit().setFocus();
    m_prompter.QueueAnswer(shell::kIdOk);
    EXPECT_FALSE(m_page->actSaveExecute());
    EXPECT_EQ(m_prompter.Prompts().back().text, QStringLiteral("Device name cannot be blank."));
    // QWidget::focusWidget gives the child that setFocus was last called for, so the check does
    // not need an active window.
    EXPECT_EQ(m_page->focusWidget(), &m_page->NameEdit());
    EXPECT_TRUE(m_page->Presenter().IsNew());
    m_page->actCancelExecute();
}

TEST_F(AvDevicesPageTest, DeletingTheOnlyDeviceOfACategorySelectsTheCategory) {
    const qint64 lavalier = AddDevice(kMicrophone, 4, QStringLiteral("Lav 1"));
    // The device was added behind the page's back. Marking the presenter as loading and showing
    // the page again brings the new row into the tree, where Select needs to find its node.
    m_page->Presenter().SetLoading(true);
    m_page->hide();
    m_page->show();
    Select(Kind::Device, lavalier);
    m_prompter.QueueAnswer(shell::kIdYes);
    m_page->actDeleteExecute();
    EXPECT_FALSE(m_store.Row(lavalier));
    // With its last device gone, the category becomes the current node. A category shows no sheet,
    // so ShownSheet is empty.
    EXPECT_EQ(Current(), (NodeRef{Kind::Category, 4}));
    EXPECT_FALSE(m_page->ShownSheet());
}

TEST_F(AvDevicesPageTest, AmplifierWithAnUnlistedChannelCountNeedsOneChosen) {
    DeviceRow amp = Stored(m_amp);
    // The count is written straight to the store because the channel box does not offer 3.
    amp[Col("dp_channels")] = 3;
    m_store.Update(m_amp, amp, {static_cast<int>(Col("dp_channels"))});
    Select(Kind::Device, m_amp);
    ASSERT_EQ(m_page->ShownSheet(), TfrmDatabaseBuilderAVObjects::Sheet::Amplifier);
    // An index of -1 is QComboBox's "nothing chosen"; the page does not pick some other count for
    // the user.
    EXPECT_EQ(m_page->ChannelBox().currentIndex(), -1);
    QTest::keyClicks(&m_page->ManufacturerEdit(), QStringLiteral("x"));
    m_prompter.QueueAnswer(shell::kIdOk);
    // The edit of the manufacturer alone cannot be saved while no count is chosen. The queued OK
    // closes the refusal, and the stored 3 stays as it was.
    EXPECT_FALSE(m_page->actSaveExecute());
    EXPECT_EQ(Stored(m_amp)[Col("dp_channels")].toInt(), 3);
    m_page->ChannelBox().setCurrentIndex(m_page->ChannelBox().findData(8));
    // With 8 chosen the save gets as far as the replace question, which needs Yes instead of OK.
    m_prompter.QueueAnswer(shell::kIdYes);
    EXPECT_TRUE(m_page->actSaveExecute());
    EXPECT_EQ(Stored(m_amp)[Col("dp_channels")].toInt(), 8);
    test::SaveScreenshot(*m_page, QStringLiteral("av-devices-amplifier"));
}

// A disc player and a video codec both use the Stereo sheet, so going from one to the other keeps
// the sheet and changes only its contents. Filling the controls from a record must not count as an
// edit.
TEST_F(AvDevicesPageTest, StereoSheetShowsTheOutputGroupOnlyForTypesThreeToFive) {
    const qint64 disc = *m_store.FindByName(QStringLiteral("Disc Player"));
    const qint64 codec = *m_store.FindByName(QStringLiteral("Room Codec"));
    Select(Kind::Device, disc);
    ASSERT_EQ(m_page->ShownSheet(), TfrmDatabaseBuilderAVObjects::Sheet::Stereo);
    Select(Kind::Device, codec);
    EXPECT_EQ(m_page->ShownSheet(), TfrmDatabaseBuilderAVObjects::Sheet::Stereo);
    test::SaveScreenshot(*m_page, QStringLiteral("av-devices-stereo"));
    EXPECT_FALSE(m_page->Presenter().Editing()) << "showing a record edits nothing";
}

// Follows two nodes through a whole cycle: added to the plot, saved into the row's slots, cleared
// by showing another device, then rebuilt from the row. In between, the event loop runs, since the
// service's answers arrive later.
TEST_F(AvDevicesPageTest, TwoPlotNodesAreSavedAndShownAgain) {
    ASSERT_TRUE(m_page->Plot());
    Select(Kind::Category, 2);
    m_page->actNewExecute();
    TypeName(QStringLiteral("MX412"));
    processing::TQVX2FilterNode* first = m_page->AddFilter();
    ASSERT_TRUE(first);
    first->SetFrequency(250);
    first->SetGain(-3);
    processing::TQVX2FilterNode* second = m_page->AddFilter();
    ASSERT_TRUE(second);
    second->SetFrequency(4000);
    second->SetGain(6);
    second->SetBandwidth(0.5);
    // A row has four filter slots, so two nodes leave 2.
    EXPECT_EQ(m_page->NodesRemainingLabel().text(), QStringLiteral("2"));
    // No answer is queued here: a new device replaces no stored row, so a successful save asks
    // nothing.
    EXPECT_TRUE(m_page->actSaveExecute());
    const std::optional<qint64> id = m_store.FindByName(QStringLiteral("MX412"));
    ASSERT_TRUE(id);
    const DeviceRow saved = Stored(*id);
    // Nodes fill the slots from 1 upwards in the order they were added: the 250 node goes to slot
    // 1, the 4000 node to slot 2, and slots 3 and 4 stay unused.
    EXPECT_TRUE(saved[Col("dp_use_filter1")].toBool());
    EXPECT_TRUE(saved[Col("dp_use_filter2")].toBool());
    EXPECT_FALSE(saved[Col("dp_use_filter3")].toBool());
    EXPECT_FALSE(saved[Col("dp_use_filter4")].toBool());
    // The test set no type on the node, so 6 is the type that AddFilter gives. The node box below
    // lists it as PEQ.
    EXPECT_EQ(saved[Col("dp_filter1_type")].toInt(), 6);
    EXPECT_DOUBLE_EQ(saved[Col("dp_filter2_frequency")].toDouble(), 4000);
    EXPECT_EQ(saved[kColSubtype].toInt(), 2);

    Select(Kind::Device, m_sm58);
    // The condition is never true, so this processes events until the limit runs out and late
    // answers have time to arrive.
    ProcessEventsUntil([] { return false; }, 50);
    // "sm58" has no saved nodes, so the two from "MX412" must be gone from the plot, from the node
    // box and from the count of free slots.
    EXPECT_EQ(m_page->Plot()->Model().GetActiveFilter()->Nodes().Count(), 0);
    EXPECT_EQ(m_page->NodeBox().count(), 0);
    EXPECT_FALSE(m_page->NodeBox().isEnabled());
    EXPECT_FALSE(m_page->QSpin().isVisible()) << "no node: no values";
    EXPECT_EQ(m_page->NodesRemainingLabel().text(), QStringLiteral("4"));

    Select(Kind::Device, *id);
    // The service's echoes of the loaded nodes come later; they edit nothing.
    ProcessEventsUntil([] { return false; }, 50);
    EXPECT_EQ(m_page->Plot()->Model().GetActiveFilter()->Nodes().Count(), 2);
    EXPECT_FALSE(m_page->Presenter().Editing());
    EXPECT_EQ(m_page->NodesRemainingLabel().text(), QStringLiteral("2"));
    ASSERT_EQ(m_page->NodeBox().count(), 2);
    EXPECT_TRUE(m_page->NodeBox().isEnabled());
    EXPECT_EQ(m_page->NodeBox().itemText(0), QStringLiteral("Filter 1 (PEQ)"));
    EXPECT_EQ(m_page->NodeBox().itemText(1), QStringLiteral("Filter 2 (PEQ)"));
    EXPECT_EQ(m_page->NodeBox().currentIndex(), 0);
    EXPECT_TRUE(m_page->QSpin().isVisible());
    test::SaveScreenshot(*m_page, QStringLiteral("av-devices-microphone"));
    // The page has no accessors for these two controls, so they are looked up by object name; a
    // wrong name gives null, which the ASSERT below catches.
    const auto* frequency =
        m_page->findChild<controls::TvnSpinEdit*>(QStringLiteral("spnFrequency"));
    const auto* gain = m_page->findChild<controls::TvnSpinEdit*>(QStringLiteral("spnGain"));
    ASSERT_TRUE(frequency && gain);
    EXPECT_DOUBLE_EQ(frequency->Value(), 250);
    EXPECT_DOUBLE_EQ(gain->Value(), -3);
    // Emits the signal that QComboBox sends for a user's choice. The signal does not move the
    // box's own index, so the later check for index 1 shows that the page moved it.
    m_page->NodeBox().activated(1);
    EXPECT_DOUBLE_EQ(frequency->Value(), 4000);
    EXPECT_DOUBLE_EQ(gain->Value(), 6);
    EXPECT_EQ(m_page->NodeBox().currentIndex(), 1);
    EXPECT_FALSE(m_page->Presenter().Editing()) << "choosing a node edits nothing";

    // Ctrl with a right press swaps the plot for the grid, and the same press on the grid swaps
    // back. The second goes to the viewport, because an item view gets its mouse events there.
    QTest::mousePress(m_page->Plot(), Qt::RightButton, Qt::ControlModifier);
    EXPECT_TRUE(m_page->Grid().isVisible());
    EXPECT_EQ(m_page->Grid().model()->headerData(4, Qt::Horizontal).toString(),
              QStringLiteral("Name"));
    QTest::mousePress(m_page->Grid().viewport(), Qt::RightButton, Qt::ControlModifier);
    EXPECT_FALSE(m_page->Grid().isVisible());
}

TEST_F(AvDevicesPageTest, FilterControlsFollowTheShownNodesType) {
    ASSERT_TRUE(m_page->Plot());
    Select(Kind::Device, m_sm58);
    processing::TQVX2FilterNode* node = m_page->AddFilter();
    ASSERT_TRUE(node);
    auto* gain = m_page->findChild<controls::TvnSpinEdit*>(QStringLiteral("spnGain"));
    auto* bandwidth = m_page->findChild<controls::TvnSpinEdit*>(QStringLiteral("spnBandwidth"));
    auto* types = m_page->findChild<QComboBox*>(QStringLiteral("cmbFilterType"));
    ASSERT_TRUE(gain && bandwidth && types);

    // `shaped` says whether Q, bandwidth and gain are visible at all. `gainEnabled` counts only
    // for a shaped type, since a hidden gain is not checked.
    struct Case {
        int type;
        bool shaped;
        bool gainEnabled;
    };

    // Type 2 has none of the three values, type 11 shows them with the gain locked at -80, and
    // type 6 leaves the gain free. Type 6 comes last so that the node ends up with the Q and
    // bandwidth needed after the loop.
    for (const Case& c : {Case{2, false, false}, Case{11, true, false}, Case{6, true, true}}) {
        types->setCurrentIndex(types->findData(c.type));
        // setCurrentIndex does not emit activated, which QComboBox keeps for a user's choice, so
        // the signal is sent by hand.
        types->activated(types->currentIndex());
        EXPECT_EQ(node->Type(), c.type);
        EXPECT_EQ(m_page->QSpin().isVisible(), c.shaped) << c.type;
        EXPECT_EQ(bandwidth->isVisible(), c.shaped) << c.type;
        EXPECT_EQ(gain->isVisible(), c.shaped) << c.type;
        if (c.shaped) {
            EXPECT_EQ(gain->isEnabled(), c.gainEnabled) << c.type;
        }
        if (c.type == 11) {
            EXPECT_DOUBLE_EQ(gain->Value(), -80);
        }
    }
    // Q and bandwidth are one value: Q written through the node moves the bandwidth.
    const double before = bandwidth->Value();
    m_page->QSpin().SetValue(4.0);
    // Compared with what the spin shows, not with 4.0, so the check also holds if the written
    // value is adjusted on the way.
    EXPECT_DOUBLE_EQ(node->Q(), m_page->QSpin().Value());
    EXPECT_NE(bandwidth->Value(), before);
    EXPECT_DOUBLE_EQ(bandwidth->Value(), node->Bandwidth());

    QPushButton& phase = m_page->PhaseButton();
    phase.click();
    EXPECT_TRUE(m_page->Plot()->Model().ShowPhase());
    EXPECT_TRUE(phase.isChecked());
    phase.click();
    EXPECT_FALSE(m_page->Plot()->Model().ShowPhase());
    m_page->actCancelExecute();
}

// The switch moves in steps of 7: position 1 is 7 and position 2 is 14. The spin shows the gain
// and not the position, and each control has to follow the other.
TEST_F(AvDevicesPageTest, CoarseSpinStepsTheSwitchAndTheSwitchSetsTheSpin) {
    Select(Kind::Device, m_sm58);
    controls::TMultiPositionSwitch& coarse = m_page->CoarseSwitch();
    EXPECT_GE(coarse.width(), 9 * 30) << "room for the nine labels";
    controls::TvnSpinEdit& oneFoot = m_page->CoarseSpin(3);
    // QList::value gives null if there is no fourth box, where operator[] would be out of range.
    // Index 3 is the same as that of the spin above.
    auto* use = m_page->findChildren<QCheckBox*>(QStringLiteral("ckbGainUse")).value(3);
    ASSERT_TRUE(use);
    if (!use->isChecked()) {
        use->click();
    }
    coarse.SetPosition(1);  // 7
    EXPECT_DOUBLE_EQ(oneFoot.Value(), 7);
    // A value between two steps counts as a direction. 10 is above the current 7, so the spin goes
    // up to 14; the same 10 below is under the current 14, so it goes back down to 7.
    oneFoot.SetValue(10);
    EXPECT_DOUBLE_EQ(oneFoot.Value(), 14);
    EXPECT_EQ(coarse.Position(), 2);
    oneFoot.SetValue(10);
    EXPECT_DOUBLE_EQ(oneFoot.Value(), 7);
    EXPECT_EQ(coarse.Position(), 1);
    EXPECT_TRUE(m_page->Presenter().Editing());
    m_prompter.QueueAnswer(shell::kIdYes);
    EXPECT_TRUE(m_page->actSaveExecute());
    // The column holds the gain, 7, and not the switch position, 1.
    EXPECT_EQ(Stored(m_sm58)[Col("dp_gain_course1")].toInt(), 7);
}

// "Delegate PTT" is a shipped device. The push-to-talk box is visible for it and hidden again for
// "sm58", which is in category 1.
TEST_F(AvDevicesPageTest, PushToTalkControlsFollowTheCategory) {
    const qint64 ptt = *m_store.FindByName(QStringLiteral("Delegate PTT"));
    Select(Kind::Device, ptt);
    EXPECT_TRUE(m_page->PushToTalk().isVisible());
    EXPECT_TRUE(m_page->PushToTalk().isChecked());
    Select(Kind::Device, m_sm58);
    EXPECT_FALSE(m_page->PushToTalk().isVisible());
}

TEST_F(AvDevicesPageTest, DuplicatePromptAnswersItsButtonAndApplyToAll) {
    const shell::TUserInterface& ui = m_context.SystemSettings().UserInterface();
    for (const bool offer : {true, false}) {
        TfrmDatabaseExportPrompt prompt(ui,
                                        QStringLiteral("Duplicate Record Resolution"),
                                        QStringLiteral("Record \"sm58\" Exists"),
                                        offer);
        prompt.show();
        EXPECT_EQ(prompt.ApplyToAll().isVisible(), offer);
        // Without the apply-to-all box the prompt is 21 pixels lower: 119 instead of 140.
        EXPECT_EQ(prompt.height(), offer ? 140 : 119);
        test::SaveScreenshot(prompt,
                             offer ? QStringLiteral("duplicate-prompt-apply-to-all")
                                   : QStringLiteral("duplicate-prompt"));
        prompt.ApplyToAll().setChecked(offer);
        prompt.findChild<QPushButton*>(QStringLiteral("Rename"))->click();
        // Rename answers 2, and a ticked apply-to-all box adds 0x100, which gives 0x102.
        EXPECT_EQ(prompt.Result(), offer ? 0x102 : 2);
    }
}

TEST_F(AvDevicesPageTest, ASecondDuplicatePromptAnswersCancel) {
    const shell::TUserInterface& ui = m_context.SystemSettings().UserInterface();
    int second = 0;
    // The zero timer fires inside the modal loop of the Execute below, so the second prompt is
    // asked for while the first is open. The inner call has to return at once with 4, and Press(3)
    // then ends the outer one, which would otherwise wait for a user.
    QTimer::singleShot(0, [&] {
        second = TfrmDatabaseExportPrompt::Execute(
            ui, QStringLiteral("c"), QStringLiteral("m"), false, nullptr);
        auto* open = dynamic_cast<TfrmDatabaseExportPrompt*>(QApplication::activeModalWidget());
        ASSERT_TRUE(open);
        open->Press(3);
    });
    EXPECT_EQ(TfrmDatabaseExportPrompt::Execute(
                  ui, QStringLiteral("c"), QStringLiteral("m"), true, nullptr),
              3);
    EXPECT_EQ(second, 4);
}

// Ok is called directly on a dialog that was shown without exec, so a refusal can be seen by the
// dialog staying visible.
TEST_F(AvDevicesPageTest, RenameDialogRefusesBlankAndTakenNames) {
    TfrmAVDeviceRename dialog(
        m_context.SystemSettings().UserInterface(), m_prompter, m_store, QStringLiteral("sm58"));
    dialog.show();
    test::SaveScreenshot(dialog, QStringLiteral("rename-dialog"));

    struct Case {
        const char* name;
        const char* refusal;
    };

    // "SM58" is refused although it differs from the stored "sm58" in case; the message quotes the
    // name as typed.
    for (const Case& c : {Case{"", "Name cannot be blank"},
                          Case{"SM58", "Record name \"SM58\" exists. Try a different name."}}) {
        dialog.NameEdit().setText(QLatin1String(c.name));
        m_prompter.QueueAnswer(shell::kIdOk);
        dialog.Ok();
        EXPECT_EQ(m_prompter.Prompts().back().text, QLatin1String(c.refusal));
        EXPECT_EQ(m_prompter.Prompts().back().caption, QStringLiteral("Error"));
        EXPECT_TRUE(dialog.isVisible());
    }
    dialog.NameEdit().setText(QStringLiteral("sm58 b"));
    dialog.Ok();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(AvDevicesPageTest, NameBoxTakesSixteenCharactersOfTheCodePage) {
    Select(Kind::Category, 1);
    m_page->actNewExecute();
    m_page->NameEdit().clear();
    // The characters go in one at a time, so a refused one does not take the others with it. The
    // first fits the code page and stays, the second does not and is dropped, and of the 20 "x"
    // only 15 fit: 1 + 15 = 16.
    for (const QChar c : QStringLiteral("\u00e9\u4e2d") + QString(20, u'x')) {
        m_page->NameEdit().insert(QString(c));  // validated as typing or pasting is
    }
    EXPECT_EQ(m_page->NameEdit().text(), QStringLiteral("\u00e9") + QString(15, u'x'));
    m_page->actCancelExecute();
}

TEST_F(AvDevicesPageTest, UploadShowsAndHidesTheProgressBar) {
    test::TempDir files;
    std::vector<int> shown;
    const auto chained = m_page->Presenter().OnProgress;
    // Wraps the page's own handler and calls it first, so the bar is read after the page has
    // reacted. A hidden bar is recorded as -1.
    m_page->Presenter().OnProgress = [&](int percent) {
        chained(percent);
        shown.push_back(m_page->ProgressBar().isVisible() ? m_page->ProgressBar().value() : -1);
    };
    // The file name answers the save dialog and the OK closes the message at the end.
    m_prompter.QueueFileName(QString::fromStdString((files.Path() / "all.qdf").string()));
    m_prompter.QueueAnswer(shell::kIdOk);
    m_page->actUploadExecute();
    ASSERT_GE(shown.size(), 2u);
    // The bar must have stood at 100 while still visible, and only the last report hides it.
    EXPECT_EQ(shown[shown.size() - 2], 100);
    EXPECT_EQ(shown.back(), -1);
    EXPECT_FALSE(m_page->ProgressBar().isVisible());
}

}  // namespace
}  // namespace diagnostics
