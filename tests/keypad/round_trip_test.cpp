// Keypad files through Pannora's window with the real command editors: a file opened and saved
// again is the same file, the document is modified only by an edit, and an edit changes only
// its own field.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>

#include "console/cmdedit/cantorel_activation.h"
#include "keypad/controller_form.h"
#include "keypad/controller_shape.h"
#include "platform/com/object.h"
#include "serial/controller_packet.h"
#include "tests/keypad/keypad_fixture.h"
#include "tests/sim/keypad_image.h"

namespace keypad {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Sixteen characters leave 4 of the 20 bytes that LCDText covers unused. As each letter differs
// from the others, a lost or shifted one shows up in the byte comparison.
constexpr const char* kSixteen = "ABCDEFGHIJKLMNOP";
// Where the key records end: keys 0 to 7 take 240 bytes each after the first 32, and 32 + 240 * 8
// = 1952. The checksum follows from the contents, so an edit may change bytes from here on as
// well.
constexpr std::size_t kChecksumAt = 1952;

// A file that cannot be opened gives an empty vector and no error, so check the size before
// indexing into the result.
Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The stream is a temporary and closes at the end of the statement, so the whole image is on disk
// before the form opens the file.
void WriteFile(const std::filesystem::path& path, const sim::KeypadImage& image) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.bytes.data()),
               static_cast<std::streamsize>(image.bytes.size()));
}

// Where a field of a key's record lies in the image.
struct Field {
    // Counted from the start of the image, not of the key's record. The field runs up to, but not
    // including, at + size.
    std::size_t at;
    std::size_t size;
};

// Record offsets within a key's 240 bytes. A response record is 56 bytes long: 128 + 56 = 184
// starts the inactive one, and 184 + 56 = 240 ends the key.
constexpr std::size_t kPressAt = 8;
constexpr std::size_t kActiveAt = 128;
constexpr std::size_t kInactiveAt = 184;

// Keys count from 0 and nothing is range-checked. Options(4), for example, is 32 + 240 * 4 + 8 +
// 28 = 1028 with size 32, so bytes 1028 to 1059.
Field FieldOf(int key, std::size_t record, std::size_t offset, std::size_t size) {
    return {32 + 240 * static_cast<std::size_t>(key) + record + offset, size};
}

Field Options(int key) {
    return FieldOf(key, kPressAt, 28, 32);
}

Field DeviceId(int key, std::size_t response) {
    return FieldOf(key, response, 1, 1);
}

// The last 20 bytes of a response record. The inactive text of key 7 starts at 32 + 1680 + 184 +
// 36 = 1932 and so ends right at kChecksumAt.
Field LCDText(int key, std::size_t response) {
    return FieldOf(key, response, 36, 20);
}

// Has to be the last step of building an image: a Key() call after it would leave a checksum of
// the earlier contents.
sim::KeypadImage Finished(sim::KeypadImage image) {
    image.Checksum();
    return image;
}

// Every key kind with commands the editors know, LCD texts of 16 characters, "*" device ids.
sim::KeypadImage FullImage() {
    sim::KeypadImage image = sim::KeypadImage::Default();
    image.Key(0,
              true,
              {.deviceId = '2', .name = "MCMUTE", .channel = "3", .options = "1 2"},
              {},
              {.deviceId = '2', .name = "MCMUTE", .channel = "3", .value = "1", .lcdText = "MUTED"},
              {.deviceId = '2', .name = "MCMUTE", .channel = "3", .value = "0"});
    image.Key(1,
              true,
              {.name = "GAIN", .channel = "2", .group = "O", .options = "3 R"},
              {},
              {.deviceId = '*', .name = "GAIN", .channel = "2", .group = "O"},
              {});
    // Key 2 is skipped and stays as Default() made it. The two texts below differ at every
    // position, so swapping the active and inactive records cannot go unnoticed.
    for (std::size_t k = 3; k < 8; ++k) {
        image.Key(k,
                  true,
                  {.name = "PRESET", .channel = "2", .options = "1"},
                  {.name = "PRESET", .channel = "3", .options = "2"},
                  {.deviceId = '*',
                   .name = "MUTE",
                   .channel = "1",
                   .group = "M",
                   .value = "1",
                   .lcdText = kSixteen},
                  {.deviceId = '*',
                   .name = "MUTE",
                   .channel = "1",
                   .group = "M",
                   .value = "0",
                   .lcdText = "ponmlkjihgfedcba"});
    }
    return Finished(image);
}

// User keys without commands: texts alone, empty texts, and the device ids of a new key.
sim::KeypadImage TextsOnlyImage() {
    sim::KeypadImage image = sim::KeypadImage::Default();
    image.Key(3, false, {}, {}, {.deviceId = '0', .lcdText = "ABC"}, {.lcdText = "XYZ"});
    image.Key(4, false, {}, {}, {.deviceId = '*', .lcdText = kSixteen}, {.lcdText = kSixteen});
    image.Key(5, false, {}, {}, {.deviceId = '0'}, {.deviceId = '*'});
    return Finished(image);
}

// Drives one live form per test through its presenter, its widgets and the fixture's prompter. The
// helpers are public because the edit lambdas of OneEdit reach them through a RoundTripTest
// reference, which protected access would refuse inside a class derived from this one.
class RoundTripTest : public test::KeypadFixture {
  public:
    RoundTripTest() {
        m_form.show();
        QCoreApplication::processEvents();
    }

    static QString Path(const std::filesystem::path& path) {
        return QString::fromStdString(path.string());
    }

    std::filesystem::path Written(const std::string& name, const sim::KeypadImage& image) {
        const std::filesystem::path file = m_env.Root() / name;
        WriteFile(file, image);
        return file;
    }

    // The file name is queued first because OpenDocument asks the prompter for it while it runs. A
    // failed assertion leaves only this helper; the test itself goes on.
    void Open(const std::filesystem::path& file) {
        m_prompter.QueueFileName(Path(file));
        ASSERT_TRUE(m_form.Presenter().OpenDocument());
        Settle();
    }

    // Does not settle first, so what was typed or chosen has to reach the file without help from
    // events still waiting.
    void SaveAs(const std::filesystem::path& file) {
        m_prompter.QueueFileName(Path(file));
        ASSERT_TRUE(m_form.Presenter().SaveDocumentAs());
    }

    // The queued refresh and anything the editors do later.
    void Settle() {
        // The order matters: the first pass runs what is already queued, the advance fires timers,
        // including those this pass started, and the second pass handles what the timers queued.
        QCoreApplication::processEvents();
        m_timers.Advance(1000);
        QCoreApplication::processEvents();
    }

    // As the user does: the view's tab, then the key's outline.
    void Select(int key) {
        // User keys are on tab 2 and the others on tab 1. The tab has to be in front before the
        // click, or the key's outline would not be on view to receive it.
        m_form.Views()->setCurrentIndex(IsUserKey(key) ? 2 : 1);
        Settle();
        QTest::mouseClick(m_form.Shape(key), Qt::LeftButton);
        Settle();
        // Later edits go to the current key, so a click that missed must fail here and not as a
        // puzzling byte difference.
        ASSERT_EQ(m_form.Presenter().CurrentKey(), key);
    }

    // Loads each key's record into the editors in turn, giving them the chance to write something
    // back by mistake. Ends on tab 0, away from both key views.
    void VisitEveryKey() {
        for (int key = 0; key < kKeyCount; ++key) {
            Select(key);
        }
        m_form.Views()->setCurrentIndex(0);
        Settle();
    }

    KeypadCommandEditor& Ed(ControllerPresenter::Editor context) { return m_form.Editor(context); }

    // Replaces the whole text by key events. With an empty `text` only the Delete has an effect,
    // which is how a text is emptied. The focus stays in the edit afterwards.
    void TypeLCDText(ControllerPresenter::Editor context, const QString& text) {
        QLineEdit* edit = m_form.LCDEdit(context);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    // The user picks `text` in a list of the editor.
    void Choose(ControllerPresenter::Editor context, KeyEditorField field, const QString& text) {
        QComboBox& list = Ed(context).Control().Model().Combo(static_cast<int>(field));
        const int index = list.findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        list.setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the signal is sent by hand.
        emit list.activated(index);
        Settle();
    }

    // Has to be declared before m_form, whose initializer uses it; members are built in this order
    // and destroyed in reverse.
    com::ComPtr<serial::QVXControllerPacket> m_packet = com::Make<serial::QVXControllerPacket>();
    TfrmQVXController m_form{FormDeps(m_packet)};
};

TEST_F(RoundTripTest, OpenVisitEveryKeySaveAs_TheSameBytes) {
    const struct {
        const char* name;
        sim::KeypadImage image;
    } cases[] = {
        {"default", sim::KeypadImage::Default()},
        {"every key kind", FullImage()},
        {"texts only", TextsOnlyImage()},
    };

    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto file = Written(std::string(row.name) + ".qcf", row.image);
        // The prompter's list grows over all rows, so each row counts from where it stood.
        const std::size_t prompts = m_prompter.Prompts().size();
        // Opened over a key on view: its editors take the new records at once.
        Select(3);
        Open(file);
        EXPECT_FALSE(m_form.Presenter().Modified());
        VisitEveryKey();
        EXPECT_FALSE(m_form.Presenter().Modified());
        const auto copy = m_env.Root() / (std::string(row.name) + "-copy.qcf");
        SaveAs(copy);
        EXPECT_EQ(ReadFile(copy), ReadFile(file));
        // The two file dialogs and nothing else: no save question, no error.
        EXPECT_EQ(m_prompter.Prompts().size(), prompts + 2);
    }
}

TEST_F(RoundTripTest, TextsTypedThenSaveNewOpenSaveAs_TheSameBytesAndTheTexts) {
    Select(3);
    TypeLCDText(ControllerPresenter::kActive, QStringLiteral("ABC"));
    TypeLCDText(ControllerPresenter::kInactive, QStringLiteral("XYZ"));
    // Saved while the inactive edit still has the focus.
    const auto first = m_env.Root() / "first.qcf";
    SaveAs(first);
    // Lets New go on if it should ask after all; the loop at the end then reports the question as
    // the failure.
    m_prompter.QueueAnswer(controls::kIdNo);
    ASSERT_TRUE(m_form.Presenter().NewDocument());
    Settle();
    EXPECT_TRUE(m_form.LCDEdit(ControllerPresenter::kInactive)->text().isEmpty());
    Open(first);
    EXPECT_EQ(m_form.LCDEdit(ControllerPresenter::kActive)->text(), QStringLiteral("ABC"));
    EXPECT_EQ(m_form.LCDEdit(ControllerPresenter::kInactive)->text(), QStringLiteral("XYZ"));
    const auto copy = m_env.Root() / "copy.qcf";
    SaveAs(copy);
    const Bytes bytes = ReadFile(copy);
    EXPECT_EQ(bytes, ReadFile(first));
    // Guards the indexing below. The device id read there is byte 32 + 720 + 184 + 1 = 937, and
    // the text starts at byte 972.
    ASSERT_EQ(bytes.size(), sim::KeypadImage::kSize);
    EXPECT_EQ(bytes[DeviceId(3, kInactiveAt).at], '*');
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[LCDText(3, kInactiveAt).at])),
              "XYZ");
    // "Save the current file?" was never asked: New found nothing edited.
    for (const auto& shown : m_prompter.Prompts()) {
        EXPECT_NE(shown.kind, QStringLiteral("MessageForm")) << shown.text.toStdString();
    }
}

// Each row makes one edit on a different key, saves under a new name and compares the two files
// byte by byte. An edit that leaks into another field or key fails on the exact byte.
TEST_F(RoundTripTest, OneEdit_OnlyItsFieldChanges) {
    const struct {
        const char* name;
        int key;
        std::function<void(RoundTripTest&)> edit;
        Field field;
    } cases[] = {
        {"press value",
         4,
         [](RoundTripTest& t) { t.Ed(ControllerPresenter::kPress).SetCurrentValue(0, "7"); },
         Options(4)},
        {"inactive device id",
         5,
         [](RoundTripTest& t) {
             t.Choose(ControllerPresenter::kInactive, KeyEditorField::DeviceId, "3");
         },
         DeviceId(5, kInactiveAt)},
        {"active LCD text",
         6,
         [](RoundTripTest& t) { t.TypeLCDText(ControllerPresenter::kActive, "NEW"); },
         LCDText(6, kActiveAt)},
        {"inactive LCD text emptied",
         7,
         [](RoundTripTest& t) { t.TypeLCDText(ControllerPresenter::kInactive, ""); },
         LCDText(7, kInactiveAt)},
    };

    const auto file = Written("full.qcf", FullImage());
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Opening the untouched file again for each row keeps the edits from adding up. The
        // previous row ended with a save, so no save question comes in between.
        Open(file);
        Select(row.key);
        row.edit(*this);
        const auto copy = m_env.Root() / "edited.qcf";
        SaveAs(copy);
        const Bytes before = ReadFile(file);
        const Bytes after = ReadFile(copy);
        ASSERT_EQ(after.size(), before.size());
        // Without this flag an edit that did nothing would pass, since no byte outside the field
        // would differ either.
        bool fieldChanged = false;
        for (std::size_t i = 0; i < before.size(); ++i) {
            const bool inField = i >= row.field.at && i < row.field.at + row.field.size;
            fieldChanged = fieldChanged || (inField && after[i] != before[i]);
            // Bytes from the checksum on are left out, as they may rightly change with the field.
            if (!inField && i < kChecksumAt) {
                EXPECT_EQ(after[i], before[i]) << "byte " << i;
            }
        }
        EXPECT_TRUE(fieldChanged);
    }
}

TEST_F(RoundTripTest, DocumentCommands_NeverModify_OnlyAnEditDoes) {
    const auto file = Written("full.qcf", FullImage());
    Select(3);
    // Looks through all prompts since the test began, so a question raised by an earlier command
    // is caught as well.
    const auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        EXPECT_FALSE(m_form.Presenter().Modified());
        // Closing asks nothing.
        EXPECT_TRUE(m_form.Presenter().CanClose());
        for (const auto& shown : m_prompter.Prompts()) {
            EXPECT_NE(shown.kind, QStringLiteral("MessageForm")) << shown.text.toStdString();
        }
    };
    ASSERT_TRUE(m_form.Presenter().NewDocument());
    Settle();
    check("new");
    Open(file);
    check("open");
    // No file name is queued: the document has one from Open, so this save needs no dialog.
    ASSERT_TRUE(m_form.Presenter().SaveDocument());
    check("save");
    SaveAs(m_env.Root() / "other.qcf");
    check("save as");
    Select(1);
    Select(5);
    check("keys selected");

    Ed(ControllerPresenter::kPress).SetCurrentValue(0, "7");
    EXPECT_TRUE(m_form.Presenter().Modified());
    // Cancel has to stop the close, so CanClose turns false. The question must also be the last
    // prompt shown, which proves that the edit brought it up.
    m_prompter.QueueAnswer(controls::kIdCancel);
    EXPECT_FALSE(m_form.Presenter().CanClose());
    EXPECT_EQ(m_prompter.Prompts().back().text, QStringLiteral("Save the current file?"));
}

}  // namespace
}  // namespace keypad
