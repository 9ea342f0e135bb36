#pragma once

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "platform/com/variant.h"
#include "service/idl/object_types.h"

inline constexpr CLSID CLSID_kwQVXClipBoard =
    com::MakeGuid("{DB4BA4F1-4B53-4c8e-A7AC-E732B46151AA}");

// The server-wide clipboard that device objects copy to and paste from, as clients see it.
struct IQVXClipBoard : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{6E470EC8-F038-4EAE-ACD1-54C09DA06A6A}");
    using BaseInterface = IDispatch;

    static constexpr DISPID kDispIdClear = 1;
    static constexpr DISPID kDispIdCanPaste = 2;
    static constexpr DISPID kDispIdSaveAsDocument = 3;

    // Empties the clipboard and raises ClipboardChanged.
    virtual HRESULT Clear() = 0;
    // VARIANT_TRUE when the clipboard holds a record of the object type at any address.
    virtual HRESULT get_CanPaste(eObjectType typeId, VARIANT_BOOL* value) = 0;
    // Writes the clipboard as a document (the plain store image); the old file stays whole on
    // failure.
    virtual HRESULT SaveAsDocument(const BSTR& docName) = 0;
};

struct _IQVXClipBoardEvents : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{2D7E9902-8A86-4D6A-974F-4BA205D9A5A4}");
    using BaseInterface = IDispatch;

    static constexpr DISPID kDispIdClipboardChanged = 1;

    // After Clear and after every Copy of a device object.
    virtual HRESULT ClipboardChanged() = 0;
};
