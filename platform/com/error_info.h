#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

namespace com {

// What a failing member tells its caller beyond the HRESULT.
struct ErrorInfo {
    Bstr description;
    Bstr source;  // the class that failed (its ProgID or braced CLSID)
    IID iid{};    // the interface whose member failed

    friend bool operator==(const ErrorInfo&, const ErrorInfo&) = default;
};

// Error info is kept per thread and shared by every module of the process (the program and the
// in-process servers it loaded): a member sets it on the thread it runs on, and its caller reads
// it there after a failed call. Reading clears it; setting replaces what was there.
void SetErrorInfo(ErrorInfo info);

void ClearErrorInfo();

// This thread's error info, cleared by the call; none when nothing was set.
std::optional<ErrorInfo> TakeErrorInfo();

// Sets the error info of this thread and returns `hr`, for `return ReportError(...)` in a
// failing member.
HRESULT ReportError(HRESULT hr,
                    std::u16string_view description,
                    const IID& iid,
                    std::u16string_view source);

// The same with the class's CLSID, in braced form, as the source.
HRESULT ReportError(HRESULT hr,
                    std::u16string_view description,
                    const IID& iid,
                    const CLSID& source);

// "Value must be between <lower> and <upper>." with both bounds as decimal integers.
Bstr RangeErrorText(std::int64_t lower, std::int64_t upper);

// The same with bounds the caller has written (real bounds are written by their own rule).
Bstr RangeErrorText(std::u16string_view lower, std::u16string_view upper);

// Reports a refused value with the range text; returns kErrRange (0x80040202).
HRESULT ReportRangeError(std::int64_t lower,
                         std::int64_t upper,
                         const IID& iid,
                         const CLSID& source);

}  // namespace com

// Lets a caller ask whether an interface of an object sets error info when it fails.
struct ISupportErrorInfo : IUnknown {
    static constexpr IID kIid = com::MakeGuid("{DF0B3D60-548F-101B-8E65-08002B2BD119}");
    using BaseInterface = IUnknown;

    // S_OK when the members of `iid` set error info, S_FALSE otherwise.
    virtual HRESULT InterfaceSupportsErrorInfo(const IID& iid) = 0;
};

inline constexpr IID IID_ISupportErrorInfo = ISupportErrorInfo::kIid;

namespace com {

// ISupportErrorInfo answering S_OK for exactly the interfaces listed.
template <Interface... Interfaces>
class SupportErrorInfoImpl : public ISupportErrorInfo {
  public:
    using InterfaceType = ISupportErrorInfo;

    HRESULT InterfaceSupportsErrorInfo(const IID& iid) override {
        return ((iid == Interfaces::kIid) || ...) ? S_OK : S_FALSE;
    }
};

}  // namespace com
