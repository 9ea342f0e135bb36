/*
 * Checks the error record that a failing call leaves for its caller. ReportError stores a
 * description, source and interface id and hands back the same result code; TakeErrorInfo returns
 * the record and empties the slot. Each thread has one slot, and a later report replaces an
 * earlier one. Range errors build their text from the limits, and a separate test covers the
 * answer to which interfaces support error information.
 */
#include "platform/com/error_info.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

constexpr CLSID kListener = com::MakeGuid("{E9C47F57-A507-47ce-A5CD-A32C68402A9D}");
constexpr IID kInterface = com::MakeGuid("{11111111-2222-3333-4444-555555555555}");

class ErrorInfoTest : public ::testing::Test {
  protected:
    // The slot belongs to the thread and outlives a test, so it is emptied before and after each
    // one.
    void SetUp() override { com::ClearErrorInfo(); }

    void TearDown() override { com::ClearErrorInfo(); }
};

TEST_F(ErrorInfoTest, Take_ReadsAndClears) {
    EXPECT_FALSE(com::TakeErrorInfo());
    EXPECT_EQ(com::ReportError(kErrNotFound, u"No parent to this listener.", kInterface, kListener),
              kErrNotFound);
    const std::optional<com::ErrorInfo> info = com::TakeErrorInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->description, u"No parent to this listener.");
    // A class id given as the source is stored as text in upper case: 47ce in the constant reads
    // 47CE here.
    EXPECT_EQ(info->source, u"{E9C47F57-A507-47CE-A5CD-A32C68402A9D}");
    EXPECT_EQ(info->iid, kInterface);
    EXPECT_FALSE(com::TakeErrorInfo());
}

TEST_F(ErrorInfoTest, Set_ReplacesTheEarlierError) {
    com::ReportError(E_FAIL, u"first", kInterface, u"Pellitor.QVXSerial");
    com::ReportError(E_FAIL, u"second", kInterface, u"Pellitor.QVXSerial");
    const std::optional<com::ErrorInfo> info = com::TakeErrorInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->description, u"second");
    EXPECT_EQ(info->source, u"Pellitor.QVXSerial");
}

TEST_F(ErrorInfoTest, EachThread_KeepsItsOwn) {
    com::ReportError(E_FAIL, u"main thread", kInterface, kListener);
    std::optional<com::ErrorInfo> seenByOther;
    std::optional<com::ErrorInfo> otherOwn;
    std::thread other([&] {
        seenByOther = com::TakeErrorInfo();
        com::ReportError(E_FAIL, u"other thread", kInterface, kListener);
        otherOwn = com::TakeErrorInfo();
        // Never taken, so it is still in that thread's slot when the thread ends; the main thread
        // must read its own text all the same.
        com::ReportError(E_FAIL, u"left behind", kInterface, kListener);
    });
    other.join();
    EXPECT_FALSE(seenByOther);
    ASSERT_TRUE(otherOwn);
    EXPECT_EQ(otherOwn->description, u"other thread");
    const std::optional<com::ErrorInfo> mine = com::TakeErrorInfo();
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->description, u"main thread");
}

TEST_F(ErrorInfoTest, RangeError_BuildsTheSystemsTextAndCode) {
    EXPECT_EQ(com::ReportRangeError(-65, 20, kInterface, kListener), kErrRange);
    EXPECT_EQ(kErrRange, static_cast<HRESULT>(0x80040202u));
    const std::optional<com::ErrorInfo> info = com::TakeErrorInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->description, u"Value must be between -65 and 20.");
    EXPECT_EQ(com::RangeErrorText(0, 31), u"Value must be between 0 and 31.");
    // This overload takes limits already formatted as text and inserts them unchanged.
    EXPECT_EQ(com::RangeErrorText(u"-1e+02", u"20"), u"Value must be between -1e+02 and 20.");
}

struct IFirst : IUnknown {
    static constexpr IID kIid = com::MakeGuid("{00000000-0000-0000-0000-0000000000A1}");
    using BaseInterface = IUnknown;
};

class SupportsFirst final : public com::SupportErrorInfoImpl<IFirst> {
  public:
    HRESULT QueryInterface(const IID&, void**) override { return E_NOTIMPL; }

    ULONG AddRef() override { return 1; }

    // The object lives on the stack, so the counts are constants and a release never deletes it.
    ULONG Release() override { return 1; }
};

TEST(SupportErrorInfo, AnswersForListedInterfacesOnly) {
    SupportsFirst impl;
    EXPECT_EQ(impl.InterfaceSupportsErrorInfo(IFirst::kIid), S_OK);
    // IUnknown is the base of IFirst but is not listed itself. The answer is S_FALSE, which is a
    // success code, so callers must compare with S_OK.
    EXPECT_EQ(impl.InterfaceSupportsErrorInfo(IID_IUnknown), S_FALSE);
}

}  // namespace
