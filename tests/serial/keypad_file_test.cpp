/*
 * Carries a keypad image between a packet object and files on disk through Load and Save. A test
 * starts from a new packet and an empty temp folder, puts a file there or has the packet write
 * one, and compares raw bytes on both sides. Refused loads and failed saves are checked twice
 * over: by their return code, and by the image or the old file having stayed as it was. Where the
 * text of the error info matters, it is cleared before the save and taken after it, so that what
 * is read belongs to that save.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "serial/controller_image.h"
#include "serial/controller_packet.h"
#include "tests/sim/keypad_image.h"
#include "tests/support/file_faults.h"
#include "tests/support/shared_folder.h"
#include "tests/support/temp_dir.h"

namespace serial {
namespace {

using sim::KeypadImage;

class KeypadFileTest : public ::testing::Test {
  protected:
    // Copies the bytes out of the packet's array, so a result taken before a Load can still be
    // compared with one taken after it.
    std::vector<std::uint8_t> Image() const {
        VARIANT value;
        EXPECT_EQ(packet->get_SerialPacket(&value), S_OK);
        const auto bytes = value.Get<com::SafeArray>()->Bytes();
        return {bytes.begin(), bytes.end()};
    }

    // Replaces a file of the same name, which lets the rows of a table share one. The stream is a
    // temporary that closes at the end of its statement, so the bytes are on file before the path
    // is handed to Load.
    std::filesystem::path Write(const std::string& name,
                                const std::vector<std::uint8_t>& bytes) const {
        const auto path = dir.Path() / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    static BSTR Name(const std::filesystem::path& path) { return path.u16string(); }

    ::test::TempDir dir;
    com::ComPtr<QVXControllerPacket> packet = com::Make<QVXControllerPacket>();
};

// An image of its own, different from the default one: key User 1 named, the dial on one device.
KeypadImage Configured() {
    // Index 3 is the key that the load test reads back as QVXControllerUserKey_User1.
    KeypadImage image = KeypadImage::Default();
    image.Key(3,
              true,
              {.unitType = 'G', .deviceId = '2', .name = "PRESET", .channel = "3", .options = "1"},
              {},
              {.deviceId = '0',
               .name = "MUTE",
               .channel = "1",
               .group = "M",
               .value = "1",
               .lcdText = "Muted"},
              {});
    // The digit at offset 31 comes back from get_DialDeviceID as the number 4.
    image.bytes[31] = '4';
    // Has to follow the last change to the bytes: Load refuses an image whose checksum does not
    // fit them, and this one is meant to be accepted.
    image.Checksum();
    return image;
}

// Compares the raw image first, then reads single fields through the key objects, which shows that
// these follow the loaded bytes and not the default image the packet started with.
TEST_F(KeypadFileTest, Load_AWholeImage_ReachesTheKeys) {
    const KeypadImage configured = Configured();
    const std::vector<std::uint8_t> bytes(configured.bytes.begin(), configured.bytes.end());
    EXPECT_EQ(packet->Load(Name(Write("keys.qcf", bytes))), S_OK);
    EXPECT_EQ(Image(), bytes);

    com::ComPtr<IQVXControllerUserKey> key;
    packet->get_QVXControllerUserKey(QVXControllerUserKey_User1, key.ReleaseAndGetAddressOf());
    com::ComPtr<IQVXControllerCmdResponse> active;
    key->get_QVXControllerCmdResponseEnable(active.ReleaseAndGetAddressOf());
    BSTR text;
    active->get_LCDText(&text);
    EXPECT_EQ(text, u"Muted");
    com::ComPtr<IQVXControllerCommand> press;
    key->get_QVXControllerCommand(press.ReleaseAndGetAddressOf());
    eTypeID type;
    press->get_TypeID(&type);
    // Configured gave the command the unit type 'G'; this is the type it is read back as.
    EXPECT_EQ(type, DOVRANCE_MORK);
    short device;
    packet->get_DialDeviceID(&device);
    EXPECT_EQ(device, 4);
}

// Apart from the empty file, a row is the good image with a single byte dropped, added or changed.
TEST_F(KeypadFileTest, Load_AnythingButAWholeImage_LeavesTheImage) {
    const KeypadImage configured = Configured();
    const std::vector<std::uint8_t> good(configured.bytes.begin(), configured.bytes.end());

    struct Row {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };

    std::vector<Row> rows;
    rows.push_back({"one byte short", {good.begin(), good.end() - 1}});
    rows.push_back({"one byte more", good});
    rows.back().bytes.push_back(0);
    rows.push_back({"empty", {}});
    // Starts from a new copy of good, so damages do not add up from row to row. The byte passed in
    // has to differ from the one already at that offset, or the row would be a whole image and
    // Load would accept it.
    auto damaged = [&](const char* what, std::size_t at, std::uint8_t byte) {
        rows.push_back({what, good});
        rows.back().bytes[at] = byte;
    };
    damaged("no start mark", 0, '?');
    // Picks a digit that differs from the real one whatever the checksum is: '1' becomes '2',
    // anything else becomes '1'.
    damaged("a wrong checksum", 1953, good[1953] == '1' ? '2' : '1');
    damaged("a wrong length text", 2, '8');
    damaged("no USERDATA", 8, 'u');
    // Key blocks are 240 bytes long and start at offset 32, so block 3 starts at 32 + 720 = 752
    // and the byte changed is at 762.
    damaged("a changed key byte", 32 + 240 * 3 + 10, 'Q');

    // The default image, which differs from the configured one the rows are made of, so a load
    // that copied part of a refused file would show up here.
    const std::vector<std::uint8_t> before = Image();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(packet->Load(Name(Write("bad.qcf", row.bytes))), S_FALSE);
        EXPECT_EQ(Image(), before);
    }
}

// A FIFO, a folder or a device is no keypad file: refused at once as a file that cannot be
// opened, never waited on or read, and the image stays.
TEST_F(KeypadFileTest, Load_SpecialFile_AccessDeniedAtOnce) {
    const std::vector<std::uint8_t> before = Image();
    for (const ::test::SpecialFile& special : ::test::SpecialFiles(dir.Path())) {
        // Starts as a value the test does not accept, so a Load that has not come back cannot pass
        // by accident.
        HRESULT hr = S_OK;
        // Opening a FIFO to read normally blocks until a writer comes. The time limit turns such a
        // wait into a failed expectation instead of a hanging test.
        EXPECT_TRUE(::test::ReturnsWithin(
            [&] { hr = packet->Load(Name(special.path)); }, dir.Path() / "fifo", 5000))
            << special.kind;
        EXPECT_EQ(hr, E_ACCESSDENIED) << special.kind;
        EXPECT_EQ(Image(), before) << special.kind;
    }
}

// A missing file, an empty name and a name that cannot be converted all give the same code.
TEST_F(KeypadFileTest, Load_NoFile_AccessDenied) {
    EXPECT_EQ(packet->Load(Name(dir.Path() / "missing.qcf")), E_ACCESSDENIED);
    EXPECT_EQ(packet->Load(u""), E_ACCESSDENIED);
    // 0xD800 is the first half of a surrogate pair with no second half after it, so the name is
    // not valid UTF-16.
    const char16_t unpaired[] = {u'a', 0xD800, 0};
    EXPECT_EQ(packet->Load(unpaired), E_ACCESSDENIED);
}

// A file that cannot be opened gives an empty vector, which then fails the comparison with the
// expected content.
std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(KeypadFileTest, Save_WritesTheRawImage_LoadReadsItBack) {
    const auto path = dir.Path() / "default.qcf";
    ASSERT_EQ(packet->Save(Name(path)), S_OK);
    const auto golden = KeypadImage::Default().bytes;
    EXPECT_EQ(FileBytes(path), std::vector<std::uint8_t>(golden.begin(), golden.end()));

    com::ComPtr<IQVXControllerCommand> press;
    com::ComPtr<IQVXControllerUserKey> key;
    packet->get_QVXControllerUserKey(QVXControllerUserKey_User5, key.ReleaseAndGetAddressOf());
    key->get_QVXControllerCommand(press.ReleaseAndGetAddressOf());
    // Changes the image through one of its keys before the second save, which also has to replace
    // the file left by the first.
    press->put_Command(u"PRESET");
    press->put_Options(u"4");
    ASSERT_EQ(packet->Save(Name(path)), S_OK);
    EXPECT_EQ(FileBytes(path), Image());

    // Loads into a second packet, so a match cannot come from state the first one already held.
    const auto loaded = com::Make<QVXControllerPacket>();
    EXPECT_EQ(loaded->Load(Name(path)), S_OK);
    VARIANT bytes;
    loaded->get_SerialPacket(&bytes);
    const auto span = bytes.Get<com::SafeArray>()->Bytes();
    EXPECT_EQ(std::vector<std::uint8_t>(span.begin(), span.end()), Image());
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

// The error info of a failed save names the file and the system's reason.
std::u16string ErrorText() {
    // A missing error info becomes a visible "(none)", so the comparison fails with a readable
    // message.
    const std::optional<com::ErrorInfo> info = com::TakeErrorInfo();
    return info ? info->description : u"(none)";
}

TEST_F(KeypadFileTest, Save_FolderRefusesNewFiles_FailsNamingTheFileAndKeepsTheOldFile) {
    const auto path = Write("keys.qcf", {'o', 'l', 'd'});
    const ::test::BlockedFolder blocked(dir.Path());
    // Where the block has no effect the save would succeed and the expectations below would not
    // apply.
    if (!blocked.Blocks()) {
        GTEST_SKIP() << "the folder cannot be made to refuse new files here";
    }
    com::ClearErrorInfo();
    EXPECT_EQ(packet->Save(Name(path)), E_FAIL);
    EXPECT_EQ(ErrorText(), Name(path) + u": Permission denied");
    // Overwriting the old file in place would need no new file in the folder. That the save fails
    // and these bytes stay shows that Save makes a new file first.
    EXPECT_EQ(FileBytes(path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    // An empty name is a plain failure here, while Load answers it with E_ACCESSDENIED.
    EXPECT_EQ(packet->Save(u""), E_FAIL);
}

// A save the link rule of the suite's writes refused fails as any file that cannot be made does,
// and its error info names the link and the rule.
TEST_F(KeypadFileTest, Save_ForeignLinkInASharedFolder_ErrorInfoNamesTheLinkAndTheRule) {
    if (geteuid() != 0) {
        GTEST_SKIP() << ::test::kSharedFolderNeedsSuperuser;
    }
    const std::filesystem::path link = ::test::MakeForeignLink(dir.Path(), "keys.qcf");
    com::ClearErrorInfo();
    EXPECT_EQ(packet->Save(Name(link)), E_FAIL);
    const std::optional<com::ErrorInfo> info = com::TakeErrorInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->description, com::Utf8ToUtf16Lossy(::test::RefusedLinkWords(link)));
    EXPECT_EQ(info->iid, IQVXControllerPacket::kIid);
    // The refused save must not have reached this file, which still holds its three bytes.
    EXPECT_EQ(FileBytes(dir.Path() / "home" / "doc"), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(KeypadFileTest, Save_WriteFails_ShortWriteNamingTheFileAndTheOldFileStays) {
    const auto path = Write("keys.qcf", {'o', 'l', 'd'});
    {
        // The image has more than 1953 bytes, so with a limit of 1000 the new file can be made but
        // not written to its end. That is reported as S_FALSE, unlike the E_FAIL for a file that
        // cannot be made at all. The limit ends with this block.
        const ::test::FileSizeLimit full(1000);
        if (!full.Limits()) {
            GTEST_SKIP() << "no file-size limit here";
        }
        com::ClearErrorInfo();
        EXPECT_EQ(packet->Save(Name(path)), S_FALSE);
        EXPECT_EQ(ErrorText(), Name(path) + u": File too large");
    }
    EXPECT_EQ(FileBytes(path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    // The one entry is the old file: the partly written new one has been removed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

}  // namespace
}  // namespace serial
