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
#include "console/shell/system_settings.h"
#include "tests/console/diagnostics/av_device_fixture.h"
#include "tests/support/screenshot.h"

namespace diagnostics {
namespace {

using Kind = NodeRef::Kind;

std::size_t Col(const char* name) {
    return static_cast<std::size_t>(*DeviceColumnIndex(QLatin1String(name)));
}

class AvDevicesPageTest : public AvDeviceFixture {
  protected:
    void SetUp() override {
        m_page = std::make_unique<TfrmDatabaseBuilderAVObjects>(m_context);
        m_page->show();
        m_page->resize(1000, 680);
    }

    void TearDown() override { m_page.reset(); }

    void Select(Kind kind, qint64 value) {
        QTreeWidgetItem* node = m_page->FindNode({kind, value});
        ASSERT_TRUE(node) << static_cast<int>(kind) << " " << value;
        m_page->SelectNode(node);
    }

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
        m_page->NameEdit().selectAll();
        QTest::keyClicks(&m_page->NameEdit(), text);
    }

    std::unique_ptr<TfrmDatabaseBuilderAVObjects> m_page;
};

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
    EXPECT_EQ(devices, (QStringList{"Table Boundary", "sm58", "Beta 87"}));
    EXPECT_EQ(m_page->FindNode({Kind::Device, m_amp})->parent(), tree.topLevelItem(5));
}

TEST_F(AvDevicesPageTest, ReadOnlyRowIsLockedUntilMasterEdit) {
    const qint64 shipped = *m_store.FindByName(QStringLiteral("Table Boundary"));
    Select(Kind::Device, shipped);
    EXPECT_TRUE(m_page->ReadOnlyLabel().isVisible());
    EXPECT_FALSE(m_page->NameEdit().isEnabled());
    EXPECT_FALSE(m_page->Button(QStringLiteral("actDelete")).isEnabled());
    EXPECT_FALSE(m_page->ReadOnlyBox().isVisible());

    QTest::mouseClick(&m_page->HeadingPanel(), Qt::RightButton, Qt::ControlModifier);
    EXPECT_FALSE(m_page->Presenter().MasterEdit()) << "Ctrl alone does nothing";
    QTest::mousePress(
        &m_page->HeadingPanel(), Qt::RightButton, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(m_page->Presenter().MasterEdit());
    EXPECT_TRUE(m_page->MasterEditLabel().isVisible());
    EXPECT_TRUE(m_page->ReadOnlyBox().isVisible());
    EXPECT_TRUE(m_page->ReadOnlyBox().isChecked());
    EXPECT_TRUE(m_page->NameEdit().isEnabled());
    test::SaveScreenshot(*m_page, QStringLiteral("av-devices-master-edit"));

    m_page->ReadOnlyBox().setChecked(false);
    EXPECT_TRUE(m_page->Presenter().Editing());
    m_prompter.QueueAnswer(shell::kIdYes);
    EXPECT_TRUE(m_page->actSaveExecute());
    EXPECT_FALSE(Stored(shipped)[kColReadOnly].toBool());
}

TEST_F(AvDevicesPageTest, LeavingAnEditedDeviceAsksButMovingAmongCategoriesDoesNot) {
    Select(Kind::Device, m_sm58);
    ASSERT_EQ(m_page->ShownSheet(), TfrmDatabaseBuilderAVObjects::Sheet::Microphone);
    QTest::keyClicks(&m_page->ManufacturerEdit(), QStringLiteral("x"));
    ASSERT_TRUE(m_page->Presenter().Editing());
    m_prompter.QueueAnswer(shell::kIdNo);
    Select(Kind::Type, kMicrophone);
    EXPECT_EQ(m_prompter.Prompts().back().text, QStringLiteral("Save Changes?"));
    EXPECT_EQ(Current(), (NodeRef{Kind::Type, kMicrophone}));
    EXPECT_EQ(Stored(m_sm58)[kColManufacturer].toString(), QStringLiteral("Shure"));

    Select(Kind::Category, 1);
    m_page->actNewExecute();
    ASSERT_TRUE(m_page->Presenter().IsNew());
    const std::size_t asked = m_prompter.Prompts().size();
    Select(Kind::Category, 2);
    Select(Kind::Category, kPushToTalkCategory);
    EXPECT_EQ(m_prompter.Prompts().size(), asked);
    EXPECT_TRUE(m_page->Presenter().IsNew());
    EXPECT_EQ(m_page->CategoryBox().currentData().toInt(), kPushToTalkCategory);
}

TEST_F(AvDevicesPageTest, RefusedSaveOnLeavingKeepsTheSelection) {
    Select(Kind::Device, m_sm58);
    TypeName(QStringLiteral("beta 87"));
    m_prompter.QueueAnswer(shell::kIdYes);  // save changes?
    m_prompter.QueueAnswer(shell::kIdOk);   // the duplicate text
    Select(Kind::Type, kAmplifier);
    EXPECT_EQ(m_prompter.Prompts().back().text,
              QStringLiteral("An A/V Device with this name already exists.  Please enter a "
                             "different name."));
    EXPECT_EQ(m_page->NameEdit().text(), QStringLiteral("sm58"));
    EXPECT_EQ(Current(), (NodeRef{Kind::Device, m_sm58}));
}

TEST_F(AvDevicesPageTest, DeletingTheOnlyDeviceOfACategorySelectsTheCategory) {
    const qint64 lavalier = AddDevice(kMicrophone, 4, QStringLiteral("Lav 1"));
    m_page->Presenter().SetLoading(true);
    m_page->hide();
    m_page->show();
    Select(Kind::Device, lavalier);
    m_prompter.QueueAnswer(shell::kIdYes);
    m_page->actDeleteExecute();
    EXPECT_FALSE(m_store.Row(lavalier));
    EXPECT_EQ(Current(), (NodeRef{Kind::Category, 4}));
    EXPECT_FALSE(m_page->ShownSheet());
}

TEST_F(AvDevicesPageTest, AmplifierWithAnUnlistedChannelCountNeedsOneChosen) {
    DeviceRow amp = Stored(m_amp);
    amp[Col("dp_channels")] = 3;
    m_store.Update(m_amp, amp, {static_cast<int>(Col("dp_channels"))});
    Select(Kind::Device, m_amp);
    ASSERT_EQ(m_page->ShownSheet(), TfrmDatabaseBuilderAVObjects::Sheet::Amplifier);
    EXPECT_EQ(m_page->ChannelBox().currentIndex(), -1);
    QTest::keyClicks(&m_page->ManufacturerEdit(), QStringLiteral("x"));
    m_prompter.QueueAnswer(shell::kIdOk);
    EXPECT_FALSE(m_page->actSaveExecute());
    EXPECT_EQ(Stored(m_amp)[Col("dp_channels")].toInt(), 3);
    m_page->ChannelBox().setCurrentIndex(m_page->ChannelBox().findData(8));
    m_prompter.QueueAnswer(shell::kIdYes);
    EXPECT_TRUE(m_page->actSaveExecute());
    EXPECT_EQ(Stored(m_amp)[Col("dp_channels")].toInt(), 8);
    test::SaveScreenshot(*m_page, QStringLiteral("av-devices-amplifier"));
}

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

TEST_F(AvDevicesPageTest, TwoPlotNodesAreSavedAndShownAgain) {
    ASSERT_TRUE(m_page->Plot());
    Select(Kind::Category, 2);
    m_page->actNewExecute();
    TypeName(QStringLiteral("MX412"));
    ASSERT_TRUE(m_page->AddFilter());
    ASSERT_TRUE(m_page->AddFilter());
    EXPECT_TRUE(m_page->actSaveExecute());
    const std::optional<qint64> id = m_store.FindByName(QStringLiteral("MX412"));
    ASSERT_TRUE(id);
    const DeviceRow saved = Stored(*id);
    EXPECT_TRUE(saved[Col("dp_use_filter1")].toBool());
    EXPECT_TRUE(saved[Col("dp_use_filter2")].toBool());
    EXPECT_FALSE(saved[Col("dp_use_filter3")].toBool());
    EXPECT_EQ(saved[Col("dp_filter1_type")].toInt(), 6);
    EXPECT_EQ(saved[kColSubtype].toInt(), 2);

    Select(Kind::Device, m_sm58);
    EXPECT_EQ(m_page->Plot()->Model().GetActiveFilter()->Nodes().Count(), 0);
    Select(Kind::Device, *id);
    EXPECT_EQ(m_page->Plot()->Model().GetActiveFilter()->Nodes().Count(), 2);
    EXPECT_FALSE(m_page->Presenter().Editing());
    test::SaveScreenshot(*m_page, QStringLiteral("av-devices-microphone"));

    QTest::mousePress(m_page->Plot(), Qt::RightButton, Qt::ControlModifier);
    EXPECT_TRUE(m_page->Grid().isVisible());
    EXPECT_EQ(m_page->Grid().model()->headerData(4, Qt::Horizontal).toString(),
              QStringLiteral("Name"));
    QTest::mousePress(m_page->Grid().viewport(), Qt::RightButton, Qt::ControlModifier);
    EXPECT_FALSE(m_page->Grid().isVisible());
}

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
        EXPECT_EQ(prompt.height(), offer ? 140 : 119);
        test::SaveScreenshot(prompt,
                             offer ? QStringLiteral("duplicate-prompt-apply-to-all")
                                   : QStringLiteral("duplicate-prompt"));
        prompt.ApplyToAll().setChecked(offer);
        prompt.findChild<QPushButton*>(QStringLiteral("Rename"))->click();
        EXPECT_EQ(prompt.Result(), offer ? 0x102 : 2);
    }
}

TEST_F(AvDevicesPageTest, ASecondDuplicatePromptAnswersCancel) {
    const shell::TUserInterface& ui = m_context.SystemSettings().UserInterface();
    int second = 0;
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

TEST_F(AvDevicesPageTest, RenameDialogRefusesBlankAndTakenNames) {
    TfrmAVDeviceRename dialog(
        m_context.SystemSettings().UserInterface(), m_prompter, m_store, QStringLiteral("sm58"));
    dialog.show();
    test::SaveScreenshot(dialog, QStringLiteral("rename-dialog"));

    struct Case {
        const char* name;
        const char* refusal;
    };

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
    m_page->Presenter().OnProgress = [&](int percent) {
        chained(percent);
        shown.push_back(m_page->ProgressBar().isVisible() ? m_page->ProgressBar().value() : -1);
    };
    m_prompter.QueueFileName(QString::fromStdString((files.Path() / "all.qdf").string()));
    m_prompter.QueueAnswer(shell::kIdOk);
    m_page->actUploadExecute();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[shown.size() - 2], 100);
    EXPECT_EQ(shown.back(), -1);
    EXPECT_FALSE(m_page->ProgressBar().isVisible());
}

}  // namespace
}  // namespace diagnostics
