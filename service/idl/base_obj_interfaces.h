#pragma once

#include <cstdint>

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "platform/com/variant.h"
#include "service/idl/object_types.h"
#include "service/idl/property_ord.h"

struct IQVXListener;

// The interface every device object of the service offers, and the events every device object
// raises. Members are called through their C++ names; the DISPIDs are kept beside them for
// dispatch callers. Properties are get_/put_ pairs; BSTR arguments come in as const references
// and go out through pointers; an interface handed out carries one reference for the caller.
// Every member returns S_OK or an error whose text is in the thread's error info (0x80040201 a
// missing object, pointer or file, 0x80040202 a refused argument or value).
struct IQVXBaseObj : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{C01CAC14-D3AA-42DE-9E4A-11983B1B2657}");
    using BaseInterface = IDispatch;

    static constexpr DISPID kDispIdDocumentName = 0x65;
    static constexpr DISPID kDispIdQuality = 0x66;
    static constexpr DISPID kDispIdHasComm = 0x67;
    static constexpr DISPID kDispIdHasDocument = 0x68;
    static constexpr DISPID kDispIdDirty = 0x69;
    static constexpr DISPID kDispIdCanPaste = 0x6A;
    static constexpr DISPID kDispIdTypeName = 0x6B;
    static constexpr DISPID kDispIdTypeID = 0x6C;
    static constexpr DISPID kDispIdIndex = 0x6D;
    static constexpr DISPID kDispIdChildCount = 0x6E;
    static constexpr DISPID kDispIdParent = 0x6F;
    static constexpr DISPID kDispIdFirstChild = 0x70;
    static constexpr DISPID kDispIdNextChild = 0x71;
    static constexpr DISPID kDispIdSaveDocument = 0x72;
    static constexpr DISPID kDispIdOpenDocument = 0x73;
    static constexpr DISPID kDispIdSendComm = 0x74;
    static constexpr DISPID kDispIdReceiveComm = 0x75;
    static constexpr DISPID kDispIdCopy = 0x76;
    static constexpr DISPID kDispIdPaste = 0x77;
    static constexpr DISPID kDispIdFireDataChanged = 0x78;
    static constexpr DISPID kDispIdOpenDefault = 0x7A;
    static constexpr DISPID kDispIdIsDataValid = 0x7B;
    static constexpr DISPID kDispIdIsObjectDifferent = 0x7C;
    static constexpr DISPID kDispIdDefaultDownload = 0x7D;
    static constexpr DISPID kDispIdGetDispatch = 0x7E;
    static constexpr DISPID kDispIdTestQuality = 0x7F;
    static constexpr DISPID kDispIdGetListener = 0x80;
    static constexpr DISPID kDispIdFireDirtyState = 0x81;
    static constexpr DISPID kDispIdIsConvertedQfs = 0x82;

    // The file name of SaveDocument and OpenDocument; at most 259 characters.
    virtual HRESULT get_DocumentName(BSTR* value) = 0;
    virtual HRESULT put_DocumentName(const BSTR& value) = 0;
    virtual HRESULT get_Quality(eQuality* value) = 0;
    // Whether the object's site has a connection.
    virtual HRESULT get_HasComm(VARIANT_BOOL* value) = 0;
    // Whether the object or a parent holds a document store.
    virtual HRESULT get_HasDocument(VARIANT_BOOL* value) = 0;
    // Whether the object or one of its descendants changed since it was saved or loaded.
    virtual HRESULT get_Dirty(VARIANT_BOOL* value) = 0;
    // Whether the clipboard holds a record this object (or a descendant) can take.
    virtual HRESULT get_CanPaste(VARIANT_BOOL* value) = 0;
    virtual HRESULT get_TypeName(BSTR* value) = 0;
    virtual HRESULT get_TypeID(LONG* value) = 0;
    // The value of the object's own address level.
    virtual HRESULT get_Index(int* value) = 0;
    virtual HRESULT get_ChildCount(int* value) = 0;
    // Null without a parent / without children / after the last child or for a non-child.
    virtual HRESULT get_Parent(IDispatch** value) = 0;
    virtual HRESULT get_FirstChild(IDispatch** value) = 0;
    virtual HRESULT get_NextChild(IDispatch* prevChild, IDispatch** value) = 0;
    // Saves the object with its children into a single-object document (the plain store
    // image). An empty name keeps the document name. The old file stays whole on failure.
    virtual HRESULT SaveDocument(const BSTR& documentName,
                                 VARIANT_BOOL saveChildren,
                                 VARIANT_BOOL clearDirty) = 0;
    // Loads the object with its children from a document (or a saved clipboard).
    virtual HRESULT OpenDocument(const BSTR& documentName,
                                 VARIANT_BOOL openForChildren,
                                 VARIANT_BOOL bSuppress) = 0;
    virtual HRESULT SendComm(VARIANT_BOOL sendChildren, VARIANT_BOOL criticalData) = 0;
    virtual HRESULT ReceiveComm(VARIANT_BOOL receiveChildren, VARIANT_BOOL criticalData) = 0;
    // Copies the object (with its children) to the server-wide clipboard; any non-zero
    // clearFirst empties the clipboard first.
    virtual HRESULT Copy(VARIANT_BOOL copyChildren, VARIANT_BOOL clearFirst) = 0;
    virtual HRESULT Paste(VARIANT_BOOL pasteChildren) = 0;
    // Raises DataChanged (and offers it to the site's listeners) as if the property changed.
    virtual HRESULT FireDataChanged(ePropertyOrd propId) = 0;
    virtual HRESULT OpenDefault(VARIANT_BOOL defaultChildren, VARIANT_BOOL updateRemote) = 0;
    virtual HRESULT get_IsDataValid(VARIANT_BOOL* value) = 0;
    // VARIANT_TRUE when the other device object's record differs from this one's.
    virtual HRESULT get_IsObjectDifferent(IDispatch* othObj, VARIANT_BOOL* value) = 0;
    // VARIANT_TRUE while going online asks the unit for the data instead of sending it.
    virtual HRESULT get_DefaultDownload(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_DefaultDownload(VARIANT_BOOL value) = 0;
    virtual HRESULT get_GetDispatch(IDispatch** value) = 0;
    // Recomputes the quality of the subtree without an event.
    virtual HRESULT TestQuality() = 0;
    // A new listener of the object's site; null (and S_OK) for an object without a site.
    virtual HRESULT get_GetListener(IQVXListener** value) = 0;
    // Raises DirtyChanged with the current dirty state.
    virtual HRESULT FireDirtyState() = 0;
    // VARIANT_TRUE when the file starts with four 0xFF bytes (a document of the older format);
    // the name becomes the document name.
    virtual HRESULT get_IsConvertedQfs(const BSTR& docName, VARIANT_BOOL* value) = 0;
};

// Events of every device object. Fired on the thread that caused the change, never while the
// service holds a lock of the object's site: a sink may call back into the service.
struct _IQVXBaseObjEvents : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{9F34BB6D-8ED4-439E-AE7C-42722579F8FA}");
    using BaseInterface = IDispatch;

    static constexpr DISPID kDispIdQualityChanged = 0xB;
    static constexpr DISPID kDispIdDataChanged = 0xC;
    static constexpr DISPID kDispIdDirtyChanged = 0xD;

    virtual HRESULT QualityChanged(eQuality newQuality) = 0;
    virtual HRESULT DataChanged(ePropertyOrd propertyOrd) = 0;
    // dirty is 0 or 1.
    virtual HRESULT DirtyChanged(short dirty) = 0;
};

// Events of a unit object; every device object offers the connection point, only the unit
// fires on it.
struct _IQVXUnitEvents : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{58F321A2-BFDC-44DA-89DB-2860F6EE6D85}");
    using BaseInterface = IDispatch;

    static constexpr DISPID kDispIdQualityChanged = 0xB;
    static constexpr DISPID kDispIdDataChanged = 0xC;
    static constexpr DISPID kDispIdAsyncUpdate = 0xD;
    static constexpr DISPID kDispIdAsyncFinish = 0xE;
    static constexpr DISPID kDispIdAsyncError = 0xF;
    static constexpr DISPID kDispIdAsyncSysResult = 0x10;

    virtual HRESULT QualityChanged(eQuality newQuality) = 0;
    virtual HRESULT DataChanged(ePropertyOrd propertyOrd) = 0;
    virtual HRESULT AsyncUpdate(const BSTR& asyncMsg, LONG percent) = 0;
    virtual HRESULT AsyncFinish(LONG asyncFinishCode) = 0;
    virtual HRESULT AsyncError(LONG asyncErrNo, const BSTR& asyncMessage) = 0;
    virtual HRESULT AsyncSysResult(LONG checkNo, LONG passFail, const BSTR& asyncMessage) = 0;
};
