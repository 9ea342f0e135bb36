/*
 * Forms one node of an object tree: it holds the node's address, record state and quality, and
 * moves the record between the node, a document store, the clipboard and the connection. Requests,
 * connection changes and received packets run from parent to children, while outgoing packets,
 * dirty marks, quality changes and conversion errors climb through m_parent. Saving, comparing and
 * loading all go through Serialize, which is told the direction and the target. AddChild sets a
 * child's own index, but RefreshAddress has to run before the child's address holds the levels
 * above it, and store lookups and record keys use that address.
 */
#include "service/model/base_obj.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/text/code_page.h"
#include "service/codec/arg_text.h"
#include "service/codec/bin_packet.h"
#include "service/model/live_objects.h"

namespace {

// Site error numbers of complaints about an object.
constexpr std::int32_t kComErrDataError = -110;
constexpr std::int32_t kComErrMicPaAdaptiveRef = -113;

// Older record kinds: the matrix record (7) carries a second record (32) at the same address.
constexpr int kOldMatrixKind = 7;
// ImportRecord looks this kind up when the main record is of kind 7 and applies it second, so its
// fields land on top of the first import.
constexpr int kOldMatrixCompanionKind = 32;

// Offsets in the microphone record of the adaptive reference's output and group.
constexpr std::size_t kMicAdaptiveRefOutput = 212;
// The highest offset CheckAdaptiveReference touches, so its length check uses this one: a record
// needs at least 214 bytes.
constexpr std::size_t kMicAdaptiveRefGroup = 213;
// The byte of the telephone receive record that documents do not restore.
constexpr std::size_t kTelcoRxLineState = 54;

// Guards indexing of m_address, which has one entry per level; a negative level or one equal to
// kLevels is refused.
constexpr bool IsRealLevel(int level) {
    return level >= 0 && level < CQVXBaseObj::kLevels;
}

// The store level that compares only the address levels below `level`.
constexpr int RelativeLevel(int level) {
    // Level 0 becomes 1 and level 2 becomes 3, so a level of 0 or more does not collide with the
    // -1 that Paste and FindForLoad pass for their first lookup.
    return level + 1;
}

}  // namespace

// A node starts with a tree lock of its own; Attach swaps it for the parent's, so the nodes of one
// tree end up sharing a single lock.
CQVXBaseObj::CQVXBaseObj() : m_treeLock(std::make_shared<core::ObjectTreeLock>()) {}

CQVXBaseObj::~CQVXBaseObj() = default;

// m_treeLockMutex protects only the pointer. The returned copy keeps the lock object alive even if
// the node moves to another tree in the meantime.
std::shared_ptr<core::ObjectTreeLock> CQVXBaseObj::CurrentTreeLock() const {
    std::lock_guard lock(m_treeLockMutex);
    return m_treeLock;
}

// Passes the lock down the whole subtree. The mutex is released before the children are visited,
// so a node's pointer mutex is not held while a child's is taken.
void CQVXBaseObj::MoveToTreeLock(const std::shared_ptr<core::ObjectTreeLock>& lock) {
    {
        std::lock_guard guard(m_treeLockMutex);
        m_treeLock = lock;
    }
    for (CQVXBaseObj* child : m_children) {
        child->MoveToTreeLock(lock);
    }
}

// Finds the nearest document on the way up, starting with the node's own; null when neither the
// node nor an ancestor has one.
mem::CMemObjCollection* CQVXBaseObj::GetDocument() {
    if (m_document) {
        return m_document.get();
    }
    return m_parent ? m_parent->GetDocument() : nullptr;
}

// Creates the document on first use. From then on GetDocument on this node, and on descendants
// without a nearer document, returns this one.
mem::CMemObjCollection& CQVXBaseObj::OwnDocument() {
    if (!m_document) {
        m_document = std::make_unique<mem::CMemObjCollection>();
    }
    return *m_document;
}

// Asks up the tree; a root that does not answer for itself counts as having no connection.
bool CQVXBaseObj::HasComm() {
    return m_parent ? m_parent->HasComm() : false;
}

void CQVXBaseObj::SetConnected(bool online) {
    // A new connection asks anew; a closed one has nothing to ask again.
    StartRecordRun();
    m_recordRetryDue = false;
    // Only the change from offline to online moves data, so a repeated call with true sends and
    // queries nothing. m_pushOnConnect picks the direction: send the local record, or ask for the
    // remote one.
    if (online && !m_connected) {
        if (m_pushOnConnect) {
            SendProperty(PRP_ALL);
        } else {
            QueryProperty(PRP_ALL);
        }
    } else if (!online) {
        // Offline, the quality tells whether the values at least match a document (m_documentData)
        // or are mere defaults.
        SetQuality(m_documentData ? QUALITY_CACHE : QUALITY_DEFAULT);
    }
    // Set after the test above, which needs the previous state to recognise a new connection.
    m_connected = online;
    for (CQVXBaseObj* child : m_children) {
        child->SetConnected(online);
    }
}

// Asks for the records of the whole subtree again. Clearing m_pushOnConnect also makes the next
// new connection query instead of overwriting the remote values.
void CQVXBaseObj::Refresh() {
    StartRecordRun();
    m_pushOnConnect = false;
    QueryProperty(PRP_ALL);
    for (CQVXBaseObj* child : m_children) {
        child->Refresh();
    }
}

// Changes the flag alone: unlike SetConnected it neither sends, queries nor touches the quality.
void CQVXBaseObj::SetConnectedFlag(bool connected) {
    m_connected = connected;
    for (CQVXBaseObj* child : m_children) {
        child->SetConnectedFlag(connected);
    }
}

bool CQVXBaseObj::IsConnected() {
    return m_connected;
}

// Marking dirty climbs to the root, clearing goes down the subtree. Clearing a child therefore
// leaves its ancestors' marks standing. The change is fired by the root only, once the flags are
// set.
void CQVXBaseObj::SetDirty(bool dirty) {
    if (dirty) {
        // Grows on each marking, also when the flag was already set, and clearing does not reset
        // it, so two readings reveal a change made between them.
        ++m_dirtyMarks;
        if (m_parent) {
            m_parent->SetDirty(true);
        }
    } else {
        for (CQVXBaseObj* child : m_children) {
            child->SetDirty(false);
        }
    }
    m_dirty = dirty;
    if (!m_parent) {
        FireDirtyChanged(dirty);
    }
}

// Looks down as well as at the own flag, so a parent whose own mark was cleared still counts as
// dirty while a descendant is.
bool CQVXBaseObj::IsDirty() {
    return m_dirty || std::any_of(m_children.begin(), m_children.end(), [](CQVXBaseObj* child) {
               return child->IsDirty();
           });
}

eObjectType CQVXBaseObj::GetTypeID() {
    return m_objectType;
}

CQVXBaseObj* CQVXBaseObj::GetParent() {
    return m_parent;
}

std::shared_ptr<CQVXListeners> CQVXBaseObj::GetSiteContext() {
    return m_listeners;
}

void CQVXBaseObj::SetSiteContext(std::shared_ptr<CQVXListeners> listeners) {
    m_listeners = std::move(listeners);
}

void CQVXBaseObj::SetClipboard(std::shared_ptr<core::ServerClipboard> clipboard) {
    m_clipboard = std::move(clipboard);
}

bool CQVXBaseObj::IsValidObject(const CQVXBaseObj* object) {
    return core::LiveObjects::Contains(object);
}

void CQVXBaseObj::TakeSnapshot(bool withChildren, eObjectType exceptType) {
    // Returning here leaves out the excepted object together with everything below it.
    if (exceptType == m_objectType) {
        return;
    }
    // Passing the previous snapshot makes SaveToMemObj work on a copy of it and renew its key and
    // data, instead of building a new record.
    m_snapshot = SaveToMemObj(m_snapshot ? &*m_snapshot : nullptr, SerialTarget::DOC);
    if (withChildren) {
        for (CQVXBaseObj* child : m_children) {
            child->TakeSnapshot(true, exceptType);
        }
    }
}

void CQVXBaseObj::RestoreSnapshot(
    bool send, bool withChildren, eObjectType exceptType, bool fireDataChanged, bool setDirty) {
    if (exceptType == m_objectType) {
        return;
    }
    // Without a snapshot, or with an unchanged record, nothing is loaded, marked, fired or sent
    // for this node. The children are still visited. The snapshot is kept, so it can be restored
    // again.
    if (m_snapshot && !IsSameAs(&*m_snapshot, SerialTarget::DOC, false)) {
        LoadRecordData(m_snapshot->GetBytes(), SerialTarget::DOC);
        if (setDirty) {
            SetDirty(true);
        }
        if (fireDataChanged) {
            FireDataChanged(PRP_ALL, 0);
        }
        if (m_connected && send) {
            SendProperty(PRP_ALL);
        }
        SetQuality(GetConnectedQuality());
    }
    if (withChildren) {
        for (CQVXBaseObj* child : m_children) {
            child->RestoreSnapshot(send, true, exceptType, fireDataChanged, setDirty);
        }
    }
}

// Download means that the next new connection queries the remote records; the opposite makes it
// send the local ones.
void CQVXBaseObj::SetDefaultDownload(bool download) {
    m_pushOnConnect = !download;
    for (CQVXBaseObj* child : m_children) {
        child->SetDefaultDownload(download);
    }
}

// Joins the node to a parent, or with null takes it out of the tree. Leaving drops the listeners
// but keeps the clipboard, the tree lock and the quality, since QualityFromParent returns the
// present value for null. A clipboard the node already has is not replaced by the parent's.
void CQVXBaseObj::Attach(CQVXBaseObj* parent) {
    m_parent = parent;
    m_listeners = parent ? parent->GetSiteContext() : nullptr;
    if (parent) {
        if (!m_clipboard) {
            m_clipboard = parent->GetClipboard();
        }
        MoveToTreeLock(parent->CurrentTreeLock());
    }
    m_quality = QualityFromParent(parent);
}

// Each node answers for its own level and passes other levels up. A node at level 1 asked for
// level 0 gets its parent's answer; a level that no node on the way up owns yields 0, as does one
// out of range.
std::uint32_t CQVXBaseObj::GetIndex(int level) {
    if (!IsRealLevel(level)) {
        return 0;
    }
    if (level == m_indexLevel) {
        return m_address[static_cast<std::size_t>(level)];
    }
    return m_parent ? m_parent->GetIndex(level) : 0;
}

// Refills the levels above the own one from the ancestors, then does the same for the subtree. The
// own level is left as SetIndex stored it. OnAddressChanged comes last, when the addresses below
// are renewed too.
void CQVXBaseObj::RefreshAddress() {
    if (m_parent) {
        if (!m_listeners) {
            m_listeners = m_parent->GetSiteContext();
        }
        for (int level = 0; level < m_indexLevel && level < kLevels; ++level) {
            m_address[static_cast<std::size_t>(level)] = m_parent->GetIndex(level);
        }
    }
    for (CQVXBaseObj* child : m_children) {
        child->RefreshAddress();
    }
    OnAddressChanged();
}

void CQVXBaseObj::SetIndex(int level, std::uint32_t value) {
    m_indexLevel = level;
    m_ownIndex = value;
    // With mem::kAnyIndex the value is kept in m_ownIndex only, and the address entry keeps what
    // it held.
    if (level >= 0 && level < kLevels && value != mem::kAnyIndex) {
        m_address[static_cast<std::size_t>(level)] = value;
    }
    // Levels below the node's own have no meaning for it and are zeroed, so no remains of an
    // earlier position get into a record key. At level 1, entries 2 and up are cleared.
    for (int deeper = std::max(level + 1, 0); deeper < kLevels; ++deeper) {
        m_address[static_cast<std::size_t>(deeper)] = 0;
    }
}

int CQVXBaseObj::GetIndexLevel() {
    return m_indexLevel;
}

void CQVXBaseObj::RemoveChild(CQVXBaseObj* child) {
    if (child == nullptr) {
        m_childCounter = 0;
        std::vector<CQVXBaseObj*> children;
        // The list is emptied before the loop, so whatever Attach reaches already sees this node
        // without children.
        children.swap(m_children);
        for (CQVXBaseObj* each : children) {
            each->Attach(nullptr);
        }
        return;
    }
    const auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end()) {
        return;
    }
    m_children.erase(it);
    // The child is detached before its reference is given back, because it must not be touched
    // after ReleaseObject. An unknown child was turned away above, so no reference is released for
    // it.
    child->Attach(nullptr);
    child->ReleaseObject();
}

// Takes the reference that RemoveChild of this child gives back. The index is set before Attach.
// The address entries above `level` are not filled here; that is the work of RefreshAddress.
void CQVXBaseObj::AddChild(CQVXBaseObj* child, int level, std::uint32_t index) {
    child->AddRefObject();
    child->SetIndex(level, index);
    child->Attach(this);
    ++m_childCounter;
    m_children.push_back(child);
}

void CQVXBaseObj::OnAddressChanged() {}

void CQVXBaseObj::Copy(int level, bool withChildren) {
    if (!m_clipboard) {
        return;
    }
    mem::CMemObj record = SaveToMemObj(nullptr, SerialTarget::CLP);
    // The tag records the type of the parent copied from, ID_QVXNone for a root. CanPaste and
    // Paste can then ask only for records that came from under a given type of parent.
    record.SetTag(static_cast<std::uint32_t>(m_parent ? m_parent->GetTypeID() : ID_QVXNone));
    m_clipboard->Store().AddOrReplace(-1, std::move(record));
    if (withChildren) {
        for (CQVXBaseObj* child : m_children) {
            child->Copy(level, true);
        }
    }
}

// True when the clipboard has a record for this node or for a descendant, so a node without a
// record of its own can still be a valid target. ID_QVXNone as tag accepts records copied from
// under another type of parent.
bool CQVXBaseObj::CanPaste(int level, eObjectType tag) {
    if (!m_clipboard) {
        return false;
    }
    mem::CMemObjCollection& store = m_clipboard->Store();
    const auto type = static_cast<std::uint32_t>(m_objectType);
    const auto& a = m_address;
    const bool found = tag != ID_QVXNone
                           ? store.ContainsTagged(static_cast<std::uint32_t>(tag),
                                                  type,
                                                  RelativeLevel(level),
                                                  a[0],
                                                  a[1],
                                                  a[2],
                                                  a[3])
                           : store.Contains(type, RelativeLevel(level), a[0], a[1], a[2], a[3]);
    return found || std::any_of(m_children.begin(), m_children.end(), [&](CQVXBaseObj* child) {
               return child->CanPaste(level, tag);
           });
}

void CQVXBaseObj::Paste(int level, bool withChildren, eObjectType tag, bool send) {
    if (!m_clipboard) {
        return;
    }
    mem::CMemObjCollection& store = m_clipboard->Store();
    const auto type = static_cast<std::uint32_t>(m_objectType);
    const std::uint32_t addressBefore = m_address[0];
    const auto& a = m_address;
    // The record with this node's own address is preferred, whatever its tag; only without one
    // does the wider lookup run, limited by the tag if one is given.
    mem::CMemObjCollection::Record record = store.Find(type, -1, a[0], a[1], a[2], a[3]);
    if (!record) {
        record = tag != ID_QVXNone ? store.FindTagged(static_cast<std::uint32_t>(tag),
                                                      type,
                                                      RelativeLevel(level),
                                                      a[0],
                                                      a[1],
                                                      a[2],
                                                      a[3])
                                   : store.Find(type, RelativeLevel(level), a[0], a[1], a[2], a[3]);
    }
    // An identical record is skipped, unless it is to be sent and the quality is below
    // QUALITY_CURRENT; then it goes out although nothing changes locally.
    if (record && (!IsSameAs(record.get(), SerialTarget::CLP, false) ||
                   (send && m_quality < QUALITY_CURRENT))) {
        LoadRecordData(record->GetBytes(), SerialTarget::CLP);
        // A preset pasted onto another preset keeps its number in index 1 (its Paste moves it to
        // index 0 for the lookup).
        if (m_objectType == ID_QVXPreset && tag != ID_QVXNone && addressBefore != 0) {
            m_address[1] = addressBefore;
        }
        // While a preset is being recorded the values are loaded but not sent, and the next new
        // connection queries instead of pushing.
        if (send && !IsRecordingPreset()) {
            SendProperty(PRP_ALL);
            m_pushOnConnect = true;
        } else {
            m_pushOnConnect = false;
        }
        SetDirty(true);
    }
    if (withChildren) {
        for (CQVXBaseObj* child : m_children) {
            child->Paste(level, true, tag, send);
        }
    }
    // The nested calls run on nodes with a parent, so a paste on a root recomputes the quality
    // once, after the whole subtree is done.
    if (!m_parent) {
        RecomputeQuality();
    }
}

void CQVXBaseObj::SaveToStore(int level,
                              bool withChildren,
                              bool clearDirty,
                              mem::CMemObjCollection* store) {
    // The store is resolved once and handed to the children, so the whole subtree is written to
    // the same store even if a child has a document of its own.
    if (store == nullptr) {
        store = GetDocument();
    }
    if (store == nullptr) {
        return;
    }
    store->AddOrReplace(level, SaveToMemObj(nullptr, SerialTarget::DOC));
    if (clearDirty) {
        SetDirty(false);
    }
    m_documentData = true;
    // Once stored, the values are at least as good as a document's. A better quality is left
    // alone, and without a connection the quality does not change here.
    if (m_quality < QUALITY_CACHE && HasComm()) {
        SetQuality(QUALITY_CACHE);
    }
    if (withChildren) {
        for (CQVXBaseObj* child : m_children) {
            child->SaveToStore(level, true, clearDirty, store);
        }
    }
}

// Looks for the record of exactly this address first and then, if there is none, for one that
// matches at the relative level only. Level 0 is looked up as store level 1.
mem::CMemObjCollection::Record CQVXBaseObj::FindForLoad(mem::CMemObjCollection& store,
                                                        eObjectType keyType,
                                                        int level,
                                                        bool convert) {
    const auto type = static_cast<std::uint32_t>(keyType);
    const auto& a = m_address;
    mem::CMemObjCollection::Record record = store.Find(type, -1, a[0], a[1], a[2], a[3], convert);
    if (!record) {
        record = store.Find(type, RelativeLevel(level), a[0], a[1], a[2], a[3], convert);
    }
    return record;
}

// Loads this node's record and then those of its children. A record is applied when it is
// converted, when it differs from the present values, or when a connection exists and the quality
// is below QUALITY_CURRENT. A missing record changes no values, but the dirty mark is cleared and
// m_documentData is set all the same.
void CQVXBaseObj::LoadFromStore(int level,
                                bool withChildren,
                                mem::CMemObjCollection* store,
                                bool convert,
                                bool suppressDataChanged) {
    if (store == nullptr) {
        store = GetDocument();
    }
    if (store == nullptr) {
        return;
    }
    // An object without an older record takes nothing from an older store; its children may.
    const eObjectType keyType =
        convert ? static_cast<eObjectType>(GetOldFormatKind()) : m_objectType;
    mem::CMemObjCollection::Record record;
    if (keyType != ID_QVXNone) {
        record = FindRecordToLoad(*store, keyType, level, convert);
    }
    if (record) {
        std::vector<std::uint8_t> data = record->GetBytes();
        const mem::CMemObj current = SaveToMemObj(nullptr, SerialTarget::CLP);
        if (m_objectType == ID_QVXTelcoRX && data.size() > kTelcoRxLineState &&
            current.GetLength() > kTelcoRxLineState) {
            // The stored byte is replaced by the present one, so the line state neither counts as
            // a difference nor gets overwritten by the document. Both records must be longer than
            // 54 bytes for offset 54 to exist.
            data[kTelcoRxLineState] = current.GetBytes()[kTelcoRxLineState];
        }
        const bool same = data == current.GetBytes();
        if (convert || !same || (HasComm() && m_quality < QUALITY_CURRENT)) {
            if (m_objectType == ID_QVXMIC) {
                if (std::optional<mem::CMemObj> fixed = CheckAdaptiveReference(*record)) {
                    // The corrected record also replaces the one in the store, so the store and
                    // the loaded data agree.
                    store->Replace(record, *fixed);
                    data = fixed->GetBytes();
                }
            }
            bool valid = true;
            if (convert) {
                ImportRecord(*store, *record);
                valid = IsDataValid();
            } else {
                LoadRecordData(std::move(data), SerialTarget::DOC);
            }
            if (!HasComm()) {
                SetQuality(QUALITY_CACHE);
            }
            if (!suppressDataChanged) {
                FireDataChanged(PRP_ALL, 0);
            }
            if (valid) {
                // Sent only after the load, so the remote side gets the new values. An invalid
                // conversion takes the other branch and is not sent.
                SendWholeRecordIfConnected();
            } else {
                // Nothing is checked while importing: a record the unit would refuse, or zeros
                // from fields that failed to read, stay here and are reported.
                SetQuality(QUALITY_CURRENT_ERROR);
                FireConversionError(qfs::kConversionInvalid,
                                    u"Converted record is invalid for " + IdentityText({}));
            }
        }
    }
    SetDirty(false);
    // A converted older document is not the site's own document until it is saved again.
    m_documentData = !(convert && m_parent == nullptr);
    if (withChildren) {
        for (CQVXBaseObj* child : m_children) {
            child->LoadFromStore(level, true, store, convert, suppressDataChanged);
        }
    }
    if (!m_parent) {
        RecomputeQuality();
    }
}

mem::CMemObjCollection::Record CQVXBaseObj::FindRecordToLoad(mem::CMemObjCollection& store,
                                                             eObjectType keyType,
                                                             int level,
                                                             bool convert) {
    // The older Merq documents keep their one telephone transmit channel as channel 0.
    const bool zeroChannel =
        convert && m_objectType == ID_QVXTelcoTX && m_unitModel == ID_QVXTykUnit;
    const std::uint32_t channel = m_address[1];
    if (zeroChannel) {
        // FindForLoad builds its key from m_address, so the channel is swapped for the duration of
        // the lookup only: channel 1 is looked up as 0 and is 1 again afterwards.
        m_address[1] = 0;
    }
    mem::CMemObjCollection::Record record = FindForLoad(store, keyType, level, convert);
    if (zeroChannel) {
        m_address[1] = channel;
    }
    return record;
}

void CQVXBaseObj::ImportRecord(mem::CMemObjCollection& store, const mem::CMemObj& record) {
    bool incomplete = ImportOne(record);
    if (GetOldFormatKind() == kOldMatrixKind) {
        const auto& a = m_address;
        if (mem::CMemObjCollection::Record companion =
                store.Find(kOldMatrixCompanionKind, -1, a[0], a[1], a[2], a[3], true)) {
            // ImportOne stands on the left of the || on purpose: the other way round, an
            // incomplete first record would skip the import of the companion.
            incomplete = ImportOne(*companion) || incomplete;
        }
    }
    // Fields that failed to read keep zero; whoever opened the document must learn of it.
    if (incomplete) {
        FireConversionError(qfs::kConversionIncomplete,
                            u"Incomplete older record for " + IdentityText({}));
    }
}

// True only when an importer exists, it read all its fields and it could write the record. An
// incomplete reply is rejected before ApplyTo, so it does not reach `record`.
bool CQVXBaseObj::ConvertOlderReply(const std::vector<std::uint8_t>& data,
                                    std::span<std::uint8_t> record) {
    mem::CMemObj older;
    older.SetData(data);
    std::unique_ptr<CQfsBase> importer = CreateImporter(older);
    return importer && !importer->IsIncomplete() && importer->ApplyTo(record);
}

// Returns true when fields were missing, not when the import worked. Having no importer counts as
// complete, because there was nothing to read.
bool CQVXBaseObj::ImportOne(const mem::CMemObj& record) {
    std::unique_ptr<CQfsBase> importer = CreateImporter(record);
    if (!importer) {
        return false;
    }
    ImportFromOld(*importer);
    return importer->IsIncomplete();
}

// Returns a corrected copy when the microphone record names an adaptive reference that the unit
// model does not take, and nothing when the record may stay as it is, is too short or belongs to
// an unknown model. `output` and `group` refer into `data`, so the assignments below change the
// copy directly.
std::optional<mem::CMemObj> CQVXBaseObj::CheckAdaptiveReference(const mem::CMemObj& record) {
    if (record.GetLength() <= kMicAdaptiveRefGroup) {
        return std::nullopt;
    }
    mem::CMemObj fixed = record;
    std::vector<std::uint8_t> data = record.GetBytes();
    std::uint8_t& output = data[kMicAdaptiveRefOutput];
    std::uint8_t& group = data[kMicAdaptiveRefGroup];
    switch (m_unitModel) {
        case ID_QVXTykUnit:
            // Output 10 of group O becomes 8, while output 9 is left alone.
            if (output > 9 && group == grp_O) {
                FireSiteError(kComErrMicPaAdaptiveRef, u"PAAdaptiveRef error Jyr->Merq", false);
                output = 8;
            }
            break;
        case ID_QVXQarUnit:
        case ID_DovranceSarnUnit:
        case ID_DovranceMorkUnit:
            return std::nullopt;
        case ID_DovranceQZUnit:
            // For this model groups O and V are replaced whatever the output number; the reference
            // then points at output 1 of group A.
            if (group == grp_O || group == grp_V) {
                FireSiteError(kComErrMicPaAdaptiveRef, u"PAAdaptiveRef error Jyr/Merq->Qz", false);
                output = 1;
                group = grp_A;
            }
            break;
        default:
            FireSiteError(kComErrMicPaAdaptiveRef, u"PAAdaptiveRef error unknown unit", false);
            return std::nullopt;
    }
    // Without a change nothing is returned, which spares the caller a replacement in the store.
    if (data == record.GetBytes()) {
        return std::nullopt;
    }
    fixed.SetData(std::move(data));
    return fixed;
}

// The dirty mark is cleared after SetDefaults, so defaults that marked the node do not leave it
// dirty. With `updateRemote` the defaults are also sent, or queried over at the next connection if
// there is none now.
void CQVXBaseObj::OpenDefault(bool withChildren, bool updateRemote) {
    SetDefaults();
    SetDirty(false);
    FireDataChanged(PRP_ALL, 0);
    if (updateRemote) {
        SendWholeRecordIfConnected();
    }
    if (withChildren) {
        for (CQVXBaseObj* child : m_children) {
            child->OpenDefault(true, updateRemote);
        }
    }
    if (!m_parent) {
        RecomputeQuality();
    }
}

// m_pushOnConnect remembers the outcome: once the record was sent, a later new connection sends it
// again; without a connection now, the next one queries.
void CQVXBaseObj::SendWholeRecordIfConnected() {
    if (HasComm()) {
        SendProperty(PRP_ALL);
        m_pushOnConnect = true;
    } else {
        m_pushOnConnect = false;
    }
}

// Shared walk of the query and send requests, with `route` naming the method to call on each
// child. It stops at the first child that returns true, so later children are not asked.
bool CQVXBaseObj::AnyChildFor(RouteFor route,
                              eObjectType unitModel,
                              std::int32_t deviceId,
                              eGroup group,
                              std::int32_t channel,
                              std::int32_t item) {
    return std::any_of(m_children.begin(), m_children.end(), [&](CQVXBaseObj* child) {
        return (child->*route)(unitModel, deviceId, group, channel, item);
    });
}

bool CQVXBaseObj::QueryFor(eObjectType unitModel,
                           std::int32_t deviceId,
                           eGroup group,
                           std::int32_t channel,
                           std::int32_t item) {
    return QueryForChildren(unitModel, deviceId, group, channel, item);
}

bool CQVXBaseObj::QueryForChildren(eObjectType unitModel,
                                   std::int32_t deviceId,
                                   eGroup group,
                                   std::int32_t channel,
                                   std::int32_t item) {
    return AnyChildFor(&CQVXBaseObj::QueryFor, unitModel, deviceId, group, channel, item);
}

void CQVXBaseObj::ReceiveComm(bool withChildren, bool critical) {
    QueryProperty(PRP_ALL);
    if (withChildren) {
        for (CQVXBaseObj* child : m_children) {
            child->ReceiveComm(withChildren, critical);
        }
    }
}

void CQVXBaseObj::SendComm(bool withChildren, bool critical) {
    SendProperty(PRP_ALL);
    if (withChildren) {
        for (CQVXBaseObj* child : m_children) {
            child->SendComm(withChildren, critical);
        }
    }
}

// A plain node handles no packet itself and offers it to its children in order; the first one that
// accepts it ends the search.
bool CQVXBaseObj::ReceivePacket(CQVXBinPacket& packet) {
    return ReceivePacketChildren(packet);
}

bool CQVXBaseObj::ReceivePacketChildren(CQVXBinPacket& packet) {
    return std::any_of(m_children.begin(), m_children.end(), [&](CQVXBaseObj* child) {
        return child->ReceivePacket(packet);
    });
}

bool CQVXBaseObj::SendFor(eObjectType unitModel,
                          std::int32_t deviceId,
                          eGroup group,
                          std::int32_t channel,
                          std::int32_t item) {
    return SendForChildren(unitModel, deviceId, group, channel, item);
}

bool CQVXBaseObj::SendForChildren(eObjectType unitModel,
                                  std::int32_t deviceId,
                                  eGroup group,
                                  std::int32_t channel,
                                  std::int32_t item) {
    return AnyChildFor(&CQVXBaseObj::SendFor, unitModel, deviceId, group, channel, item);
}

// Climbs until an ancestor takes the packet. When the root is reached without one the result is
// false and the packet still belongs to the caller, as it is passed by reference.
bool CQVXBaseObj::SendPacket(std::unique_ptr<CQVXBinPacket>& packet, int priority) {
    if (!packet || !m_parent) {
        return false;
    }
    return m_parent->SendPacket(packet, priority);
}

// A `first` of 0 is dropped at once; other values climb until an ancestor handles them or the tree
// ends.
bool CQVXBaseObj::ForwardToParent(std::int32_t first, std::int32_t second) {
    if (first == 0 || !m_parent) {
        return false;
    }
    return m_parent->ForwardToParent(first, second);
}

// Fires only when the quality differs from the last one signalled, but tells the parent every
// time, because the parent may still have to adjust its own.
void CQVXBaseObj::NotifyQuality() {
    if (m_quality != m_lastSignalledQuality) {
        FireQualityChanged(m_quality);
    }
    if (m_parent) {
        m_parent->ChildQualityChanged(m_quality);
    }
}

// Stores the lowest of the given quality and the subtree qualities of the direct children. The
// children's values are taken as they stand, so they have to be up to date first.
void CQVXBaseObj::UpdateSubtreeQuality(eQuality quality) {
    if (quality == m_subtreeQuality) {
        return;
    }
    eQuality lowest = quality;
    for (CQVXBaseObj* child : m_children) {
        lowest = std::min(lowest, child->GetSubtreeQuality());
    }
    m_subtreeQuality = lowest;
}

void CQVXBaseObj::SetQuality(eQuality quality) {
    if (quality == m_quality) {
        return;
    }
    // A node without children takes any quality. With children it may always go from settled to
    // pending, but leaves pending only when the subtree has reached at least
    // QUALITY_CURRENT_ERROR. In other cases m_quality stays as it is, yet the parent is still
    // told.
    if (m_childCounter == 0) {
        m_quality = quality;
    } else if (!IsPendingQuality(m_quality) && IsPendingQuality(quality)) {
        m_quality = quality;
    } else if (IsPendingQuality(m_quality) && m_subtreeQuality >= QUALITY_CURRENT_ERROR) {
        m_quality = quality;
    }
    if (m_quality > m_subtreeQuality || m_childCounter == 0) {
        UpdateSubtreeQuality(m_quality);
    }
    NotifyQuality();
}

// Writes one quality into the whole subtree and notifies once from the top. The children are set
// silently, as their own notifications would climb back and adjust nodes that are only half
// updated.
void CQVXBaseObj::SetTreeQuality(eQuality quality) {
    m_quality = quality;
    m_subtreeQuality = quality;
    if (m_childCounter != 0) {
        for (CQVXBaseObj* child : m_children) {
            child->SetTreeQualitySilently(quality);
        }
    }
    NotifyQuality();
}

void CQVXBaseObj::SetTreeQualitySilently(eQuality quality) {
    m_quality = quality;
    m_subtreeQuality = quality;
    for (CQVXBaseObj* child : m_children) {
        child->SetTreeQualitySilently(quality);
    }
}

// A lower quality of a child is taken over at once; a higher one raises the node only as far as
// the lowest of its children allows. NotifyQuality then calls this on the next parent, so the
// change climbs until a node already has the reported quality.
void CQVXBaseObj::ChildQualityChanged(eQuality quality) {
    if (quality == m_quality) {
        return;
    }
    UpdateSubtreeQuality(quality);
    if (m_quality > quality) {
        m_quality = quality;
    } else if (m_subtreeQuality > m_quality) {
        m_quality = m_subtreeQuality;
    }
    NotifyQuality();
}

// Works from the leaves up: each node stores and returns the lowest quality at or below it, and
// fires if that differs from the last signalled one. m_quality itself is not changed.
eQuality CQVXBaseObj::RecomputeQuality() {
    eQuality lowest = m_quality;
    for (CQVXBaseObj* child : m_children) {
        lowest = std::min(lowest, child->RecomputeQuality());
    }
    m_subtreeQuality = lowest;
    if (lowest != m_lastSignalledQuality) {
        FireQualityChanged(lowest);
    }
    return lowest;
}

// A new child takes its parent's quality except for QUALITY_CURRENT: that the parent is current
// says nothing about the child's own record, so the child starts at QUALITY_CURRENT_ERROR.
eQuality CQVXBaseObj::QualityFromParent(CQVXBaseObj* parent) {
    if (!parent) {
        return m_quality;
    }
    const eQuality quality = parent->GetQuality();
    return quality == QUALITY_CURRENT ? QUALITY_CURRENT_ERROR : quality;
}

// The same calculation as RecomputeQuality, but without firing anything.
eQuality CQVXBaseObj::TestQuality() {
    eQuality lowest = m_quality;
    for (CQVXBaseObj* child : m_children) {
        lowest = std::min(lowest, child->TestQuality());
    }
    m_subtreeQuality = lowest;
    return lowest;
}

mem::CMemObj CQVXBaseObj::SaveToMemObj(const mem::CMemObj* record, SerialTarget target) {
    const auto& a = m_address;
    mem::CMemObj result =
        record ? *record
               : mem::CMemObj(static_cast<std::uint32_t>(m_objectType), a[0], a[1], a[2], a[3]);
    // A copied record may carry the key of an earlier position, so the key is renewed in either
    // case.
    result.SetKey(a[0], a[1], a[2], a[3]);
    const int measured = Serialize(SerialDirection::Measure, target, nullptr, 0);
    const std::size_t size = measured > 0 ? static_cast<std::size_t>(measured) : 0;
    // Measure gives the size and Save then fills the buffer. The spare byte makes data() a real
    // pointer even for size 0 and is cut off afterwards: a measured 54 allocates 55 bytes and
    // yields a record of 54. A negative measure gives an empty record.
    std::vector<std::uint8_t> data(size + 1);
    Serialize(SerialDirection::Save, target, data.data(), size);
    data.resize(size);
    result.SetData(std::move(data));
    return result;
}

// Takes the bytes by value because Serialize works on a writable buffer. False means that
// Serialize returned a negative result.
bool CQVXBaseObj::LoadRecordData(std::vector<std::uint8_t> data, SerialTarget target) {
    return Serialize(SerialDirection::Load, target, data.data(), data.size()) >= 0;
}

void CQVXBaseObj::SetVariant(eObjectType unitModel) {
    m_unitModel = unitModel;
}

void CQVXBaseObj::SetTransferFlag(bool /*transfer*/) {}

void CQVXBaseObj::InitializeObject() {
    std::u16string typeName;
    eObjectType objectType = ID_QVXNone;
    GetObjectTypeName(typeName, objectType);
    SetTypeName(typeName);
    // Set before SetDefaults, so the defaults can already depend on the type. A type name that is
    // too long is refused without stopping the rest.
    m_objectType = objectType;
    SetDefaults();
}

// Leaves the parent first, then lets go of the children, the document and the listeners. Leaving
// gives back the reference AddChild took, and members are used after that, so the caller needs a
// reference of its own.
void CQVXBaseObj::Detach() {
    if (m_parent) {
        m_parent->RemoveChild(this);
    }
    RemoveChild(nullptr);
    m_document.reset();
    m_listeners.reset();
}

// Without an override there is no importer, so ImportOne changes nothing and ConvertOlderReply
// returns false.
std::unique_ptr<CQfsBase> CQVXBaseObj::CreateImporter(const mem::CMemObj& /*record*/) {
    return nullptr;
}

void CQVXBaseObj::ImportFromOld(CQfsBase& importer) {
    // The importer gets the node's present record to write into, so bytes it does not touch keep
    // their present values. If ApplyTo fails the image is dropped and the node stays unchanged.
    std::vector<std::uint8_t> image = SaveToMemObj(nullptr, SerialTarget::DOC).GetBytes();
    if (importer.ApplyTo(image)) {
        LoadRecordData(std::move(image), SerialTarget::DOC);
    }
}

int CQVXBaseObj::GetOldFormatKind() {
    return 0;
}

bool CQVXBaseObj::IsRecordingPreset() {
    return m_parent ? m_parent->IsRecordingPreset() : false;
}

void CQVXBaseObj::MarkListeningPresetDirty() {
    if (m_parent) {
        m_parent->MarkListeningPresetDirty();
    }
}

// Drops the error. GetIdentityText therefore looks for the site object and calls this method
// there.
void CQVXBaseObj::FireSiteError(std::int32_t /*errorNumber*/,
                                std::u16string_view /*text*/,
                                bool /*async*/) {}

void CQVXBaseObj::FireConversionError(std::int32_t code, std::u16string_view text) {
    if (m_parent) {
        m_parent->FireConversionError(code, text);
    }
}

// Passes the notice up, so that an ancestor can arrange the later call of ServeRecordRetries.
void CQVXBaseObj::NoteRecordRetryDue() {
    if (m_parent) {
        m_parent->NoteRecordRetryDue();
    }
}

std::u16string_view CQVXBaseObj::RecordMissingText() const {
    return u"No record data received";
}

CQVXBaseObj::RecordPlace CQVXBaseObj::RecordMissingPlace() const {
    return {static_cast<std::int32_t>(m_address[0]),
            static_cast<std::int32_t>(m_address[1]),
            static_cast<std::int32_t>(m_group)};
}

// Counts the attempts to get a record whose reply was empty or refused. With a maximum of 2, say,
// the first two calls each note a retry, which ServeRecordRetries carries out and counts. The
// third finds the count at 2, reports and moves it to 3, and further calls stay silent.
void CQVXBaseObj::AskForRecordAgain(ePropertyOrd record) {
    // However often the empty reply came (the unit may answer a read twice), one retry is due.
    if (m_recordRetryDue) {
        return;
    }
    if (m_recordRetries < kMaxRecordRetries) {
        m_recordRetryDue = true;
        m_recordOrd = record;
        NoteRecordRetryDue();
        return;
    }
    // Given up: later empty replies (to a query of a client, or a second answer to the same
    // one) ask nothing more and report nothing more, until a record or a new connection comes.
    if (HasComm()) {
        SetQuality(QUALITY_CURRENT_ERROR);
    }
    if (m_recordRetries == kMaxRecordRetries) {
        m_recordRetries = kMaxRecordRetries + 1;
        // A refused record was already reported by RefuseRecord, so giving up on it adds no second
        // message.
        if (!m_recordRefused) {
            const RecordPlace place = RecordMissingPlace();
            GetIdentityText(RecordMissingText(), place.deviceId, place.channel, place.group, 0);
        }
    }
}

void CQVXBaseObj::RefuseRecord(std::u16string_view text, ePropertyOrd record) {
    SetQuality(QUALITY_CURRENT_ERROR);
    if (!m_recordRefused) {
        // Set before AskForRecordAgain runs, which checks it to avoid reporting the same record
        // again.
        m_recordRefused = true;
        const RecordPlace place = RecordMissingPlace();
        GetIdentityText(text, place.deviceId, place.channel, place.group, 0);
    }
    AskForRecordAgain(record);
}

void CQVXBaseObj::ServeRecordRetries() {
    if (m_recordRetryDue) {
        // The flag is cleared and the retry counted before the query goes out, so another empty
        // reply can note the next retry and finds the right count.
        m_recordRetryDue = false;
        if (HasComm()) {
            ++m_recordRetries;
            QueryProperty(m_recordOrd);
        } else {
            StartRecordRun();
        }
    }
    // The walk uses a copy of the list, so a change to m_children during a child's query does not
    // disturb the iteration.
    const std::vector<CQVXBaseObj*> children = m_children;
    for (CQVXBaseObj* child : children) {
        child->ServeRecordRetries();
    }
}

// A name that is too long is refused whole, and the earlier name stays.
bool CQVXBaseObj::SetTypeName(std::u16string_view name) {
    if (name.size() > kMaxTypeNameLength) {
        return false;
    }
    m_typeName = name;
    return true;
}

// Serializes the present state for `target` and compares the bytes, so a different length counts
// as different too. A missing record is never the same. With `fixTelco` the line state byte of a
// telephone receive record is left out of the comparison.
bool CQVXBaseObj::IsSameAs(const mem::CMemObj* record, SerialTarget target, bool fixTelco) {
    if (!record) {
        return false;
    }
    const mem::CMemObj current = SaveToMemObj(nullptr, target);
    std::vector<std::uint8_t> given = record->GetBytes();
    if (fixTelco && m_objectType == ID_QVXTelcoRX && given.size() > kTelcoRxLineState &&
        current.GetLength() > kTelcoRxLineState) {
        given[kTelcoRxLineState] = current.GetBytes()[kTelcoRxLineState];
    }
    return given == current.GetBytes();
}

// Offline, a document anywhere up the tree is enough for QUALITY_CACHE, even if this node's record
// was not loaded from it.
eQuality CQVXBaseObj::GetConnectedQuality() {
    if (m_connected) {
        return QUALITY_CURRENT;
    }
    return GetDocument() ? QUALITY_CACHE : QUALITY_DEFAULT;
}

namespace {

// Puts the address in brackets before the text and leaves out parts that are 0, apart from unit 0.
// Unit 3 with index 5, no channel or group and the text "Lost" gives "[ Unit: 3 Index: 5 ] Lost ".
// A deviceId of -1 drops the unit and the brackets, and other negative values drop only the unit.
std::u16string FormatIdentity(std::u16string_view text,
                              std::int32_t deviceId,
                              std::int32_t channel,
                              std::int32_t group,
                              std::int32_t index) {
    // Widens byte by byte, which is right only for ASCII such as digits.
    auto ascii = [](const std::string& s) { return std::u16string(s.begin(), s.end()); };
    std::u16string message;
    if (deviceId != -1) {
        message += u"[ ";
    }
    if (deviceId >= 0) {
        message += u"Unit: " + ascii(std::to_string(deviceId)) + u" ";
    }
    if (channel != 0) {
        message += u"Channel: " + ascii(FormatAddressField(channel, group)) + u" ";
    }
    if (group != 0) {
        message += u"Group: ";
        message += static_cast<char16_t>(GroupLetter(group));
        message += u" ";
    }
    if (index != 0) {
        message += u"Index: " + ascii(std::to_string(index)) + u" ";
    }
    if (deviceId == -1) {
        message += text;
    } else {
        message += u"] ";
        message += text;
        message += u" ";
    }
    return message;
}

}  // namespace

// Despite its name this returns nothing: it builds the text and reports it as a data error at the
// nearest site object, beginning with the node itself. Outside a site the message is dropped.
void CQVXBaseObj::GetIdentityText(std::u16string_view text,
                                  std::int32_t deviceId,
                                  std::int32_t channel,
                                  std::int32_t group,
                                  std::int32_t index) {
    CQVXBaseObj* site = this;
    while (site && site->GetTypeID() != ID_QVXSite) {
        site = site->GetParent();
    }
    if (!site) {
        return;
    }
    site->FireSiteError(
        kComErrDataError, FormatIdentity(text, deviceId, channel, group, index), HasComm());
}

std::u16string CQVXBaseObj::IdentityText(std::u16string_view text) const {
    return FormatIdentity(text,
                          static_cast<std::int32_t>(m_address[0]),
                          static_cast<std::int32_t>(m_address[1]),
                          m_group,
                          0);
}

// typeId carries the unit model, not the type of this object. The indices are cut to their low 16
// bits and read as signed numbers, so 65535 arrives as -1.
ChangeAddress CQVXBaseObj::GetChangeAddress() const {
    ChangeAddress address;
    address.typeId = m_unitModel;
    address.deviceId = static_cast<std::int16_t>(m_address[0] & 0xFFFF);
    address.group = m_group;
    address.channel = static_cast<std::int16_t>(m_address[1] & 0xFFFF);
    address.item = static_cast<std::int16_t>(m_address[2] & 0xFFFF);
    return address;
}

// False means either that the text does not fit or that the field already holds it; in both cases
// nothing is marked or sent. `capacity` counts the terminator, so a field of 32 takes at most 31
// characters. Without `hasText` the field is emptied. The field must be terminated beforehand, as
// it is read for the comparison.
bool CQVXBaseObj::SetWideProperty(ePropertyOrd propertyOrd,
                                  char16_t* field,
                                  std::size_t capacity,
                                  std::u16string_view text,
                                  bool hasText,
                                  bool send) {
    const std::u16string_view value = hasText ? text : std::u16string_view();
    if (value.size() >= capacity || value == std::u16string_view(field)) {
        return false;
    }
    std::copy(value.begin(), value.end(), field);
    field[value.size()] = u'\0';
    SetDirty(true);
    if (send) {
        SendProperty(propertyOrd);
    }
    return true;
}

bool CQVXBaseObj::SetAnsiProperty(ePropertyOrd propertyOrd,
                                  char* field,
                                  std::size_t capacity,
                                  std::u16string_view text,
                                  bool hasText,
                                  bool send) {
    // Converted first, because the limit applies to the bytes stored and not to the characters
    // given.
    const std::string value = hasText ? WideToAnsi(text) : std::string();
    if (value.size() >= capacity || value == std::string_view(field)) {
        return false;
    }
    std::copy(value.begin(), value.end(), field);
    field[value.size()] = '\0';
    SetDirty(true);
    if (send) {
        SendProperty(propertyOrd);
    }
    return true;
}

// Returns the parse error and leaves the field alone when the text is no acceptable address. An
// address equal to the present one is no error, but it is neither marked dirty nor sent.
std::optional<RangeError> CQVXBaseObj::SetIPAddressProperty(ePropertyOrd propertyOrd,
                                                            std::uint32_t& field,
                                                            bool allowZeroEnds,
                                                            std::u16string_view text,
                                                            bool hasText,
                                                            bool send) {
    std::uint32_t address = 0;
    const std::string narrow = hasText ? WideToAnsi(text) : std::string();
    if (std::optional<RangeError> error = ParseIPAddressText(narrow, allowZeroEnds, address)) {
        return error;
    }
    if (address != field) {
        field = address;
        SetDirty(true);
        if (send) {
            SendProperty(propertyOrd);
        }
    }
    return std::nullopt;
}

std::optional<RangeError> CQVXBaseObj::SetEmailProperty(char* field,
                                                        std::size_t capacity,
                                                        std::u16string_view text,
                                                        bool send) {
    // Checked before anything is written, so a rejected text leaves the field as it was.
    if (std::optional<RangeError> error = CheckEmailText(text)) {
        return error;
    }
    // The change is sent under PRP_SMTPSERVERIP whichever field the caller passes.
    SetAnsiProperty(PRP_SMTPSERVERIP, field, capacity, text, true, send);
    return std::nullopt;
}
