#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"
#include "service/idl/object_types.h"
#include "service/idl/property_ord.h"
#include "service/model/listeners.h"
#include "service/model/property_model.h"
#include "service/model/qfs_base.h"
#include "service/model/server_clipboard.h"
#include "service/model/tree_lock.h"
#include "service/store/mem_obj.h"
#include "service/store/mem_obj_collection.h"
#include "service/store/serialize.h"

class CQVXBinPacket;

// The part every device object of the service carries (site, unit, channel and control
// objects): identity, four-level address, place in the object tree, data quality, dirty flag,
// snapshot, document store, and the two roads to the unit (packets go up through the parents to
// the site's connection, replies and reports come down from the site to the children). The COM
// template (base_obj_com.h) joins it to a class's interface and events; classes override the
// virtual operations.
//
// Threads: every operation expects the caller to hold the object's tree lock (Guard); the COM
// members, the site's receive thread and its workers take it. Events raised while the lock is
// held are fired after it is released (tree_lock.h).
class CQVXBaseObj {
  public:
    static constexpr std::size_t kMaxTypeNameLength = 31;
    static constexpr std::size_t kMaxDocumentNameLength = 259;
    static constexpr int kLevels = 4;

    // Holds the tree lock of `object` for a scope, following the object into another tree.
    class Guard : public core::TreeGuard {
      public:
        explicit Guard(const CQVXBaseObj& object)
            : core::TreeGuard([&object] { return object.CurrentTreeLock(); }) {}
    };

    CQVXBaseObj();
    virtual ~CQVXBaseObj();

    CQVXBaseObj(const CQVXBaseObj&) = delete;
    CQVXBaseObj& operator=(const CQVXBaseObj&) = delete;

    // The own document store, else the parent's, else none.
    virtual mem::CMemObjCollection* GetDocument();
    // Whether the site has a connection; the site answers for itself.
    virtual bool HasComm();
    // Going online asks the unit for the record (or sends it when pushing on connect); going
    // offline drops the quality to cache or default. The whole subtree follows.
    virtual void SetConnected(bool online);
    // Clears the push-on-connect flag and asks the unit for the whole subtree.
    virtual void Refresh();
    virtual void SetConnectedFlag(bool connected);
    virtual bool IsConnected();
    // Setting rises to the root, clearing runs down the subtree; an object without a parent
    // raises DirtyChanged on every call.
    virtual void SetDirty(bool dirty);
    virtual bool IsDirty();
    virtual eObjectType GetTypeID();
    virtual CQVXBaseObj* GetParent();
    // The listener list of the object's site; none outside a site.
    virtual std::shared_ptr<CQVXListeners> GetSiteContext();
    virtual void TakeSnapshot(bool withChildren, eObjectType exceptType);
    virtual void RestoreSnapshot(
        bool send, bool withChildren, eObjectType exceptType, bool fireDataChanged, bool setDirty);
    // Push-on-connect = not `download`, in the whole subtree.
    virtual void SetDefaultDownload(bool download);
    // Records the parent (none to leave it), takes its site context, clipboard and tree lock,
    // and starts at the parent's quality.
    virtual void Attach(CQVXBaseObj* parent);
    // Address index of `level` (0 to 3): the own one at the own level, else the parent's.
    virtual std::uint32_t GetIndex(int level);
    // Copies the upper address levels from the parents, down the subtree.
    virtual void RefreshAddress();
    // The own level and index; 0xFFFF keeps the address, deeper levels become 0.
    virtual void SetIndex(int level, std::uint32_t value);
    virtual int GetIndexLevel();
    // One child: leaves the list and gives back the reference AddChild took. None: every
    // child leaves the list and the child counter becomes 0; no reference is given back.
    virtual void RemoveChild(CQVXBaseObj* child);
    // Takes a reference on the child, addresses and attaches it, and appends it.
    virtual void AddChild(CQVXBaseObj* child, int level, std::uint32_t index);
    virtual void AddRefObject() = 0;
    virtual void ReleaseObject() = 0;
    virtual void OnAddressChanged();
    virtual bool IsDataValid() = 0;
    virtual void SetDefaults() = 0;
    // Offers the change to the site's listeners, then raises DataChanged; `flag` is passed
    // through to the listener list.
    virtual void FireDataChanged(ePropertyOrd propertyOrd, short flag) = 0;
    virtual void FireDirtyChanged(bool dirty) = 0;

    // Clipboard and document store. `level` is the index level of the object the client called;
    // records are matched relative to it, so a subtree copied from one channel pastes onto the
    // same kind of channel elsewhere. Without a clipboard or store they do nothing.
    virtual void Copy(int level, bool withChildren);
    virtual bool CanPaste(int level, eObjectType tag);
    virtual void Paste(int level, bool withChildren, eObjectType tag, bool send);
    virtual void SaveToStore(int level,
                             bool withChildren,
                             bool clearDirty,
                             mem::CMemObjCollection* store);
    virtual void LoadFromStore(int level,
                               bool withChildren,
                               mem::CMemObjCollection* store,
                               bool convert,
                               bool suppressDataChanged);
    virtual void OpenDefault(bool withChildren, bool updateRemote);

    // True at the first object of the subtree that answers (after asking its unit or sending).
    virtual bool QueryFor(eObjectType unitModel,
                          std::int32_t deviceId,
                          eGroup group,
                          std::int32_t channel,
                          std::int32_t item);
    virtual bool QueryForChildren(eObjectType unitModel,
                                  std::int32_t deviceId,
                                  eGroup group,
                                  std::int32_t channel,
                                  std::int32_t item);
    // Asks the unit for one property (0: the whole record); false when nothing was sent.
    virtual bool QueryProperty(ePropertyOrd propertyOrd) = 0;
    virtual void ReceiveComm(bool withChildren, bool critical);
    virtual void SendComm(bool withChildren, bool critical);
    // A packet from the unit: true when this object or one of its children took it. The
    // packet stays the caller's.
    virtual bool ReceivePacket(CQVXBinPacket& packet);
    virtual bool ReceivePacketChildren(CQVXBinPacket& packet);
    virtual bool SendFor(eObjectType unitModel,
                         std::int32_t deviceId,
                         eGroup group,
                         std::int32_t channel,
                         std::int32_t item);
    virtual bool SendForChildren(eObjectType unitModel,
                                 std::int32_t deviceId,
                                 eGroup group,
                                 std::int32_t channel,
                                 std::int32_t item);
    // Sends one property to the unit (0: the whole record); false when nothing was sent.
    virtual bool SendProperty(ePropertyOrd propertyOrd) = 0;
    // Hands a packet up towards the site's send queue at priority 0 to 3. Taken (moved out of
    // `packet`) when accepted; a refused packet stays with the caller.
    virtual bool SendPacket(std::unique_ptr<CQVXBinPacket>& packet, int priority);
    virtual bool ForwardToParent(std::int32_t first, std::int32_t second);

    virtual void SetQuality(eQuality quality);
    // Quality and subtree quality of the whole subtree become `quality`; one event, here.
    virtual void SetTreeQuality(eQuality quality);
    virtual void ChildQualityChanged(eQuality quality);
    // Records the quality as the last signalled one and raises QualityChanged.
    virtual void FireQualityChanged(eQuality quality) = 0;
    virtual eQuality RecomputeQuality();
    virtual eQuality QualityFromParent(CQVXBaseObj* parent);
    // The object's state as a record of its type and address (`record` gives the type to keep).
    virtual mem::CMemObj SaveToMemObj(const mem::CMemObj* record, SerialTarget target);
    // The object's own dispatch interface, with a reference.
    virtual com::ComPtr<IDispatch> GetDispatch() = 0;
    virtual void SetVariant(eObjectType unitModel);
    virtual void SetTransferFlag(bool transfer);
    // Type name and object type from the class, then its defaults.
    virtual void InitializeObject();
    // Leaves the parent, drops the children, the document store and the site context.
    virtual void Detach();
    virtual std::unique_ptr<CQfsBase> CreateImporter(const mem::CMemObj& record);
    virtual void ImportFromOld(CQfsBase& importer);
    // The record kind of the older document format; 0 for none.
    virtual int GetOldFormatKind();
    virtual void GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) = 0;
    // The class's record: measure, load from or save into `buffer` of `size` bytes for a
    // target; the count of the serializer (negative on an error).
    virtual int Serialize(SerialDirection direction,
                          SerialTarget target,
                          std::uint8_t* buffer,
                          std::size_t size) = 0;
    // Whether the unit that holds the object is recording changes for a listening preset; the
    // unit answers, everything else asks its parent (the site answers false).
    virtual bool IsRecordingPreset();
    // The unit's listening preset, when one records, is marked as changed.
    virtual void MarkListeningPresetDirty();
    // Shows a complaint as the site's AsyncError (async) or Error event; only the site does.
    virtual void FireSiteError(std::int32_t errorNumber, std::u16string_view text, bool async);
    // Reports a condition of an older document that could not be converted as the site's
    // ConversionError; every other object hands it to its parent.
    virtual void FireConversionError(std::int32_t code, std::u16string_view text);
    // An object of the tree has a retry of its record read due (AskForRecordAgain): the site
    // serves it at its next tick; every other object hands the note to its parent.
    virtual void NoteRecordRetryDue();
    // The text of the error event of an object that gave up asking for its record.
    virtual std::u16string_view RecordMissingText() const;

    // Where that error event says the record was read: the unit's device id (kNoUnit for an
    // object of the site's own), the channel and the group the read addressed. The object's own
    // address by default.
    struct RecordPlace {
        std::int32_t deviceId;
        std::int32_t channel;
        std::int32_t group;
    };

    virtual RecordPlace RecordMissingPlace() const;

    // The minimum quality of the subtree, stored as the subtree quality, without an event.
    eQuality TestQuality();

    // A reply to the object's record read that brought no data. The record is asked for again
    // at the site's next tick, at most kMaxRecordRetries times in a row, so a unit that never
    // holds it is not asked for ever; the empty reply after the last retry gives up: quality 5
    // when connected and one error event with RecordMissingText, unless the run has reported a
    // refused record (RefuseRecord). Once given up, an empty reply only sets quality 5, until a
    // record arrives or the connection or a refresh starts anew. `record` is the ordinal that
    // QueryProperty asks the record by.
    static constexpr int kMaxRecordRetries = 3;
    void AskForRecordAgain(ePropertyOrd record = PRP_ALL);

    // A record reply whose data cannot be taken (too short, or invalid): quality 5, and the
    // record asked for again as after an empty reply. The first such reply of a run of retries
    // gives one error event with `text`, naming the object as the record-missing event does; the
    // run given up then adds no event of its own.
    void RefuseRecord(std::u16string_view text, ePropertyOrd record = PRP_ALL);

    // A record reply that brought a record taken: the next empty one starts a new run of
    // retries.
    void RecordArrived() { StartRecordRun(); }

    // The record is asked for anew (a connection or a resync that SetConnected and Refresh do
    // not reach): a run of retries, or one given up, is forgotten.
    void AskForRecordAnew() {
        StartRecordRun();
        m_recordRetryDue = false;
    }

    // Asks every object of the subtree whose retry is due for its record (the site's tick).
    void ServeRecordRetries();

    // True for the base part of a live device object; refuses null and anything else without
    // touching it.
    static bool IsValidObject(const CQVXBaseObj* object);

    // A type name of at most 31 characters; a longer one keeps the old name.
    bool SetTypeName(std::u16string_view name);
    // Whether `record` holds the object's current state for `target`.
    bool IsSameAs(const mem::CMemObj* record, SerialTarget target, bool fixTelco);
    // Current when connected, cache with a document store, else default.
    eQuality GetConnectedQuality();
    // Reports a unit's complaint about an object, with its address, through the site. A device
    // id of -1 leaves out the bracketed address, kNoUnit only the unit.
    static constexpr std::int32_t kNoUnit = -2;
    void GetIdentityText(std::u16string_view text,
                         std::int32_t deviceId,
                         std::int32_t channel,
                         std::int32_t group,
                         std::int32_t index);
    // The object's own address as that report writes it, followed by `text`.
    std::u16string IdentityText(std::u16string_view text) const;

    // Property helpers of the classes' puts. A value that differs from the field is stored, the
    // object marked dirty and the property sent; an equal one changes and sends nothing.
    template <typename T>
    bool PutValue(T& field, T value, ePropertyOrd propertyOrd) {
        if (field == value) {
            return false;
        }
        field = value;
        SetDirty(true);
        SendProperty(propertyOrd);
        return true;
    }

    // A text (empty without `hasText`) shorter than the capacity (in characters, terminator
    // included) that differs from the field: stored, dirty, sent when `send`; true. An equal or
    // too long text: false, nothing changed, no error.
    bool SetWideProperty(ePropertyOrd propertyOrd,
                         char16_t* field,
                         std::size_t capacity,
                         std::u16string_view text,
                         bool hasText,
                         bool send);
    // The same for an 8-bit field, converted by the service's code page.
    bool SetAnsiProperty(ePropertyOrd propertyOrd,
                         char* field,
                         std::size_t capacity,
                         std::u16string_view text,
                         bool hasText,
                         bool send);
    // A dotted IPv4 text into a field in network byte order (see ParseIPAddressText).
    std::optional<RangeError> SetIPAddressProperty(ePropertyOrd propertyOrd,
                                                   std::uint32_t& field,
                                                   bool allowZeroEnds,
                                                   std::u16string_view text,
                                                   bool hasText,
                                                   bool send);
    // An e-mail text (see CheckEmailText) into an 8-bit field, as PRP_SMTPSERVERIP.
    std::optional<RangeError> SetEmailProperty(char* field,
                                               std::size_t capacity,
                                               std::u16string_view text,
                                               bool send);

    // Plain accessors.
    eQuality GetQuality() const { return m_quality; }

    eQuality GetSubtreeQuality() const { return m_subtreeQuality; }

    eQuality GetLastSignalledQuality() const { return m_lastSignalledQuality; }

    const std::u16string& GetTypeName() const { return m_typeName; }

    const std::u16string& GetDocumentName() const { return m_documentName; }

    void SetDocumentName(std::u16string name) { m_documentName = std::move(name); }

    std::int32_t GetChildCounter() const { return m_childCounter; }

    std::uint32_t GetOwnIndex() const { return m_ownIndex; }

    const std::array<std::uint32_t, kLevels>& GetAddress() const { return m_address; }

    const std::vector<CQVXBaseObj*>& GetChildren() const { return m_children; }

    eGroup GetGroup() const { return m_group; }

    eObjectType GetUnitModel() const { return m_unitModel; }

    bool GetPushOnConnect() const { return m_pushOnConnect; }

    bool HasDocumentData() const { return m_documentData; }

    bool HasSnapshot() const { return m_snapshot.has_value(); }

    bool HasOwnDocument() const { return m_document != nullptr; }

    // How often the object was marked dirty, a change anywhere in its subtree included: a save
    // that writes its file outside the lock compares it before and after the write.
    std::uint64_t GetDirtyMarks() const { return m_dirtyMarks; }

    // The store of SaveDocument and OpenDocument: the own one, created when missing.
    mem::CMemObjCollection& OwnDocument();

    void DeleteOwnDocument() { m_document.reset(); }

    void SetOwnDocument(std::unique_ptr<mem::CMemObjCollection> store) {
        m_document = std::move(store);
    }

    // The server-wide clipboard; children take their parent's on Attach.
    void SetClipboard(std::shared_ptr<core::ServerClipboard> clipboard);

    const std::shared_ptr<core::ServerClipboard>& GetClipboard() const { return m_clipboard; }

    // The site sets its own listener list; children take their parent's on Attach.
    void SetSiteContext(std::shared_ptr<CQVXListeners> listeners);

    // The lock of the tree the object belongs to now.
    std::shared_ptr<core::ObjectTreeLock> CurrentTreeLock() const;

  protected:
    // An older-layout record of a unit's reply over `record` (host order) through the class's
    // importer; false without one, or when the reply does not hold the whole older record.
    bool ConvertOlderReply(const std::vector<std::uint8_t>& data, std::span<std::uint8_t> record);
    // QueryFor or SendFor: a request routed by address through the subtree.
    using RouteFor =
        bool (CQVXBaseObj::*)(eObjectType, std::int32_t, eGroup, std::int32_t, std::int32_t);

    // The address the site's listeners compare with their filters.
    ChangeAddress GetChangeAddress() const;

    void SetGroup(eGroup group) { m_group = group; }

    void SetUnitModel(eObjectType unitModel) { m_unitModel = unitModel; }

    void SetPushOnConnect(bool push) { m_pushOnConnect = push; }

    void SetLastSignalledQuality(eQuality quality) { m_lastSignalledQuality = quality; }

    void SetObjectType(eObjectType type) { m_objectType = type; }

  private:
    // A new run of record reads: no retry counted, no refused record reported.
    void StartRecordRun() {
        m_recordRetries = 0;
        m_recordRefused = false;
    }

    // True at the first child that `route` answers for.
    bool AnyChildFor(RouteFor route,
                     eObjectType unitModel,
                     std::int32_t deviceId,
                     eGroup group,
                     std::int32_t channel,
                     std::int32_t item);
    void NotifyQuality();
    void UpdateSubtreeQuality(eQuality quality);
    void SetTreeQualitySilently(eQuality quality);
    void MoveToTreeLock(const std::shared_ptr<core::ObjectTreeLock>& lock);
    // Loads record data into the object; false when the class refused it.
    bool LoadRecordData(std::vector<std::uint8_t> data, SerialTarget target);
    void SendWholeRecordIfConnected();
    void ImportRecord(mem::CMemObjCollection& store, const mem::CMemObj& record);
    // The record of `keyType` at the object's address for a load.
    mem::CMemObjCollection::Record FindRecordToLoad(mem::CMemObjCollection& store,
                                                    eObjectType keyType,
                                                    int level,
                                                    bool convert);
    // Imports one older record; true when a field of it could not be read.
    bool ImportOne(const mem::CMemObj& record);
    // A microphone record whose adaptive reference the unit model cannot take, corrected.
    std::optional<mem::CMemObj> CheckAdaptiveReference(const mem::CMemObj& record);
    mem::CMemObjCollection::Record FindForLoad(mem::CMemObjCollection& store,
                                               eObjectType keyType,
                                               int level,
                                               bool convert);

    eQuality m_lastSignalledQuality = QUALITY_DEFAULT;
    eQuality m_quality = QUALITY_DEFAULT;
    eQuality m_subtreeQuality = QUALITY_DEFAULT;
    std::u16string m_documentName;
    bool m_dirty = false;
    std::uint64_t m_dirtyMarks = 0;
    int m_recordRetries = 0;  // reads asked again in a row; above the bound once given up
    bool m_recordRetryDue = false;
    bool m_recordRefused = false;  // the run of retries has reported a record refused
    ePropertyOrd m_recordOrd = PRP_ALL;
    std::u16string m_typeName;
    eObjectType m_objectType = ID_QVXNone;
    int m_indexLevel = -1;
    std::array<std::uint32_t, kLevels> m_address{};
    std::unique_ptr<mem::CMemObjCollection> m_document;
    std::int32_t m_childCounter = 0;
    std::uint32_t m_ownIndex = 0;
    CQVXBaseObj* m_parent = nullptr;
    std::vector<CQVXBaseObj*> m_children;
    std::optional<mem::CMemObj> m_snapshot;
    bool m_pushOnConnect = false;
    bool m_connected = false;
    bool m_documentData = false;
    std::shared_ptr<CQVXListeners> m_listeners;
    eGroup m_group = grp_UNKNOWN;
    eObjectType m_unitModel = ID_QVXNone;
    std::shared_ptr<core::ServerClipboard> m_clipboard;

    mutable std::mutex m_treeLockMutex;
    std::shared_ptr<core::ObjectTreeLock> m_treeLock;
};
