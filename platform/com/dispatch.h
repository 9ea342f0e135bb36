#pragma once

#include <cstdint>

#include "platform/com/unknown.h"

namespace com {
class Variant;
}  // namespace com

using VARIANT = com::Variant;
using DISPID = std::int32_t;
using LCID = std::uint32_t;

// The argument block and exception record of IDispatch::Invoke (defined in variant.h).
struct DISPPARAMS;
struct EXCEPINFO;

inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x400;

inline constexpr WORD DISPATCH_METHOD = 1;
inline constexpr WORD DISPATCH_PROPERTYGET = 2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 4;

// Base of every dual interface and of the event interfaces. The system's interfaces are called
// through their own members; dynamic invocation by DISPID is kept for a later marshaller and
// may answer E_NOTIMPL. Each interface keeps its members' DISPIDs as constants beside it.
struct IDispatch : IUnknown {
    static constexpr IID kIid = com::MakeGuid("{00020400-0000-0000-C000-000000000046}");
    using BaseInterface = IUnknown;

    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    // Type information is not offered: `typeInfo` is an ITypeInfo** in COM.
    virtual HRESULT GetTypeInfo(UINT index, LCID locale, IUnknown** typeInfo) = 0;
    virtual HRESULT GetIDsOfNames(
        const IID& iid, const char16_t* const* names, UINT count, LCID locale, DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID member,
                           const IID& iid,
                           LCID locale,
                           WORD flags,
                           DISPPARAMS* params,
                           VARIANT* result,
                           EXCEPINFO* exception,
                           UINT* argumentError) = 0;
};

inline constexpr IID IID_IDispatch = IDispatch::kIid;

namespace com {

// Implements IDispatch's members for a dual interface `I` of an object: no type information,
// no dynamic invocation.
template <typename I>
requires std::derived_from<I, IDispatch>

class DispatchImpl : public I {
  public:
    using InterfaceType = I;

    HRESULT GetTypeInfoCount(UINT* count) override {
        if (!count) {
            return E_POINTER;
        }
        *count = 0;
        return S_OK;
    }

    HRESULT GetTypeInfo(UINT, LCID, IUnknown** typeInfo) override {
        if (typeInfo) {
            *typeInfo = nullptr;
        }
        return E_NOTIMPL;
    }

    HRESULT GetIDsOfNames(const IID&, const char16_t* const*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }

    HRESULT Invoke(
        DISPID, const IID&, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
};

}  // namespace com
