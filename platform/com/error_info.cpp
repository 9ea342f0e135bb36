/*
 * Keeps one optional error record per thread, reached through a slot pointer fetched on each call,
 * and builds the records failing members leave there. ReportRangeError and both ReportError
 * overloads end in SetErrorInfo and hand back the HRESULT, so a caller must take the record on the
 * same thread before another report replaces it.
 */
#include "platform/com/error_info.h"

#include <string>
#include <utility>

#include "platform/com/process_state.h"

namespace com {

void SetErrorInfo(ErrorInfo info) {
    *tessaryn_com_thread_error_info() = std::move(info);
}

void ClearErrorInfo() {
    tessaryn_com_thread_error_info()->reset();
}

std::optional<ErrorInfo> TakeErrorInfo() {
    std::optional<ErrorInfo>* slot = tessaryn_com_thread_error_info();
    // The exchange empties the slot as it reads, so a second take without a new report gives none.
    return std::exchange(*slot, std::nullopt);
}

HRESULT ReportError(HRESULT hr,
                    std::u16string_view description,
                    const IID& iid,
                    std::u16string_view source) {
    SetErrorInfo(ErrorInfo{Bstr(description), Bstr(source), iid});
    return hr;
}

HRESULT ReportError(HRESULT hr,
                    std::u16string_view description,
                    const IID& iid,
                    const CLSID& source) {
    return ReportError(hr, description, iid, FormatGuidUtf16(source));
}

Bstr RangeErrorText(std::int64_t lower, std::int64_t upper) {
    const std::string lo = std::to_string(lower);
    const std::string hi = std::to_string(upper);
    // Decimal digits and the minus sign are ASCII, so widening each char is exact: -5 and 10 give
    // "Value must be between -5 and 10."
    return RangeErrorText(Bstr(lo.begin(), lo.end()), Bstr(hi.begin(), hi.end()));
}

Bstr RangeErrorText(std::u16string_view lower, std::u16string_view upper) {
    Bstr text = u"Value must be between ";
    text += lower;
    text += u" and ";
    text += upper;
    text += u".";
    return text;
}

HRESULT ReportRangeError(std::int64_t lower,
                         std::int64_t upper,
                         const IID& iid,
                         const CLSID& source) {
    return ReportError(kErrRange, RangeErrorText(lower, upper), iid, source);
}

}  // namespace com
