#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/connection_point.h"
#include "platform/com/dispatch.h"
#include "platform/com/error_info.h"
#include "platform/com/object.h"
#include "platform/com/variant.h"
#include "service/codec/packet_owner.h"
#include "service/idl/base_obj_interfaces.h"
#include "service/model/base_obj.h"
#include "service/model/document_file.h"
#include "service/model/live_objects.h"

// Texts of the members every device object shares.
namespace base_obj_text {
inline constexpr std::u16string_view kNoNameToSave = u"No document name was specified to save.";
inline constexpr std::u16string_view kNoNameToLoad = u"No document name was specified to load.";
inline constexpr std::u16string_view kNameTooLong =
    u"The document name is longer than 259 characters.";
inline constexpr std::u16string_view kCannotRead = u"Failed to open file for reading.";
inline constexpr std::u16string_view kBadImage = u"Failed to copy data from file stream";
inline constexpr std::u16string_view kOtherIsNull = u"Other object is NULL.";
inline constexpr std::u16string_view kBadPointer = u"Bad Pointer.";
}  // namespace base_obj_text

// The COM class of a device object: `Itf` (derived from IQVXBaseObj) as its dual interface,
// error info for it, the connection points of _IQVXBaseObjEvents and _IQVXUnitEvents, the
// members of IQVXBaseObj, and the base device object. A class derives as
//   class CCOMQVXOutput : public TQVXBaseObj<CCOMQVXOutput, IQVXOutput, CLSID_kwQVXOutput>
// and supplies IsDataValid, SetDefaults, QueryProperty, SendProperty, GetObjectTypeName and
// Serialize. Objects are made with CreateObject (or com::Make and InitializeObject).
//
// Every member takes the object's tree lock for its run; events fire after it is released, on
// the calling thread. The object is the owner of the packets it issues (PacketOwner()).
template <typename Class, typename Itf, const CLSID& kClsid>
class TQVXBaseObj
    : public com::Object<com::DispatchImpl<Itf>,
                         com::SupportErrorInfoImpl<Itf>,
                         com::ConnectionPointContainerImpl<_IQVXBaseObjEvents, _IQVXUnitEvents>>,
      public CQVXBaseObj,
      public IPacketOwner {
  public:
    // A new object of the class, initialised (type name, object type, defaults).
    static com::ComPtr<Class> CreateObject() {
        com::ComPtr<Class> object = com::Make<Class>();
        CQVXBaseObj::Guard guard(*object);
        object->InitializeObject();
        return object;
    }

    // The reference count is kept here so that packets can take a reference only while the
    // object is alive (TryAddRefOwner).
    ULONG AddRef() override { return m_refs.fetch_add(1, std::memory_order_relaxed) + 1; }

    ULONG Release() override {
        const ULONG count = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count == 0) {
            m_packetOwner->Cut();
            OnLastRelease();
            delete this;
        }
        return count;
    }

    // Base-object operations the template supplies.
    void AddRefObject() override { AddRef(); }

    void ReleaseObject() override { Release(); }

    com::ComPtr<IDispatch> GetDispatch() override {
        return com::ComPtr<IDispatch>(static_cast<Itf*>(this));
    }

    void FireDataChanged(ePropertyOrd propertyOrd, short /*flag*/) override {
        DeferFire(
            [hub = GetSiteContext(), address = GetChangeAddress(), propertyOrd](TQVXBaseObj& self) {
                if (hub) {
                    hub->NotifyDataChanged(address, self.GetDispatch().Get(), propertyOrd);
                }
                self.template Fire<_IQVXBaseObjEvents>([propertyOrd](_IQVXBaseObjEvents* sink) {
                    return sink->DataChanged(propertyOrd);
                });
            });
    }

    void FireDirtyChanged(bool dirty) override {
        DeferFire([dirty](TQVXBaseObj& self) {
            self.template Fire<_IQVXBaseObjEvents>([dirty](_IQVXBaseObjEvents* sink) {
                return sink->DirtyChanged(static_cast<short>(dirty ? 1 : 0));
            });
        });
    }

    void FireQualityChanged(eQuality quality) override {
        SetLastSignalledQuality(quality);
        DeferFire([quality](TQVXBaseObj& self) {
            self.template Fire<_IQVXBaseObjEvents>(
                [quality](_IQVXBaseObjEvents* sink) { return sink->QualityChanged(quality); });
        });
    }

    // The base operations of the same names as members of IQVXBaseObj.
    using CQVXBaseObj::Copy;
    using CQVXBaseObj::FireDataChanged;
    using CQVXBaseObj::OpenDefault;
    using CQVXBaseObj::Paste;
    using CQVXBaseObj::ReceiveComm;
    using CQVXBaseObj::SendComm;

    // IPacketOwner
    bool TryAddRefOwner() override {
        ULONG count = m_refs.load(std::memory_order_relaxed);
        while (count != 0) {
            if (m_refs.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel)) {
                return true;
            }
        }
        return false;
    }

    void ReleaseOwner() override { Release(); }

    void SetPacketQuality(std::int32_t quality) override {
        Guard guard(*this);
        SetQuality(static_cast<eQuality>(quality));
    }

    // The link every packet the object issues carries as its owner.
    const std::shared_ptr<PacketOwnerLink>& PacketOwner() const { return m_packetOwner; }

    // IQVXBaseObj
    HRESULT get_DocumentName(BSTR* value) override {
        return Get(value, [this] { return GetDocumentName(); });
    }

    HRESULT put_DocumentName(const BSTR& value) override {
        Guard guard(*this);
        if (value.size() > kMaxDocumentNameLength) {
            return Error(kErrRange, base_obj_text::kNameTooLong);
        }
        SetDocumentName(value);
        return S_OK;
    }

    HRESULT get_Quality(eQuality* value) override {
        return Get(value, [this] { return GetQuality(); });
    }

    HRESULT get_HasComm(VARIANT_BOOL* value) override {
        return Get(value, [this] { return com::ToVariantBool(HasComm()); });
    }

    HRESULT get_HasDocument(VARIANT_BOOL* value) override {
        return Get(value, [this] { return com::ToVariantBool(GetDocument() != nullptr); });
    }

    HRESULT get_Dirty(VARIANT_BOOL* value) override {
        return Get(value, [this] { return com::ToVariantBool(IsDirty()); });
    }

    HRESULT get_CanPaste(VARIANT_BOOL* value) override {
        return Get(value, [this] {
            if (!GetClipboard()) {
                return VARIANT_FALSE;
            }
            auto operation = GetClipboard()->OperationLock();
            return com::ToVariantBool(CanPaste(GetIndexLevel(), ID_QVXNone));
        });
    }

    HRESULT get_TypeName(BSTR* value) override {
        return Get(value, [this] { return GetTypeName(); });
    }

    HRESULT get_TypeID(LONG* value) override {
        return Get(value, [this] { return static_cast<LONG>(GetTypeID()); });
    }

    HRESULT get_Index(int* value) override {
        return Get(value, [this] { return static_cast<int>(GetOwnIndex()); });
    }

    HRESULT get_ChildCount(int* value) override {
        return Get(value, [this] { return static_cast<int>(GetChildCounter()); });
    }

    HRESULT get_Parent(IDispatch** value) override {
        return GetObject(value, [this] { return GetParent(); });
    }

    HRESULT get_FirstChild(IDispatch** value) override {
        return GetObject(value, [this]() -> CQVXBaseObj* {
            return GetChildren().empty() ? nullptr : GetChildren().front();
        });
    }

    HRESULT get_NextChild(IDispatch* prevChild, IDispatch** value) override {
        return GetObject(value, [this, prevChild]() -> CQVXBaseObj* {
            const auto& children = GetChildren();
            for (std::size_t i = 0; i + 1 < children.size(); ++i) {
                if (children[i]->GetDispatch().Get() == prevChild) {
                    return children[i + 1];
                }
            }
            return nullptr;
        });
    }

    // The image is taken under the tree lock and written outside it, and a file is read before
    // the lock is taken: a slow disk never holds up the unit's reports or the site's workers.
    HRESULT SaveDocument(const BSTR& documentName,
                         VARIANT_BOOL /*saveChildren*/,
                         VARIANT_BOOL clearDirty) override {
        std::u16string name;
        std::vector<std::uint8_t> image;
        bool created = false;
        std::uint64_t marks = 0;
        {
            Guard guard(*this);
            if (const HRESULT hr = TakeDocumentName(documentName, base_obj_text::kNoNameToSave);
                FAILED(hr)) {
                return hr;
            }
            created = !HasOwnDocument();
            mem::CMemObjCollection& store = OwnDocument();
            store.Clear();
            // The object always goes with its children. Dirty flags are cleared only once the
            // file is safely written.
            SaveToStore(GetIndexLevel(), true, false, &store);
            store.SetModified(true);
            image = store.Serialize();
            name = GetDocumentName();
            marks = GetDirtyMarks();
        }
        std::filesystem::path refusedLink;
        const std::error_code failed = core::WriteDocumentFile(name, image, &refusedLink);
        Guard guard(*this);
        if (failed) {
            if (created) {
                DeleteOwnDocument();
            }
            return Error(kErrNotFound, core::WriteFailureText(name, failed, refusedLink));
        }
        // A change made while the file was written is not in it: the object stays dirty.
        if (clearDirty == VARIANT_TRUE && GetDirtyMarks() == marks) {
            SetDirty(false);
        }
        return S_OK;
    }

    HRESULT OpenDocument(const BSTR& documentName,
                         VARIANT_BOOL /*openForChildren*/,
                         VARIANT_BOOL bSuppress) override {
        std::u16string name;
        {
            Guard guard(*this);
            if (const HRESULT hr = TakeDocumentName(documentName, base_obj_text::kNoNameToLoad);
                FAILED(hr)) {
                return hr;
            }
            name = GetDocumentName();
        }
        const std::optional<std::vector<std::uint8_t>> image = core::ReadDocumentFile(name);
        if (!image) {
            return Error(kErrNotFound, base_obj_text::kCannotRead);
        }
        // A damaged image leaves the object and its current document as they were.
        auto loaded = std::make_unique<mem::CMemObjCollection>();
        if (!loaded->Deserialize(image->data(), image->size())) {
            return Error(kErrNotFound, base_obj_text::kBadImage);
        }
        loaded->SetModified(true);
        Guard guard(*this);
        mem::CMemObjCollection& store = *loaded;
        SetOwnDocument(std::move(loaded));
        if (GetParent()) {
            GetParent()->SetDirty(true);
        }
        LoadFromStore(GetIndexLevel(), true, &store, false, bSuppress == VARIANT_TRUE);
        return S_OK;
    }

    HRESULT SendComm(VARIANT_BOOL sendChildren, VARIANT_BOOL criticalData) override {
        Guard guard(*this);
        SendComm(sendChildren == VARIANT_TRUE, criticalData == VARIANT_TRUE);
        return S_OK;
    }

    HRESULT ReceiveComm(VARIANT_BOOL receiveChildren, VARIANT_BOOL criticalData) override {
        Guard guard(*this);
        ReceiveComm(receiveChildren == VARIANT_TRUE, criticalData == VARIANT_TRUE);
        return S_OK;
    }

    HRESULT Copy(VARIANT_BOOL copyChildren, VARIANT_BOOL clearFirst) override {
        std::shared_ptr<core::ServerClipboard> clipboard;
        {
            Guard guard(*this);
            clipboard = GetClipboard();
            if (!clipboard) {
                return S_OK;
            }
            auto operation = clipboard->OperationLock();
            if (clearFirst != VARIANT_FALSE) {
                clipboard->Store().Clear();
            }
            Copy(GetIndexLevel(), copyChildren == VARIANT_TRUE);
            clipboard->Store().SetModified(true);
        }
        clipboard->NotifyChanged();
        return S_OK;
    }

    HRESULT Paste(VARIANT_BOOL pasteChildren) override {
        Guard guard(*this);
        if (const std::shared_ptr<core::ServerClipboard>& clipboard = GetClipboard()) {
            auto operation = clipboard->OperationLock();
            clipboard->Store().SetModified(true);
            Paste(GetIndexLevel(), pasteChildren == VARIANT_TRUE, ID_QVXNone, HasComm());
        }
        FireDataChanged(PRP_ALL, 0);
        return S_OK;
    }

    HRESULT FireDataChanged(ePropertyOrd propId) override {
        Guard guard(*this);
        FireDataChanged(propId, 1);
        return S_OK;
    }

    HRESULT OpenDefault(VARIANT_BOOL defaultChildren, VARIANT_BOOL updateRemote) override {
        Guard guard(*this);
        OpenDefault(defaultChildren == VARIANT_TRUE, updateRemote == VARIANT_TRUE);
        return S_OK;
    }

    HRESULT get_IsDataValid(VARIANT_BOOL* value) override {
        return Get(value, [this] { return com::ToVariantBool(IsDataValid()); });
    }

    HRESULT get_IsObjectDifferent(IDispatch* othObj, VARIANT_BOOL* value) override {
        if (!value) {
            return E_POINTER;
        }
        if (!othObj) {
            return Error(kErrNotFound, base_obj_text::kOtherIsNull);
        }
        CQVXBaseObj* other = core::LiveObjects::FindByDispatch(othObj);
        if (!IsValidObject(other)) {
            return Error(kErrNotFound, base_obj_text::kBadPointer);
        }
        // One tree lock at a time: the other object may belong to another site.
        mem::CMemObj record;
        {
            Guard otherGuard(*other);
            record = other->SaveToMemObj(nullptr, SerialTarget::DOC);
        }
        Guard guard(*this);
        *value = com::ToVariantBool(!IsSameAs(&record, SerialTarget::DOC, false));
        return S_OK;
    }

    HRESULT get_DefaultDownload(VARIANT_BOOL* value) override {
        return Get(value, [this] { return com::ToVariantBool(!GetPushOnConnect()); });
    }

    HRESULT put_DefaultDownload(VARIANT_BOOL value) override {
        Guard guard(*this);
        SetDefaultDownload(value == VARIANT_TRUE);
        return S_OK;
    }

    HRESULT get_GetDispatch(IDispatch** value) override {
        if (!value) {
            return E_POINTER;
        }
        *value = GetDispatch().Detach();
        return S_OK;
    }

    HRESULT TestQuality() override {
        Guard guard(*this);
        CQVXBaseObj::TestQuality();
        return S_OK;
    }

    HRESULT get_GetListener(IQVXListener** value) override {
        if (!value) {
            return E_POINTER;
        }
        std::shared_ptr<CQVXListeners> listeners;
        {
            Guard guard(*this);
            listeners = GetSiteContext();
        }
        *value = listeners ? listeners->CreateListener().Detach() : nullptr;
        return S_OK;
    }

    HRESULT FireDirtyState() override {
        Guard guard(*this);
        FireDirtyChanged(IsDirty());
        return S_OK;
    }

    HRESULT get_IsConvertedQfs(const BSTR& docName, VARIANT_BOOL* value) override {
        if (!value) {
            return E_POINTER;
        }
        if (docName.size() > kMaxDocumentNameLength) {
            return Error(kErrRange, base_obj_text::kNameTooLong);
        }
        std::u16string name;
        {
            Guard guard(*this);
            SetDocumentName(docName);
            name = GetDocumentName();
        }
        const std::optional<std::vector<std::uint8_t>> head =
            core::ReadDocumentHead(name, kOldDocumentMarker.size());
        if (!head) {
            return Error(kErrNotFound, base_obj_text::kCannotRead);
        }
        *value = com::ToVariantBool(std::equal(
            head->begin(), head->end(), kOldDocumentMarker.begin(), kOldDocumentMarker.end()));
        return S_OK;
    }

  protected:
    TQVXBaseObj() : m_packetOwner(std::make_shared<PacketOwnerLink>(*this)) {
        core::LiveObjects::Add(this, static_cast<Itf*>(this));
    }

    ~TQVXBaseObj() override { core::LiveObjects::Remove(this); }

    // The last reference is gone and the object is still whole. Links that other threads follow
    // into the object without holding a reference of their own are cut here: once its
    // destructors run, a call through such a link would meet a half-destroyed object.
    virtual void OnLastRelease() {}

    // Sets the error info of this class and interface; returns `hr`.
    HRESULT Error(HRESULT hr, std::u16string_view text) {
        return com::ReportError(hr, text, Itf::kIid, kClsid);
    }

    // A refused value: 0x80040202 with the range text.
    HRESULT RangeFailure(const RangeError& error) { return Error(kErrRange, error.text); }

    // Runs `fire(*this)` once the thread holds no tree lock, keeping the object alive till then.
    template <typename Fire>
    void DeferFire(Fire fire) {
        core::DeferEvent(
            [self = com::ComPtr<TQVXBaseObj>(this), fire = std::move(fire)] { fire(*self); });
    }

    // A property get under the tree lock.
    template <typename T, typename Read>
    HRESULT Get(T* value, Read read) {
        if (!value) {
            return E_POINTER;
        }
        Guard guard(*this);
        *value = read();
        return S_OK;
    }

  private:
    // Documents of the older format start with these bytes.
    static constexpr std::array<std::uint8_t, 4> kOldDocumentMarker{0xFF, 0xFF, 0xFF, 0xFF};

    template <typename Find>
    HRESULT GetObject(IDispatch** value, Find find) {
        if (!value) {
            return E_POINTER;
        }
        Guard guard(*this);
        CQVXBaseObj* object = find();
        *value = object ? object->GetDispatch().Detach() : nullptr;
        return S_OK;
    }

    HRESULT TakeDocumentName(const BSTR& name, std::u16string_view missing) {
        if (name.size() > kMaxDocumentNameLength) {
            return Error(kErrRange, base_obj_text::kNameTooLong);
        }
        if (!name.empty()) {
            SetDocumentName(name);
        } else if (GetDocumentName().empty()) {
            return Error(kErrRange, missing);
        }
        return S_OK;
    }

    std::atomic<ULONG> m_refs{0};
    std::shared_ptr<PacketOwnerLink> m_packetOwner;
};
