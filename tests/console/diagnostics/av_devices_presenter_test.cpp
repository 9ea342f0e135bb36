// The AV Devices page's rules against a working database: save and its questions, delete, and
// the export and import of devices with duplicate resolution.

#include "console/diagnostics/av_devices_presenter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>

#include "console/diagnostics/av_device_file.h"
#include "console/diagnostics/av_device_rules.h"
#include "tests/console/diagnostics/av_device_fixture.h"
#include "tests/support/shared_folder.h"
#include "tests/support/temp_dir.h"

namespace diagnostics {
namespace {

namespace fs = std::filesystem;

// Compared as a whole, so the two spaces between the sentences count.
const QString kDuplicateText =
    QStringLiteral("An A/V Device with this name already exists.  Please enter a different name.");
// Asked before an already stored device is written: Yes saves it, No gives
// SaveResult::Kind::Declined. A new device is saved without it.
const QString kReplaceText =
    QStringLiteral("Current record already exists.\r\nDo you want to replace it?");

// Works on the presenter alone, with no page: a test builds the row that the page would read from
// its controls and passes it to Save, with the stored id or, for a new device, nullopt. Two
// scripts have to be filled before the call: m_prompter for message boxes and file dialogs,
// m_questions for the import's duplicates.
class AvDevicesPresenterTest : public AvDeviceFixture {
  protected:
    // The shown record `id` as the page holds it, with a microphone's type current.
    DeviceRow Shown(qint64 id) {
        const DeviceRow row = Stored(id);
        // A saved device gets its type from the presenter's current type, so that has to match the
        // row before Save is called.
        m_presenter.SetCurrentType(row[kColType].toInt());
        return row;
    }

    void WriteFile(const fs::path& path, const std::string& bytes) {
        test::WriteBytes(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }

    // Imports `path` through the open dialog.
    bool Import(const fs::path& path, AvDevicesPresenter::Scope scope) {
        // Queues only the file name. Answers to the message or the duplicate questions that follow
        // have to be queued by the test before it calls this.
        m_prompter.QueueFileName(QString::fromStdString(path.string()));
        return m_presenter.Import(scope);
    }

    // Every stored row as its file line without dp_id, for comparing whole tables.
    std::vector<std::string> Lines() {
        std::vector<DeviceRow> rows = m_store.Rows();
        std::vector<std::string> lines;
        for (DeviceRow& row : rows) {
            // An imported row gets a new dp_id, so the ids would differ even where everything else
            // came back unchanged.
            row[kColId] = QVariant();
            lines.push_back(WriteDeviceFile({row}));
        }
        // Sorted, because an import may store the rows in another order than before.
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    test::TempDir m_files;
};

TEST_F(AvDevicesPresenterTest, BlankNameIsRefusedWithFalse) {
    m_presenter.SetCurrentType(kMicrophone);
    m_presenter.StartNew();
    m_prompter.QueueAnswer(shell::kIdOk);
    // A cleared row has an empty name, and nullopt stands for a device that is not stored yet.
    const auto result = m_presenter.Save(ClearedDeviceRow(), std::nullopt);
    EXPECT_EQ(result.kind, AvDevicesPresenter::SaveResult::Kind::BlankName);
    EXPECT_FALSE(result.result);
    EXPECT_EQ(Messages().back(), QStringLiteral("Device name cannot be blank."));
    // The refusal leaves the edit open, so the user can type a name and save again.
    EXPECT_TRUE(m_presenter.Editing());
}

// Names are compared without regard to case, so "SM58" clashes with the stored "sm58". The device
// stays new and unsaved after the refusal.
TEST_F(AvDevicesPresenterTest, NewDeviceDifferingOnlyInCaseIsADuplicate) {
    const std::size_t before = Count();
    m_presenter.SetCurrentType(kMicrophone);
    m_presenter.StartNew();
    DeviceRow row = ClearedDeviceRow();
    row[kColName] = QStringLiteral("SM58");
    row[kColSubtype] = 1;
    m_prompter.QueueAnswer(shell::kIdOk);
    const auto result = m_presenter.Save(row, std::nullopt);
    EXPECT_EQ(result.kind, AvDevicesPresenter::SaveResult::Kind::Duplicate);
    EXPECT_EQ(Messages().back(), kDuplicateText);
    EXPECT_EQ(Count(), before);
    EXPECT_TRUE(m_presenter.IsNew());
}

// A device must not clash with its own row. The first round stores "SM58" over "sm58" and the
// second puts "sm58" back, so the case really changes in both.
TEST_F(AvDevicesPresenterTest, ItsOwnNameInAnotherCaseOrTypedBackIsNoDuplicate) {
    for (const QString& typed : {QStringLiteral("SM58"), QStringLiteral("sm58")}) {
        DeviceRow row = Shown(m_sm58);
        row[kColName] = typed;
        m_presenter.NameEdited();
        m_prompter.QueueAnswer(shell::kIdYes);
        const auto result = m_presenter.Save(row, m_sm58);
        EXPECT_EQ(result.kind, AvDevicesPresenter::SaveResult::Kind::Saved) << typed.toStdString();
        EXPECT_EQ(Messages().back(), kReplaceText);
        EXPECT_EQ(Stored(m_sm58)[kColName].toString(), typed);
        EXPECT_FALSE(m_presenter.Editing());
    }
}

TEST_F(AvDevicesPresenterTest, RenamedToAnotherDevicesNameGetsTheStoredNameBack) {
    DeviceRow row = Shown(m_sm58);
    row[kColName] = QStringLiteral("BETA 87");
    m_presenter.NameEdited();
    m_prompter.QueueAnswer(shell::kIdOk);
    const auto result = m_presenter.Save(row, m_sm58);
    EXPECT_EQ(result.kind, AvDevicesPresenter::SaveResult::Kind::Duplicate);
    // The caller gets the stored name so that it can put it back in the name box. The name then no
    // longer counts as changed, which is why NameChanged is false.
    EXPECT_EQ(result.storedName, QStringLiteral("sm58"));
    EXPECT_FALSE(m_presenter.NameChanged());
    EXPECT_EQ(Stored(m_sm58)[kColName].toString(), QStringLiteral("sm58"));
}

TEST_F(AvDevicesPresenterTest, ReplaceAnsweredNoWritesNothing) {
    DeviceRow row = Shown(m_sm58);
    row[kColManufacturer] = QStringLiteral("Other");
    m_presenter.MarkEdited();
    m_prompter.QueueAnswer(shell::kIdNo);
    const auto result = m_presenter.Save(row, m_sm58);
    EXPECT_EQ(result.kind, AvDevicesPresenter::SaveResult::Kind::Declined);
    // Declining is not a failure: the result is true, unlike the false for a blank name, yet
    // nothing is written and the edit stays open.
    EXPECT_TRUE(result.result);
    EXPECT_EQ(Stored(m_sm58)[kColManufacturer].toString(), QStringLiteral("Shure"));
    EXPECT_TRUE(m_presenter.Editing());
}

TEST_F(AvDevicesPresenterTest, PushToTalkIsKeptOnlyForItsCategory) {
    struct Case {
        int category;
        bool mode;
        int threshold;
    };

    // Both rounds ask for the mode with a threshold of -30.7. Category 2 drops them to false and
    // 0; the push-to-talk category keeps them, with the threshold cut to -30, where rounding would
    // give -31.
    for (const Case& c : {Case{2, false, 0}, Case{kPushToTalkCategory, true, -30}}) {
        DeviceRow row = Shown(m_mx418);
        row[kColSubtype] = c.category;
        row[Col("dp_ptt_mode")] = true;
        row[Col("dp_ptt_threshold")] = -30.7;
        m_presenter.MarkEdited();
        m_prompter.QueueAnswer(shell::kIdYes);
        m_presenter.Save(row, m_mx418);
        const DeviceRow saved = Stored(m_mx418);
        EXPECT_EQ(saved[Col("dp_ptt_mode")].toBool(), c.mode) << c.category;
        EXPECT_EQ(saved[Col("dp_ptt_threshold")].toInt(), c.threshold) << c.category;
    }
}

TEST_F(AvDevicesPresenterTest, TwoPlotNodesUseSlotsOneAndTwo) {
    DeviceRow row = Shown(m_beta);
    // After the flag for use, the values of a slot are type, frequency, gain and bandwidth: the
    // first node is type 6 at 250 with gain 4.5 and bandwidth 1.5.
    StoreFilterSlots(row, {{true, 6, 250, 4.5, 1.5}, {true, 11, 4000, -80, 0.25}});
    m_presenter.MarkEdited();
    m_prompter.QueueAnswer(shell::kIdYes);
    m_presenter.Save(row, m_beta);
    const DeviceRow saved = Stored(m_beta);
    EXPECT_TRUE(saved[Col("dp_use_filter1")].toBool());
    EXPECT_TRUE(saved[Col("dp_use_filter2")].toBool());
    EXPECT_FALSE(saved[Col("dp_use_filter3")].toBool());
    EXPECT_FALSE(saved[Col("dp_use_filter4")].toBool());
    // Only the slots in use come back, so the four slots of the row give two nodes, in slot order.
    const std::vector<FilterSlot> nodes = LoadFilterSlots(saved);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].type, 6);
    EXPECT_DOUBLE_EQ(nodes[0].frequency, 250);
    EXPECT_DOUBLE_EQ(nodes[0].gain, 4.5);
    EXPECT_DOUBLE_EQ(nodes[1].bandwidth, 0.25);
}

TEST_F(AvDevicesPresenterTest, ReadOnlyIsWrittenOnlyInMasterEdit) {
    // The normal mode has to come first, because master edit is switched on in the second round
    // and nothing here switches it off again.
    for (const bool master : {false, true}) {
        if (master) {
            m_presenter.SwitchMasterEditOn();
        }
        m_presenter.SetCurrentType(kAmplifier);
        m_presenter.StartNew();
        DeviceRow row = ClearedDeviceRow();
        row[kColName] = master ? QStringLiteral("locked") : QStringLiteral("open");
        // Both rounds ask for a read-only row. Outside master edit the flag is left out and the
        // rest of the row is saved all the same.
        row[kColReadOnly] = true;
        row[Col("dp_channels")] = 2;
        row[Col("dp_input_gain")] = 5.0;  // not an amplifier's column
        const auto result = m_presenter.Save(row, std::nullopt);
        ASSERT_TRUE(result.id);
        const DeviceRow saved = Stored(*result.id);
        EXPECT_EQ(saved[kColReadOnly].toBool(), master);
        EXPECT_EQ(saved[Col("dp_channels")].toInt(), 2);
        // A save takes only the columns that belong to the current type, so the 5.0 does not reach
        // the table.
        EXPECT_DOUBLE_EQ(saved[Col("dp_input_gain")].toDouble(), 0);
        EXPECT_EQ(saved[kColType].toInt(), kAmplifier);
    }
}

TEST_F(AvDevicesPresenterTest, UpdatingAndLoadingDoNotMarkEdited) {
    {
        AvDevicesPresenter::UpdateGuard guard(m_presenter);
        // Guards may nest. While they live, MarkEdited and NameEdited have no effect; both end
        // with this block, and the calls after it count again.
        AvDevicesPresenter::UpdateGuard nested(m_presenter);
        m_presenter.MarkEdited();
        m_presenter.NameEdited();
    }
    EXPECT_FALSE(m_presenter.Editing());
    m_presenter.NameEdited();
    EXPECT_TRUE(m_presenter.Editing());
    EXPECT_TRUE(m_presenter.NameChanged());
    m_presenter.EndEditing();
    EXPECT_FALSE(m_presenter.NameChanged());
}

TEST_F(AvDevicesPresenterTest, QuerySaveAsksOnlyWhileEditing) {
    int saves = 0;
    int cancels = 0;
    // The comma counts the call and then returns false, as a save that was refused would.
    const auto save = [&] { return ++saves, false; };
    const auto cancel = [&] { ++cancels; };
    // With no edit open, the answer is true at once: no question, and neither function is called.
    EXPECT_TRUE(m_presenter.QuerySave(save, cancel));
    EXPECT_TRUE(Messages().empty());
    m_presenter.MarkEdited();
    m_prompter.QueueAnswer(shell::kIdYes);
    // Yes runs `save` and passes on its false, so the caller has to stay where it is. `cancel`
    // must not run, or the refused edit would be lost.
    EXPECT_FALSE(m_presenter.QuerySave(save, cancel));
    m_prompter.QueueAnswer(shell::kIdNo);
    // No runs `cancel` and answers true: the edit is given up and the caller may leave.
    EXPECT_TRUE(m_presenter.QuerySave(save, cancel));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(Messages().back(), QStringLiteral("Save Changes?"));
}

TEST_F(AvDevicesPresenterTest, DeleteAsksAndDeletesOnYes) {
    m_prompter.QueueAnswer(shell::kIdNo);
    // No must leave the row alone; the second call could not delete it otherwise.
    EXPECT_FALSE(m_presenter.Delete(m_amp, QStringLiteral("AmpX")));
    m_prompter.QueueAnswer(shell::kIdYes);
    EXPECT_TRUE(m_presenter.Delete(m_amp, QStringLiteral("AmpX")));
    EXPECT_EQ(Messages().back(), QStringLiteral("Delete AmpX?"));
    EXPECT_FALSE(m_store.Row(m_amp));
}

// ---- export and import ----

TEST_F(AvDevicesPresenterTest, OneDeviceExportedAndImportedAddsNothing) {
    const fs::path file = m_files.Path() / "sm58.qpt";
    m_prompter.QueueFileName(QString::fromStdString(file.string()));
    m_prompter.QueueAnswer(shell::kIdOk);
    m_presenter.Export(m_sm58);
    EXPECT_EQ(Messages().back(), QStringLiteral("Export Successful!"));
    // The file dialog is the first prompt and the message the last. The recorded text is the
    // proposed folder, a bar and the proposed file name, which is the device's name.
    const auto& dialog = m_prompter.Prompts().front();
    EXPECT_EQ(dialog.kind, QStringLiteral("SaveFileDialog"));
    EXPECT_EQ(dialog.text,
              QString::fromStdString(m_presenter.ExportFolder(kMicrophone).string()) +
                  QStringLiteral("|sm58"));
    const std::size_t before = Count();
    m_prompter.QueueAnswer(shell::kIdOk);
    EXPECT_TRUE(Import(file, AvDevicesPresenter::Scope::Single));
    EXPECT_EQ(Messages().back(), QStringLiteral("Import Successful!"));
    EXPECT_EQ(Count(), before);
    // The row in the file equals the stored one, so it is skipped without a question, and the
    // import still counts as successful.
    EXPECT_TRUE(m_questions.asked.empty());
    for (const char* folder : kExportFolders) {
        // Exporting a single device creates the folder of each entry in kExportFolders, not only
        // the one for microphones.
        EXPECT_TRUE(fs::is_directory(m_presenter.ExportFolder(0).parent_path() / folder)) << folder;
    }
}

// Five devices: two differing duplicates of "sm58" and "MX418", three new ones.
std::vector<DeviceRow> FiveDevices() {
    std::vector<DeviceRow> rows;
    for (const char* name : {"new 1", "sm58", "new 2", "MX418", "new 3"}) {
        DeviceRow row = ClearedDeviceRow();
        // The five rows share one id, so they can only be stored together if the import gives out
        // ids of its own.
        row[kColId] = 99;
        row[kColType] = kMicrophone;
        row[kColSubtype] = 1;
        row[kColName] = QLatin1String(name);
        // This makes the "sm58" row differ from the stored one, whose manufacturer is "Shure". An
        // identical row would be dropped without a question.
        row[kColManufacturer] = QStringLiteral("Other");
        rows.push_back(row);
    }
    return rows;
}

TEST_F(AvDevicesPresenterTest, IgnoreWithApplyToAllImportsTheOthers) {
    const fs::path file = m_files.Path() / "five.qdf";
    WriteFile(file, WriteDeviceFile(FiveDevices()));
    const std::size_t before = Count();
    // Ignoring with "apply to all" answers for the later duplicates too, so one queued answer is
    // enough for "MX418" and "sm58".
    m_questions.QueueDuplicate(EncodeDuplicateResult({DuplicateAction::Ignore, true}));
    m_prompter.QueueAnswer(shell::kIdOk);
    EXPECT_TRUE(Import(file, AvDevicesPresenter::Scope::Whole));
    // Five rows less the two ignored ones make three new devices.
    EXPECT_EQ(Count(), before + 3);
    ASSERT_EQ(m_questions.asked.size(), 1u);
    // The rows are worked through from the last to the first, so "MX418" at index 3 is reached
    // before "sm58" at index 1.
    EXPECT_EQ(m_questions.asked[0], QStringLiteral("Record \"MX418\" Exists")) << "from the end";
    EXPECT_TRUE(m_questions.offeredApplyToAll[0]);
    EXPECT_EQ(Stored(m_sm58)[kColManufacturer].toString(), QStringLiteral("Shure"));
    EXPECT_EQ(Messages().back(), QStringLiteral("Database Download Successful!"));
}

// An import is kept whole or not at all. In both cases at least one stored row has been
// overwritten before the import stops, and that has to be undone.
TEST_F(AvDevicesPresenterTest, CancelOrARefusedRowAfterOverwriteChangesNothing) {
    struct Case {
        const char* what;
        bool refusedRow;
    };

    for (const Case& c : {Case{"cancel", false}, Case{"refused row", true}}) {
        std::vector<DeviceRow> rows = FiveDevices();
        if (c.refusedRow) {
            // Row 0 is handled last, so by the time the table refuses it, both duplicates have
            // been overwritten and "new 1" is the only row left to store.
            rows[0][kColType] = QVariant();  // the table requires a type
        }
        const fs::path file = m_files.Path() / "overwrite.qdf";
        WriteFile(file, WriteDeviceFile(rows));
        const std::vector<std::string> before = Lines();
        m_questions.QueueDuplicate(EncodeDuplicateResult({DuplicateAction::Overwrite, false}));
        if (c.refusedRow) {
            m_questions.QueueDuplicate(EncodeDuplicateResult({DuplicateAction::Overwrite, false}));
            m_prompter.QueueAnswer(shell::kIdOk);
        } else {
            // "MX418" is asked about first and overwritten; the cancel then comes at "sm58".
            m_questions.QueueDuplicate(EncodeDuplicateResult({DuplicateAction::Cancel, false}));
        }
        EXPECT_FALSE(Import(file, AvDevicesPresenter::Scope::Whole)) << c.what;
        EXPECT_EQ(Lines(), before) << c.what;
        // Lines leaves out the ids, so this checks them separately. An overwritten device gets a
        // new id, so finding the old one shows that the original row is back.
        EXPECT_TRUE(m_store.Row(m_sm58)) << c.what;
        EXPECT_TRUE(m_store.Row(m_mx418)) << c.what;
    }
    // Counted over both cases: cancelling shows no message at all.
    EXPECT_EQ(Messages().size(), 1u) << "only the refused row's error";
}

TEST_F(AvDevicesPresenterTest, OverwriteReplacesTheStoredRow) {
    DeviceRow row = FiveDevices()[1];
    const fs::path file = m_files.Path() / "sm58.qpt";
    WriteFile(file, WriteDeviceFile({row}));
    m_questions.QueueDuplicate(EncodeDuplicateResult({DuplicateAction::Overwrite, false}));
    m_prompter.QueueAnswer(shell::kIdOk);
    EXPECT_TRUE(Import(file, AvDevicesPresenter::Scope::Single));
    // Overwriting removes the stored row and adds the one from the file under a new id, so the old
    // id finds nothing afterwards.
    EXPECT_FALSE(m_store.Row(m_sm58));
    const auto id = m_store.FindByName(QStringLiteral("sm58"));
    ASSERT_TRUE(id);
    EXPECT_NE(*id, m_sm58);
    EXPECT_EQ(Stored(*id)[kColManufacturer].toString(), QStringLiteral("Other"));
    // Apply to all is not offered when a single device is imported.
    EXPECT_FALSE(m_questions.offeredApplyToAll[0]);
}

TEST_F(AvDevicesPresenterTest, RenameChangesOnlyTheName) {
    DeviceRow row = FiveDevices()[1];
    // The old name also stands in the manufacturer and the model, so a rename that replaced the
    // text throughout the row would be caught.
    row[kColManufacturer] = QStringLiteral("sm58 maker");
    row[kColModel] = QStringLiteral("sm58");
    const fs::path file = m_files.Path() / "sm58.qpt";
    WriteFile(file, WriteDeviceFile({row}));
    m_questions.QueueDuplicate(EncodeDuplicateResult({DuplicateAction::Rename, false}));
    m_questions.QueueRename(QStringLiteral("sm58 b"));
    m_prompter.QueueAnswer(shell::kIdOk);
    EXPECT_TRUE(Import(file, AvDevicesPresenter::Scope::Single));
    const auto id = m_store.FindByName(QStringLiteral("sm58 b"));
    ASSERT_TRUE(id);
    EXPECT_EQ(Stored(*id)[kColManufacturer].toString(), QStringLiteral("sm58 maker"));
    EXPECT_EQ(Stored(*id)[kColModel].toString(), QStringLiteral("sm58"));
    EXPECT_EQ(m_questions.asked.back(), QStringLiteral("rename sm58"));
    // After a rename the stored "sm58" stays beside the imported "sm58 b".
    EXPECT_TRUE(m_store.Row(m_sm58));
}

TEST_F(AvDevicesPresenterTest, QuotedAndCaseDifferingNamesAreFoundAsDuplicates) {
    std::vector<DeviceRow> rows = FiveDevices();
    // The quote has to survive being written to the file, read back and looked up for the
    // fixture's device of this name to be recognised.
    rows[0][kColName] = QStringLiteral("a\"b");
    rows[1][kColName] = QStringLiteral("SM58");
    rows.resize(2);
    const fs::path file = m_files.Path() / "two.qdf";
    WriteFile(file, WriteDeviceFile(rows));
    m_questions.QueueDuplicate(EncodeDuplicateResult({DuplicateAction::Ignore, false}));
    m_questions.QueueDuplicate(EncodeDuplicateResult({DuplicateAction::Ignore, false}));
    const std::size_t before = Count();
    // Both rows are ignored, so nothing is imported, the result is false and no message appears.
    EXPECT_FALSE(Import(file, AvDevicesPresenter::Scope::Whole));
    // "SM58" comes first because the import starts from the last row.
    EXPECT_EQ(m_questions.asked,
              (std::vector<QString>{QStringLiteral("Record \"SM58\" Exists"),
                                    QStringLiteral("Record \"a\"b\" Exists")}));
    EXPECT_EQ(Count(), before);
    EXPECT_TRUE(Messages().empty()) << "all ignored: no message";
}

// Two rows of one name (without regard to case) in one file would be two devices the library
// cannot tell apart: the earlier row is asked about as for a stored one; an identical one is
// dropped unasked.
TEST_F(AvDevicesPresenterTest, RowsOfOneNameInOneFileAreAskedAbout) {
    struct Case {
        DuplicateAction action;
        std::vector<std::pair<const char*, const char*>> imported;  // name, manufacturer
    };

    // Each case uses its own letter, because the devices imported by the earlier cases stay in the
    // database. The import meets the upper-case "Second" row before the lower-case "First" one and
    // asks about the latter: overwriting keeps "First", renaming keeps both, ignoring keeps
    // "Second".
    const Case cases[] = {
        {DuplicateAction::Overwrite, {{"o dup", "First"}, {"o same", "Other"}}},
        {DuplicateAction::Rename, {{"r dup b", "First"}, {"R DUP", "Second"}, {"r same", "Other"}}},
        {DuplicateAction::Ignore, {{"I DUP", "Second"}, {"i same", "Other"}}},
    };
    for (const Case& c : cases) {
        // Taken from the first expected name and put in lower case, so "I DUP" gives "i".
        const QString stem = QString::fromLatin1(c.imported.front().first).left(1).toLower();
        SCOPED_TRACE(stem.toStdString());
        std::vector<DeviceRow> rows = FiveDevices();
        rows.resize(4);
        rows[0][kColName] = stem + QStringLiteral(" dup");
        rows[0][kColManufacturer] = QStringLiteral("First");
        rows[1][kColName] = stem.toUpper() + QStringLiteral(" DUP");
        rows[1][kColManufacturer] = QStringLiteral("Second");
        rows[2][kColName] = stem + QStringLiteral(" same");
        // An exact copy, which is dropped without a question; "... same" is therefore expected
        // once in each case.
        rows[3] = rows[2];
        const fs::path file = m_files.Path() / "twice.qdf";
        WriteFile(file, WriteDeviceFile(rows));
        // Cleared so that the first recorded question below belongs to this case.
        m_questions.asked.clear();
        m_questions.QueueDuplicate(EncodeDuplicateResult({c.action, false}));
        if (c.action == DuplicateAction::Rename) {
            m_questions.QueueRename(stem + QStringLiteral(" dup b"));
        }
        const std::size_t before = Count();
        m_prompter.QueueAnswer(shell::kIdOk);
        EXPECT_TRUE(Import(file, AvDevicesPresenter::Scope::Whole));
        EXPECT_EQ(m_questions.asked.front(), QStringLiteral("Record \"%1 dup\" Exists").arg(stem));
        EXPECT_EQ(Count(), before + c.imported.size());
        for (const auto& [name, manufacturer] : c.imported) {
            const auto id = m_store.FindByName(QString::fromLatin1(name));
            ASSERT_TRUE(id) << name;
            // Compares the stored spelling exactly, so that "O DUP" cannot pass for "o dup".
            EXPECT_EQ(Stored(*id)[kColName].toString(), QString::fromLatin1(name));
            EXPECT_EQ(Stored(*id)[kColManufacturer].toString(), QString::fromLatin1(manufacturer));
        }
    }
}

TEST_F(AvDevicesPresenterTest, CancelledDialogsDoNothing) {
    // An empty file name stands for a cancelled dialog. No answers are queued for message boxes,
    // since none may appear.
    m_prompter.QueueFileName({});
    m_presenter.Export(std::nullopt);
    m_prompter.QueueFileName({});
    EXPECT_FALSE(m_presenter.Import(AvDevicesPresenter::Scope::Whole));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(AvDevicesPresenterTest, ExportFolderThatCannotBeMadeWritesNothing) {
    fs::remove_all(DataDir() / "Export");
    // A plain file in the place of the folder makes creating it fail. Whatever was there has to be
    // removed first for the file to be written.
    WriteFile(DataDir() / "Export", "a file");
    m_prompter.QueueAnswer(shell::kIdOk);
    m_presenter.Export(m_sm58);
    EXPECT_EQ(
        Messages().back(),
        QStringLiteral("Cannot create ") + QString::fromStdString((DataDir() / "Export").string()));
    // The error is the only prompt, so the export gave up before asking for a file name.
    EXPECT_EQ(m_prompter.Prompts().size(), 1u) << "no save dialog";
    // The file in the way still holds its six bytes, "a file".
    EXPECT_EQ(test::FileBytes(DataDir() / "Export").size(), 6u);
}

// An export to another user's link in a folder shared by every user is refused, and the box
// names the link and the rule.
TEST_F(AvDevicesPresenterTest, ExportToAForeignLinkInASharedFolder_TheBoxNamesTheLinkAndTheRule) {
    // The link has to belong to another user, which takes superuser rights to set up; without them
    // the test is skipped.
    if (geteuid() != 0) {
        GTEST_SKIP() << test::kSharedFolderNeedsSuperuser;
    }
    const fs::path link = test::MakeForeignLink(m_files.Path(), "sm58.qpt");
    const QString chosen = QString::fromStdString(link.string());
    m_prompter.QueueFileName(chosen);
    m_prompter.QueueAnswer(shell::kIdOk);
    m_presenter.Export(m_sm58);
    EXPECT_EQ(Messages().back(),
              QStringLiteral("Cannot write ") + chosen + QStringLiteral(": ") +
                  QString::fromStdString(test::RefusedLinkWords(link)));
    // The export must not have written through the link: the document keeps its three bytes.
    EXPECT_EQ(test::FileBytes(m_files.Path() / "home" / "doc"),
              (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(AvDevicesPresenterTest, ImportWritesNothingBesideTheChosenFile) {
    const fs::path file = m_files.Path() / "five.qdf";
    WriteFile(file, WriteDeviceFile(FiveDevices()));
    // Its name is the chosen file's name with one more letter, so a helper file made by
    // lengthening that name could hit it.
    WriteFile(m_files.Path() / "five.qdfX", "keep");
    m_questions.QueueDuplicate(EncodeDuplicateResult({DuplicateAction::Ignore, true}));
    m_prompter.QueueAnswer(shell::kIdOk);
    EXPECT_TRUE(Import(file, AvDevicesPresenter::Scope::Whole));
    EXPECT_EQ(test::FileBytes(m_files.Path() / "five.qdfX").size(), 4u);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_files.Path())) {
        ++files;
    }
    // Only the two files written by the test may be in the folder; a file left behind by the
    // import would make it three.
    EXPECT_EQ(files, 2u);
}

TEST_F(AvDevicesPresenterTest, BadFileGivesItsReasonAndChangesNothing) {
    const fs::path file = m_files.Path() / "bad.qdf";
    WriteFile(file, "dp_name,dp_colour\r\n\"x\",1\r\n");
    const std::vector<std::string> before = Lines();
    m_prompter.QueueAnswer(shell::kIdOk);
    EXPECT_FALSE(Import(file, AvDevicesPresenter::Scope::Whole));
    EXPECT_EQ(Messages().back(),
              QStringLiteral("Line 1, column dp_colour: the table has no such column"));
    EXPECT_EQ(Lines(), before);
}

TEST_F(AvDevicesPresenterTest, WholeLibraryRoundTripsIntoAnEmptiedTable) {
    const std::vector<std::string> before = Lines();
    std::vector<int> progress;
    m_presenter.OnProgress = [&](int percent) { progress.push_back(percent); };
    const fs::path file = m_files.Path() / "all.qdf";
    m_prompter.QueueFileName(QString::fromStdString(file.string()));
    m_prompter.QueueAnswer(shell::kIdOk);
    m_presenter.Export(std::nullopt);
    EXPECT_EQ(Messages().back(), QStringLiteral("Database Upload Successful!"));
    ASSERT_GE(progress.size(), 2u);
    // The reports end with 100 and then -1, the value that ends the progress display.
    EXPECT_EQ(progress[progress.size() - 2], 100);
    EXPECT_EQ(progress.back(), -1);
    // The emptied table leaves nothing to clash with, so the import below needs no answers in
    // m_questions.
    for (const DeviceRow& row : m_store.Rows()) {
        m_store.Delete(row[kColId].toLongLong());
    }
    // Cleared so that the checks below see the import's reports and not those of the export.
    progress.clear();
    m_prompter.QueueAnswer(shell::kIdOk);
    EXPECT_TRUE(Import(file, AvDevicesPresenter::Scope::Whole));
    // Each device is back with the same contents. The ids may differ, since Lines leaves them out.
    EXPECT_EQ(Lines(), before);
    ASSERT_GE(progress.size(), 2u);
    EXPECT_EQ(progress[progress.size() - 2], 100);
    EXPECT_EQ(progress.back(), -1);
}

}  // namespace
}  // namespace diagnostics
