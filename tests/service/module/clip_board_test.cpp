/*
 * Drives the clipboard COM object together with test devices, all working on one
 * core::ServerClipboard. Devices put copies into the server's store; the COM object then answers
 * what can be pasted, clears the store, saves it as a document and sends change events to its
 * clients. The fixture wires these parts up in a fixed order, and the tests go from plain copy and
 * clear through events and failing saves to copy, paste and clear racing on three threads.
 */
#include "service/module/clip_board.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/com/class_factory.h"
#include "tests/support/file_faults.h"
#include "tests/support/shared_folder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_device.h"

namespace {

using testdev::TestDevice;
using Ptr = com::ComPtr<TestDevice>;

// Client side of the clipboard events: it counts the calls, so a test can compare the count with
// the number of changes it made.
class ClipSink : public com::Object<com::DispatchImpl<_IQVXClipBoardEvents>> {
  public:
    HRESULT ClipboardChanged() override {
        ++heard;
        return S_OK;
    }

    std::atomic<int> heard{0};
};

struct ClipboardFixture : ::testing::Test {
    // Members are initialised in the order of their declaration, so the store exists before the
    // server clipboard built on it, and the server before the factory whose creator hands it to
    // the COM object. Release runs the other way round.
    ClipboardFixture()
        : server(std::make_shared<core::ServerClipboard>(store)),
          factory(com::Make<com::SingletonClassFactory<CCOMQVXClipBoard>>([this] {
              return std::make_unique<com::GlobalObject<CCOMQVXClipBoard>>(server, nullptr);
          })) {
        clipboard = Activate();
        unit = TestDevice::Create({ID_QVXUnitObj, grp_U, false});
        // The clipboard is set on the unit alone, yet copies made by the two adopted channels
        // reach it too, as the CanPaste checks show.
        unit->SetClipboard(server);
        output = TestDevice::Create({ID_QVXOutput, grp_O, false});
        mic = TestDevice::Create({ID_QVXMIC, grp_M, false});
        unit->Adopt(*output, 1, 1);
        unit->Adopt(*mic, 1, 1);
    }

    // The channels leave the unit while it is still alive and guarded. The guard ends with this
    // body, before the members are released, so it does not outlive the unit it holds.
    ~ClipboardFixture() override {
        CQVXBaseObj::Guard guard(*unit);
        output->Detach();
        mic->Detach();
    }

    // Asks the factory for the clipboard the way a client would. The factory is a singleton one,
    // so a second call yields the same object.
    com::ComPtr<IQVXClipBoard> Activate() {
        com::ComPtr<IQVXClipBoard> object;
        EXPECT_EQ(
            factory->CreateInstance(nullptr,
                                    IQVXClipBoard::kIid,
                                    reinterpret_cast<void**>(object.ReleaseAndGetAddressOf())),
            S_OK);
        return object;
    }

    // Subscribes a new sink by the usual connection point steps: query the container, find the
    // point for the event interface, advise. No test unsubscribes, so the cookie is not kept; the
    // caller reads the count from the returned sink.
    com::ComPtr<ClipSink> Listen(IQVXClipBoard* object) {
        auto sink = com::Make<ClipSink>();
        com::ComPtr<IConnectionPointContainer> container =
            com::QueryAs<IConnectionPointContainer>(object);
        com::ComPtr<IConnectionPoint> point;
        container->FindConnectionPoint(_IQVXClipBoardEvents::kIid, point.ReleaseAndGetAddressOf());
        DWORD cookie = 0;
        point->Advise(static_cast<_IQVXClipBoardEvents*>(sink.Get()), &cookie);
        return sink;
    }

    // The result starts as VARIANT_FALSE, so a call that fails without writing it is reported and
    // reads as "cannot paste".
    bool CanPaste(eObjectType type) {
        VARIANT_BOOL can = VARIANT_FALSE;
        EXPECT_EQ(clipboard->get_CanPaste(type, &can), S_OK);
        return can == VARIANT_TRUE;
    }

    mem::CMemObjCollection store;  // the module's object store
    std::shared_ptr<core::ServerClipboard> server;
    com::ComPtr<com::SingletonClassFactory<CCOMQVXClipBoard>> factory;
    com::ComPtr<IQVXClipBoard> clipboard;
    Ptr unit;
    Ptr output;
    Ptr mic;
};

TEST_F(ClipboardFixture, CanPasteByTypeAfterCopyAndNothingAfterClear) {
    ASSERT_EQ(clipboard->Clear(), S_OK);
    EXPECT_FALSE(CanPaste(ID_QVXOutput));
    EXPECT_FALSE(CanPaste(ID_QVXMIC));
    // The second argument of Copy says whether to clear first. The two mic copies further down
    // show the difference: with FALSE the output stays pasteable, with TRUE it is gone.
    ASSERT_EQ(output->Copy(VARIANT_FALSE, VARIANT_TRUE), S_OK);
    EXPECT_TRUE(CanPaste(ID_QVXOutput));
    EXPECT_FALSE(CanPaste(ID_QVXMIC));
    // Copy without clearing adds; with clearing starts over.
    ASSERT_EQ(mic->Copy(VARIANT_FALSE, VARIANT_FALSE), S_OK);
    EXPECT_TRUE(CanPaste(ID_QVXOutput));
    ASSERT_EQ(mic->Copy(VARIANT_FALSE, VARIANT_TRUE), S_OK);
    EXPECT_FALSE(CanPaste(ID_QVXOutput));
    EXPECT_TRUE(CanPaste(ID_QVXMIC));
    ASSERT_EQ(clipboard->Clear(), S_OK);
    EXPECT_FALSE(CanPaste(ID_QVXMIC));
    // Starts as TRUE so that the expected FALSE has to come from the call itself.
    VARIANT_BOOL can = VARIANT_TRUE;
    ASSERT_EQ(mic->get_CanPaste(&can), S_OK);
    EXPECT_EQ(can, VARIANT_FALSE);
}

TEST_F(ClipboardFixture, EveryClientHearsClearAndCopy) {
    com::ComPtr<IQVXClipBoard> second = Activate();
    EXPECT_EQ(second.Get(), clipboard.Get());
    com::ComPtr<ClipSink> one = Listen(clipboard.Get());
    com::ComPtr<ClipSink> two = Listen(second.Get());
    // Clear counts as a change even though nothing was copied before it. With the copy that
    // follows, both sinks arrive at 2.
    ASSERT_EQ(clipboard->Clear(), S_OK);
    ASSERT_EQ(output->Copy(VARIANT_TRUE, VARIANT_FALSE), S_OK);
    EXPECT_EQ(one->heard, 2);
    EXPECT_EQ(two->heard, 2);
}

TEST_F(ClipboardFixture, SaveAsDocumentWritesWhatOpenDocumentReads) {
    test::TempDir dir;
    // An empty name is refused with an error text, and the directory must stay empty, so no file
    // is created on the way.
    EXPECT_EQ(clipboard->SaveAsDocument(u""), kErrRange);
    const std::optional<com::ErrorInfo> info = com::TakeErrorInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->description, u"No document name was specified to save as.");
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));

    // The value to follow through the file: a gain of -9 set here must come back from the other
    // device as -900, because GainHundredths counts in hundredths.
    ASSERT_EQ(output->put_Gain(-9), S_OK);
    ASSERT_EQ(output->Copy(VARIANT_FALSE, VARIANT_TRUE), S_OK);
    const std::string path = (dir.Path() / "clip.qvo").string();
    const BSTR name(path.begin(), path.end());
    ASSERT_EQ(clipboard->SaveAsDocument(name), S_OK);

    // Another output channel number takes the record by the relative lookup.
    Ptr other = TestDevice::Create({ID_QVXOutput, grp_O, false});
    {
        // The saved output was adopted with 1, 1, so the 7 makes the second number differ. The
        // index is changed under the device's own guard.
        CQVXBaseObj::Guard guard(*other);
        other->SetIndex(1, 7);
    }
    ASSERT_EQ(other->OpenDocument(name, VARIANT_FALSE, VARIANT_FALSE), S_OK);
    EXPECT_EQ(other->GainHundredths(), -900);
}

// The file was opened and its write failed: the error names it and says so in the system's
// words.
TEST_F(ClipboardFixture, SaveAsDocumentOnAFullDisk_SaysWhatFailed) {
    test::TempDir dir;
    ASSERT_EQ(output->Copy(VARIANT_FALSE, VARIANT_TRUE), S_OK);
    const std::string path = (dir.Path() / "clip.qvo").string();
    HRESULT saved = S_OK;
    {
        test::FileSizeLimit full(16);
        // Stops here if the limit is not in force, because the save could then succeed and the
        // checks on the error would mean nothing.
        ASSERT_TRUE(full.Limits());
        saved = clipboard->SaveAsDocument(BSTR(path.begin(), path.end()));
    }
    EXPECT_EQ(saved, kErrNotFound);
    const std::optional<com::ErrorInfo> info = com::TakeErrorInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->description, com::Utf8ToUtf16Lossy(path) + u": File too large");
    // The failed save must not leave a partly written file behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST_F(ClipboardFixture, SaveAsDocumentToAForeignLinkInASharedFolder_TheErrorNamesTheLink) {
    // The shared folder setup needs root, so the test is skipped for an ordinary user.
    if (geteuid() != 0) {
        GTEST_SKIP() << test::kSharedFolderNeedsSuperuser;
    }
    test::TempDir dir;
    ASSERT_EQ(output->Copy(VARIANT_FALSE, VARIANT_TRUE), S_OK);
    const std::string link = test::MakeForeignLink(dir.Path(), "clip.qvo").string();
    EXPECT_EQ(clipboard->SaveAsDocument(BSTR(link.begin(), link.end())), kErrNotFound);
    const std::optional<com::ErrorInfo> info = com::TakeErrorInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->description, com::Utf8ToUtf16Lossy(test::RefusedLinkWords(link)));
    // The document under home must keep its bytes 1, 2, 3: a refused save writes nothing to it.
    EXPECT_EQ(test::FileBytes(dir.Path() / "home" / "doc"), (std::vector<std::uint8_t>{1, 2, 3}));
}

// Three threads work on one server clipboard for 300 rounds each. A paste must return S_OK even if
// a clear has just emptied the clipboard.
TEST_F(ClipboardFixture, ClearRacingCopyAndPasteNeverSeesHalfACopy) {
    Ptr target = TestDevice::Create({ID_QVXOutput, grp_O, false});
    target->SetClipboard(server);
    constexpr int kRounds = 300;
    std::thread copier([&] {
        for (int i = 0; i < kRounds; ++i) {
            EXPECT_EQ(output->put_Gain(i % 20), S_OK);
            EXPECT_EQ(unit->Copy(VARIANT_TRUE, VARIANT_FALSE), S_OK);
        }
    });
    std::thread paster([&] {
        for (int i = 0; i < kRounds; ++i) {
            EXPECT_EQ(target->Paste(VARIANT_FALSE), S_OK);
        }
    });
    std::thread clearer([&] {
        for (int i = 0; i < kRounds; ++i) {
            EXPECT_EQ(clipboard->Clear(), S_OK);
            // A copy of the unit holds the unit and both its channels, or nothing.
            auto operation = server->OperationLock();
            // A copy may finish between Clear and the lock, so 3 is as valid as 0. The copies do
            // not clear first, so a count that stays at 3 also means that a repeated copy replaces
            // the earlier one instead of adding to it.
            const std::size_t count = server->Store().GetCount();
            EXPECT_TRUE(count == 0 || count == 3) << count;
        }
    });
    copier.join();
    paster.join();
    clearer.join();
}

}  // namespace
