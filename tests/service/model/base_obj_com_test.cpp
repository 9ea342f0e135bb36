/*
 * Exercises the COM face of the device objects through TestDevice: range checks, property puts
 * with their sending and dirty flag, packets passed down a tree of objects, walking that tree
 * through IDispatch, and saving and loading documents. Calls report an HRESULT, and the words of a
 * failure are fetched separately through ErrorText, so many checks come in pairs. The get_ and
 * put_ methods are called without a lock, while direct calls such as SetDirty, ReceivePacket and
 * Detach are made under a CQVXBaseObj::Guard. Objects adopted into a tree are detached again
 * before a test ends.
 */
#include "service/model/base_obj_com.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "service/codec/text_packet.h"
#include "tests/support/file_faults.h"
#include "tests/support/shared_folder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_device.h"

namespace {

using testdev::EventSink;
using testdev::TestDevice;
using Ptr = com::ComPtr<TestDevice>;

// The "(none)" makes a failure that left no error info show up as a text mismatch.
std::u16string ErrorText() {
    const std::optional<com::ErrorInfo> info = com::TakeErrorInfo();
    return info ? info->description : u"(none)";
}

// Widens byte by byte, so it suits only paths in ASCII.
BSTR Wide(const std::filesystem::path& path) {
    const std::string text = path.string();
    return BSTR(text.begin(), text.end());
}

TEST(PropertyModel, RangeChecksTable) {
    struct Case {
        const char* what;
        std::optional<RangeError> error;
        std::optional<std::u16string> text;
    };

    // Real values are judged after rounding to hundredths: 20.004 becomes 20.00 and passes, while
    // 20.01 stays above the bound. In the text a bound of -100 appears as -1e+02. Reversed bounds
    // are an error of their own, even for 5 between 1 and 10. The expected texts are compared
    // letter by letter, spelling included.
    const Case cases[] = {
        {"real inside by rounding", CheckRangeReal(20.004, -65, 20), std::nullopt},
        {"real above", CheckRangeReal(20.01, -65, 20), u"Value must be between -65 and 20."},
        {"real bound in exponent form",
         CheckRangeReal(-101, -100, 0),
         u"Value must be between -1e+02 and 0."},
        {"integer bounds reversed",
         CheckRange(5, 10, 1),
         u"Lower boundary is greater then upper boundary."},
        {"real bounds reversed",
         CheckRangeReal(0, 1, -1),
         u"Lower boundary is greater then upper boundary."},
        {"short below", CheckRangeShort(-1, 0, 2), u"Value must be between 0 and 2."},
        {"short at the bound", CheckRangeShort(2, 0, 2), std::nullopt},
    };
    for (const Case& c : cases) {
        // Must hold before the text is compared, since a row that expects an error would otherwise
        // read an empty optional.
        ASSERT_EQ(c.error.has_value(), c.text.has_value()) << c.what;
        if (c.text) {
            EXPECT_EQ(c.error->text, *c.text) << c.what;
        }
    }
    // Halves round away from zero: 0.125 is 12.5 hundredths and gives 13, and the negative value
    // gives -13. 20.004 is 2000.4 hundredths and gives 2000.
    EXPECT_EQ(ToHundredthsShort(0.125), 13);
    EXPECT_EQ(ToHundredthsShort(-0.125), -13);
    EXPECT_EQ(ToHundredthsShort(20.004), 2000);
}

TEST(PropertyModel, GainPutsStoreSendAndRefuse) {
    Ptr device = TestDevice::Create({});
    // An accepted put does three things: it stores the value in hundredths, sends the property
    // once and sets the dirty flag.
    ASSERT_EQ(device->put_Gain(20.004), S_OK);
    EXPECT_EQ(device->GainHundredths(), 2000);
    EXPECT_EQ(device->Sent(), std::vector<ePropertyOrd>{PRP_GAIN});
    VARIANT_BOOL dirty = VARIANT_FALSE;
    ASSERT_EQ(device->get_Dirty(&dirty), S_OK);
    EXPECT_EQ(dirty, VARIANT_TRUE);

    // A refused value must leave the stored one as it was.
    EXPECT_EQ(device->put_Gain(20.01), kErrRange);
    EXPECT_EQ(ErrorText(), u"Value must be between -65 and 20.");
    EXPECT_EQ(device->GainHundredths(), 2000);

    // An equal value sends nothing and leaves the dirty flag as it was.
    {
        CQVXBaseObj::Guard guard(*device);
        device->SetDirty(false);
    }
    // Equality is judged on the stored hundredths: 20 gives 2000, the same as the earlier 20.004.
    // The number of sends therefore stays at one.
    ASSERT_EQ(device->put_Gain(20), S_OK);
    EXPECT_EQ(device->Sent().size(), 1u);
    ASSERT_EQ(device->get_Dirty(&dirty), S_OK);
    EXPECT_EQ(dirty, VARIANT_FALSE);
}

TEST(PropertyModel, ReceivedMuteTwoTogglesAndRewritesThePacket) {
    Ptr site = TestDevice::Create({ID_QVXSite, grp_UNKNOWN, true});
    Ptr unit = TestDevice::Create({ID_QVXUnitObj, grp_U, false});
    Ptr line = TestDevice::Create({ID_QVXInput, grp_L, false});
    // The line sits two levels below the site, at index 4 of its unit, which is where the packet
    // text below points. The packet is given to the site and has to find its way down.
    site->Adopt(*unit, 0, 0);
    unit->Adopt(*line, 1, 4);
    // Starts the line muted, as the first step expects. The sink is advised only afterwards, so
    // this change is not among its events.
    ASSERT_EQ(line->put_Mute(1), S_OK);
    auto sink = com::Make<EventSink>();
    testdev::Advise(line.Get(), sink.Get());

    struct Step {
        std::uint8_t before;
        std::uint8_t after;
        std::int32_t packetCarries;
    };

    // The argument 2 asks for a toggle. The first pass turns 1 into 0 and the second 0 into 1, and
    // each time the packet must afterwards carry the new state in place of the 2. As it is
    // rewritten, each pass parses a fresh one.
    for (const Step& step : {Step{1, 0, 0}, Step{0, 1, 1}}) {
        CQVXTextPacket text;
        ASSERT_TRUE(text.Parse("#30 MUTE 4 L 2"));
        CQVXBinPacket packet;
        ASSERT_TRUE(text.ToBinPacket(&packet));
        ASSERT_EQ(line->MuteByte(), step.before);
        {
            CQVXBaseObj::Guard guard(*site);
            EXPECT_TRUE(site->ReceivePacket(packet));
        }
        EXPECT_EQ(line->MuteByte(), step.after);
        EXPECT_EQ(packet.GetToggleArg(), step.packetCarries);
    }
    // One event per received packet, although the change came from a packet and not from a put.
    EXPECT_EQ(sink->Get().data, (std::vector<ePropertyOrd>{PRP_MUTE, PRP_MUTE}));
    CQVXBaseObj::Guard guard(*site);
    // Taken apart from the leaf upwards, under the guard of the root.
    line->Detach();
    unit->Detach();
}

TEST(PropertyModel, TextAndAddressHelpers) {
    Ptr device = TestDevice::Create({});
    CQVXBaseObj::Guard guard(*device);
    // The text setter answers whether the field changed. "abcde" does not fit in five places with
    // its terminating NUL and is refused, "ab" is already there, and "abcd" just fits.
    char16_t name[5] = u"ab";
    EXPECT_FALSE(device->SetWideProperty(PRP_NAME, name, 5, u"abcde", true, false));
    EXPECT_FALSE(device->SetWideProperty(PRP_NAME, name, 5, u"ab", true, false));
    EXPECT_TRUE(device->SetWideProperty(PRP_NAME, name, 5, u"abcd", true, false));
    EXPECT_EQ(std::u16string_view(name), u"abcd");

    // Narrow fields take the service's code page: U+2122 is 0x99.
    char narrow[8] = "";
    EXPECT_TRUE(device->SetAnsiProperty(PRP_NAME, narrow, 8, u"a\u2122", true, false));
    EXPECT_EQ(std::string(narrow), "a\x99");

    std::uint32_t address = 7;
    EXPECT_FALSE(device->SetIPAddressProperty(PRP_IPADDR, address, false, u"0.0.0.0", true, false));
    EXPECT_EQ(address, 0u);
    std::optional<RangeError> error =
        device->SetIPAddressProperty(PRP_IPADDR, address, false, u"10.0.0.255", true, false);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text, u"Invalid IP Address.");
    error =
        device->SetIPAddressProperty(PRP_IPADDR, address, false, u"1010.100.100.100", true, false);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text, u"Too many characters.");
    EXPECT_FALSE(
        device->SetIPAddressProperty(PRP_IPADDR, address, false, u"10.1.2.3", true, false));
    // Turning the stored number back into text checks the byte order as well.
    EXPECT_EQ(GetIPAddressText(address), u"10.1.2.3");

    char mail[42] = "";
    error = device->SetEmailProperty(mail, 42, u"nobody", false);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text, u"Email address is invalid.");
    EXPECT_FALSE(device->SetEmailProperty(mail, 42, u"a@b.c", false));
    EXPECT_EQ(std::string(mail), "a@b.c");
}

TEST(ComFace, ChildrenAndParentThroughDispatch) {
    Ptr unit = TestDevice::Create({ID_QVXUnitObj, grp_U, false});
    Ptr first = TestDevice::Create({});
    Ptr second = TestDevice::Create({});
    com::ComPtr<IDispatch> child;
    // Having no child is not an error: the call returns S_OK with a null pointer. The same marks
    // the end of the list after the last child.
    ASSERT_EQ(unit->get_FirstChild(child.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_FALSE(child);
    unit->Adopt(*first, 1, 1);
    unit->Adopt(*second, 1, 2);

    ASSERT_EQ(unit->get_FirstChild(child.ReleaseAndGetAddressOf()), S_OK);
    // The pointers themselves are compared, so the walk must return the same interface pointer as
    // GetDispatch. Children come in the order of adoption.
    EXPECT_EQ(child.Get(), first->GetDispatch().Get());
    com::ComPtr<IDispatch> next;
    ASSERT_EQ(unit->get_NextChild(child.Get(), next.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(next.Get(), second->GetDispatch().Get());
    ASSERT_EQ(unit->get_NextChild(next.Get(), child.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_FALSE(child);
    ASSERT_EQ(second->get_Parent(child.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(child.Get(), unit->GetDispatch().Get());

    int count = 0;
    ASSERT_EQ(unit->get_ChildCount(&count), S_OK);
    EXPECT_EQ(count, 2);
    LONG type = 0;
    ASSERT_EQ(unit->get_TypeID(&type), S_OK);
    EXPECT_EQ(type, ID_QVXUnitObj);
    CQVXBaseObj::Guard guard(*unit);
    first->Detach();
    second->Detach();
}

TEST(ComFace, IsObjectDifferentVetsThePointer) {
    Ptr a = TestDevice::Create({});
    Ptr b = TestDevice::Create({});
    VARIANT_BOOL different = VARIANT_TRUE;
    // Compares the contents and not the identity: two fresh devices count as equal until the gain
    // of one changes.
    ASSERT_EQ(a->get_IsObjectDifferent(b->GetDispatch().Get(), &different), S_OK);
    EXPECT_EQ(different, VARIANT_FALSE);
    ASSERT_EQ(b->put_Gain(1), S_OK);
    ASSERT_EQ(a->get_IsObjectDifferent(b->GetDispatch().Get(), &different), S_OK);
    EXPECT_EQ(different, VARIANT_TRUE);

    EXPECT_EQ(a->get_IsObjectDifferent(nullptr, &different), kErrNotFound);
    EXPECT_EQ(ErrorText(), u"Other object is NULL.");
    auto stranger = com::Make<EventSink>();
    // The sink is a valid COM object but not a device, so it must be recognised and refused before
    // it is used as one. The code is the same as for null; only the text tells them apart.
    EXPECT_EQ(
        a->get_IsObjectDifferent(static_cast<_IQVXBaseObjEvents*>(stranger.Get()), &different),
        kErrNotFound);
    EXPECT_EQ(ErrorText(), u"Bad Pointer.");
}

// A unit with one channel and a file path in a temporary folder. The tests change the gain on the
// channel but save and load through the unit, so they also show that the child's state travels
// with the document.
struct DocumentFixture : ::testing::Test {
    DocumentFixture() {
        unit = TestDevice::Create({ID_QVXUnitObj, grp_U, false});
        channel = TestDevice::Create({});
        unit->Adopt(*channel, 1, 3);
        file = dir.Path() / "unit.qvo";
    }

    // The channel leaves its parent before the members are released. The guard is a local, so it
    // is given up while the unit still exists.
    ~DocumentFixture() override {
        CQVXBaseObj::Guard guard(*unit);
        channel->Detach();
    }

    // Asks the unit, which also turns dirty when its channel changes.
    VARIANT_BOOL Dirty() {
        VARIANT_BOOL dirty = VARIANT_FALSE;
        EXPECT_EQ(unit->get_Dirty(&dirty), S_OK);
        return dirty;
    }

    test::TempDir dir;
    std::filesystem::path file;
    Ptr unit;
    Ptr channel;
};

TEST_F(DocumentFixture, SaveAndOpenRoundTripWithTheChildren) {
    ASSERT_EQ(channel->put_Gain(-6), S_OK);
    ASSERT_EQ(unit->SaveDocument(Wide(file), VARIANT_FALSE, VARIANT_TRUE), S_OK);
    EXPECT_EQ(Dirty(), VARIANT_FALSE);
    // The plain store image, no marker before it.
    std::ifstream in(file, std::ios::binary);
    unsigned char magic[4] = {};
    in.read(reinterpret_cast<char*>(magic), 4);
    EXPECT_EQ(magic[0], 0x88);
    EXPECT_EQ(magic[1], 0xFF);

    // A different gain after the save, so that loading has something to undo: 7 must go back to
    // -6, stored as -600.
    ASSERT_EQ(channel->put_Gain(7), S_OK);
    // An empty name reopens the kept document name.
    ASSERT_EQ(unit->OpenDocument(u"", VARIANT_FALSE, VARIANT_FALSE), S_OK);
    EXPECT_EQ(channel->GainHundredths(), -600);
    EXPECT_EQ(Dirty(), VARIANT_FALSE);
    VARIANT_BOOL hasDocument = VARIANT_FALSE;
    // Asked of the channel, although the document was saved through the unit: a child answers for
    // the tree it belongs to.
    ASSERT_EQ(channel->get_HasDocument(&hasDocument), S_OK);
    EXPECT_EQ(hasDocument, VARIANT_TRUE);
}

TEST_F(DocumentFixture, NamesAndMissingFilesAreRefused) {
    // Without a name given or kept from before, both directions fail with the range code, whereas
    // a path that cannot be opened gives kErrNotFound.
    EXPECT_EQ(unit->SaveDocument(u"", VARIANT_TRUE, VARIANT_TRUE), kErrRange);
    EXPECT_EQ(ErrorText(), u"No document name was specified to save.");
    EXPECT_EQ(unit->OpenDocument(u"", VARIANT_TRUE, VARIANT_FALSE), kErrRange);
    EXPECT_EQ(ErrorText(), u"No document name was specified to load.");
    EXPECT_EQ(unit->OpenDocument(Wide(dir.Path() / "missing.qvo"), VARIANT_TRUE, VARIANT_FALSE),
              kErrNotFound);
    EXPECT_EQ(ErrorText(), u"Failed to open file for reading.");
    // A folder is refused with the same words as a missing file.
    EXPECT_EQ(unit->OpenDocument(Wide(dir.Path()), VARIANT_TRUE, VARIANT_FALSE), kErrNotFound);
    EXPECT_EQ(ErrorText(), u"Failed to open file for reading.");
    EXPECT_EQ(unit->put_DocumentName(BSTR(260, u'a')), kErrRange);
}

TEST_F(DocumentFixture, DamagedImageLeavesObjectAndDocumentAlone) {
    ASSERT_EQ(channel->put_Gain(-6), S_OK);
    ASSERT_EQ(unit->SaveDocument(Wide(file), VARIANT_FALSE, VARIANT_TRUE), S_OK);
    // Cuts three bytes off the end, so the image starts well and breaks late. The load must notice
    // this before it changes anything: the gain stays at 200 and does not become the saved -600.
    std::filesystem::resize_file(file, std::filesystem::file_size(file) - 3);
    ASSERT_EQ(channel->put_Gain(2), S_OK);
    EXPECT_EQ(unit->OpenDocument(Wide(file), VARIANT_FALSE, VARIANT_FALSE), kErrNotFound);
    EXPECT_EQ(ErrorText(), u"Failed to copy data from file stream");
    EXPECT_EQ(channel->GainHundredths(), 200);
    VARIANT_BOOL hasDocument = VARIANT_FALSE;
    ASSERT_EQ(unit->get_HasDocument(&hasDocument), S_OK);
    EXPECT_EQ(hasDocument, VARIANT_TRUE);
}

TEST_F(DocumentFixture, SaveToAForeignLinkInASharedFolder_TheErrorNamesTheLinkAndTheRule) {
    // Only the superuser can create a link that belongs to another user, so the case is skipped
    // for others.
    if (geteuid() != 0) {
        GTEST_SKIP() << test::kSharedFolderNeedsSuperuser;
    }
    const std::filesystem::path link = test::MakeForeignLink(dir.Path(), "unit.qvo");
    EXPECT_EQ(unit->SaveDocument(Wide(link), VARIANT_FALSE, VARIANT_TRUE), kErrNotFound);
    EXPECT_EQ(ErrorText(), com::Utf8ToUtf16Lossy(test::RefusedLinkWords(link)));
    // The file behind the link must still hold its three bytes, which shows that the refusal came
    // before any writing.
    EXPECT_EQ(test::FileBytes(dir.Path() / "home" / "doc"), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(DocumentFixture, WriteFailureLeavesTheOldFileAndTheDirtyFlag) {
    ASSERT_EQ(unit->SaveDocument(Wide(file), VARIANT_FALSE, VARIANT_TRUE), S_OK);
    const auto before = std::filesystem::file_size(file);
    ASSERT_EQ(channel->put_Gain(-6), S_OK);
    HRESULT saved = S_OK;
    {
        // The block lasts for this scope only; the checks after it need the folder back to normal.
        test::BlockedFolder blocked(file.parent_path());
        if (!blocked.Blocks()) {
            GTEST_SKIP() << "the folder cannot be blocked here";
        }
        saved = unit->SaveDocument(Wide(file), VARIANT_FALSE, VARIANT_TRUE);
    }
    EXPECT_EQ(saved, kErrNotFound);
    EXPECT_EQ(ErrorText(),
              u"Failed to open file for writing " + Wide(file) + u": Permission denied");
    // A failed save must keep the flag set, as the change to -6 is still unsaved.
    EXPECT_EQ(Dirty(), VARIANT_TRUE);
    EXPECT_EQ(std::filesystem::file_size(file), before);
    // Loading the old file gives gain 0, the value from the first save, so its content has
    // survived and not just its size.
    ASSERT_EQ(unit->OpenDocument(Wide(file), VARIANT_FALSE, VARIANT_FALSE), S_OK);
    EXPECT_EQ(channel->GainHundredths(), 0);
}

// The file was opened and its write failed: the error names it and says so in the system's
// words.
TEST_F(DocumentFixture, FullDiskSaysWhatFailedAndLeavesTheOldFileAndTheDirtyFlag) {
    ASSERT_EQ(unit->SaveDocument(Wide(file), VARIANT_FALSE, VARIANT_TRUE), S_OK);
    const std::vector<std::uint8_t> before = test::FileBytes(file);
    ASSERT_EQ(channel->put_Gain(-6), S_OK);
    HRESULT saved = S_OK;
    {
        // With a limit of 16 bytes the file can be opened but the image does not fit, so the write
        // fails and not the open. The limit ends with the scope, before the file is read again.
        test::FileSizeLimit full(16);
        ASSERT_TRUE(full.Limits());
        saved = unit->SaveDocument(Wide(file), VARIANT_FALSE, VARIANT_TRUE);
    }
    EXPECT_EQ(saved, kErrNotFound);
    EXPECT_EQ(ErrorText(), Wide(file) + u": File too large");
    EXPECT_EQ(Dirty(), VARIANT_TRUE);
    EXPECT_EQ(test::FileBytes(file), before);
}

TEST_F(DocumentFixture, ConvertedQfsLooksAtTheFirstFourBytes) {
    const std::filesystem::path old = dir.Path() / "old.qfs";
    // The stream is a temporary that is closed at the end of the statement, so the file is
    // complete when it is examined. The space ends the last hex escape.
    std::ofstream(old, std::ios::binary) << "\xFF\xFF\xFF\xFF rest";
    VARIANT_BOOL converted = VARIANT_FALSE;
    ASSERT_EQ(unit->get_IsConvertedQfs(Wide(old), &converted), S_OK);
    EXPECT_EQ(converted, VARIANT_TRUE);
    ASSERT_EQ(unit->SaveDocument(Wide(file), VARIANT_FALSE, VARIANT_FALSE), S_OK);
    // A file saved just now must not be taken for a converted one, and a missing file is an error
    // rather than a plain no.
    ASSERT_EQ(unit->get_IsConvertedQfs(Wide(file), &converted), S_OK);
    EXPECT_EQ(converted, VARIANT_FALSE);
    EXPECT_EQ(unit->get_IsConvertedQfs(Wide(dir.Path() / "none"), &converted), kErrNotFound);
}

}  // namespace
