/*
 * Edits a site's set of web pages for COM clients and moves the set between the document and the
 * units. A client gets a modifier holding its own copy of a page, changes it and hands it to
 * CommitPageModifier, which stores a copy in the set, marks the site dirty and sends the set. The
 * whole set travels as one block image: SendProperty builds and sends it, QueryProperty asks for
 * it, and ReceivePacket takes the answer and replaces the set only when the pages differ.
 * Serialize puts the same image, with its length in front, into the document.
 */
#include "service/objects/web_designer.h"

#include <algorithm>

#include "platform/text/code_page.h"
#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"
#include "service/objects/shared_address.h"

namespace {

// Both limits count wide characters of the client's text before the conversion, not the bytes that
// come out of it.
constexpr std::size_t kMaxKey = 127;
constexpr std::size_t kMaxValue = 255;

// Lookups and stores by page name all cut the name here, so a name longer than 127 characters
// still finds the page that was stored under its cut form.
std::string PageName(std::u16string_view name) {
    return WideToAnsi(name.substr(0, CWebPageValues::kMaxName));
}

HRESULT ModifierError(HRESULT hr, std::u16string_view text) {
    return com::ReportError(hr, text, IQVXPageModifier::kIid, CLSID_kwQVXPageModifier);
}

}  // namespace

// CCOMQVXPageModifier

std::unique_ptr<CWebPageValues> CCOMQVXPageModifier::TakeChangedPage() {
    // Test, reset and copy share one lock, so a change is handed over once: a second commit with
    // no edit in between gets null and sends nothing.
    std::lock_guard lock(m_mutex);
    if (!m_modified) {
        return nullptr;
    }
    m_modified = false;
    return std::make_unique<CWebPageValues>(m_page);
}

// Call this after the page was changed, not before. An edit that lands while TakeChangedPage
// copies then waits here for the lock and sets the flag again, so the next commit picks it up; in
// the other order the flag could be cleared with the edit left out of the copy.
void CCOMQVXPageModifier::MarkModified() {
    std::lock_guard lock(m_mutex);
    m_modified = true;
}

HRESULT CCOMQVXPageModifier::get_PageName(BSTR* value) {
    if (!value) {
        return E_POINTER;
    }
    *value = AnsiToWide(m_page.GetName());
    return S_OK;
}

HRESULT CCOMQVXPageModifier::put_PageName(const BSTR& value) {
    m_page.SetName(PageName(value));
    MarkModified();
    return S_OK;
}

HRESULT CCOMQVXPageModifier::get_KeyValue(const BSTR& key, BSTR* value) {
    if (!value) {
        return E_POINTER;
    }
    // An absent key is no error: the caller gets S_OK and an empty string.
    const std::optional<std::string> stored =
        m_page.GetValue(WideToAnsi(std::u16string_view(key).substr(0, kMaxKey)));
    *value = stored ? AnsiToWide(std::string_view(*stored).substr(0, kMaxValue)) : BSTR();
    return S_OK;
}

HRESULT CCOMQVXPageModifier::put_KeyValue(const BSTR& key, const BSTR& value) {
    // An empty value neither stores nor removes anything, so the old value stays; ClearValue is
    // the way to drop a key.
    if (value.empty()) {
        return S_OK;
    }
    if (!m_page.SetValue(WideToAnsi(std::u16string_view(key).substr(0, kMaxKey)),
                         WideToAnsi(std::u16string_view(value).substr(0, kMaxValue)))) {
        return ModifierError(kErrRange, web_text::kNoMoreValues);
    }
    MarkModified();
    return S_OK;
}

HRESULT CCOMQVXPageModifier::ClearValue(const BSTR& key) {
    // Only a real removal marks the page, so clearing an absent key causes no send at the next
    // commit.
    if (m_page.Remove(WideToAnsi(std::u16string_view(key).substr(0, kMaxKey)))) {
        MarkModified();
    }
    return S_OK;
}

HRESULT CCOMQVXPageModifier::Clear() {
    if (m_page.Clear()) {
        MarkModified();
    }
    return S_OK;
}

// CCOMQVXWebDesigner

CCOMQVXWebDesigner::CCOMQVXWebDesigner() {
    SetGroup(grp_W);
    SetUnitModel(ID_QVXQarUnit);
}

HRESULT CCOMQVXWebDesigner::BeginTrans() {
    Guard guard(*this);
    TakeSnapshot(false, ID_QVXNone);
    return S_OK;
}

HRESULT CCOMQVXWebDesigner::Commit() {
    Guard guard(*this);
    // Sends the set whether or not it changed since BeginTrans; PRP_ALL is the one ordinal that
    // SendProperty acts on.
    SendProperty(PRP_ALL);
    return S_OK;
}

HRESULT CCOMQVXWebDesigner::RollBack() {
    Guard guard(*this);
    RestoreSnapshot(true, false, ID_QVXNone, true, false);
    return S_OK;
}

HRESULT CCOMQVXWebDesigner::Clear() {
    Guard guard(*this);
    // An already empty set leaves the dirty state alone. Nothing is sent from here; the emptied
    // set goes out with the next SendProperty(PRP_ALL), such as the one in Commit.
    if (m_pages.GetCount() > 0) {
        m_pages.Clear();
        SetDirty(true);
    }
    return S_OK;
}

HRESULT CCOMQVXWebDesigner::get_HasPageModifier(const BSTR& pageName, VARIANT_BOOL* value) {
    return Get(value, [&] { return com::ToVariantBool(m_pages.Contains(PageName(pageName))); });
}

HRESULT CCOMQVXWebDesigner::get_GetPageModifier(const BSTR& pageName, IQVXPageModifier** value) {
    if (!value) {
        return E_POINTER;
    }
    *value = nullptr;
    Guard guard(*this);
    std::unique_ptr<CWebPageValues> page = m_pages.CopyPage(PageName(pageName));
    // S_FALSE is a success code, so a caller has to test the returned pointer to learn that the
    // page is absent.
    if (!page) {
        return S_FALSE;
    }
    *value = com::Make<CCOMQVXPageModifier>(*page).Detach();
    return S_OK;
}

HRESULT CCOMQVXWebDesigner::get_CreatePageModifier(const BSTR& pageName, IQVXPageModifier** value) {
    if (!value) {
        return E_POINTER;
    }
    *value = nullptr;
    Guard guard(*this);
    const std::string name = PageName(pageName);
    if (m_pages.Contains(name)) {
        return Error(kErrRange, web_text::kPageExists);
    }
    // The new page lives only in the modifier, which starts unmodified: committing it without an
    // edit stores no page. Two modifiers may be created for one name, and the one committed later
    // replaces the other's page.
    CWebPageValues page;
    page.SetName(name);
    *value = com::Make<CCOMQVXPageModifier>(page).Detach();
    return S_OK;
}

HRESULT CCOMQVXWebDesigner::CommitPageModifier(IQVXPageModifier* page) {
    Guard guard(*this);
    if (page == nullptr) {
        return Error(kErrRange, web_text::kNoObject);
    }
    // Another implementation of the interface has no page to take, so it is passed over without an
    // error.
    auto* modifier = dynamic_cast<CCOMQVXPageModifier*>(page);
    if (modifier == nullptr) {
        return S_OK;
    }
    std::unique_ptr<CWebPageValues> changed = modifier->TakeChangedPage();
    if (!changed) {
        return S_OK;
    }
    // The page is stored under the name it has now. A modifier renamed through put_PageName
    // therefore adds a page beside the one it was copied from, or replaces a page that already has
    // the new name.
    if (!m_pages.AddOrReplace(std::move(changed))) {
        return Error(kErrRange, web_text::kNoMorePages);
    }
    SetDirty(true);
    SendProperty(PRP_ALL);
    return S_OK;
}

HRESULT CCOMQVXWebDesigner::ClearPageModifier(const BSTR& pageName) {
    Guard guard(*this);
    // Modifiers handed out earlier keep their copies, and committing a changed one brings the page
    // back.
    if (m_pages.Remove(PageName(pageName))) {
        SetDirty(true);
    }
    return S_OK;
}

void CCOMQVXWebDesigner::SetDefaults() {
    m_pages.Clear();
}

bool CCOMQVXWebDesigner::QueryProperty(ePropertyOrd propertyOrd) {
    if (propertyOrd != PRP_ALL) {
        return false;
    }
    std::unique_ptr<CQVXBinPacket> packet = CreateBlockQueryPacket(0, grp_W, 1, 1);
    packet->SetOwner(PacketOwner());
    if (!SendPacket(packet, 1)) {
        return false;
    }
    // True means only that the request was accepted; the pages come later through ReceivePacket,
    // which ends the pending state.
    SetQuality(QUALITY_PENDING_DOWN);
    return true;
}

// The pages take no part in the transfers a client asks of a subtree; the site pushes or pulls
// them itself.
void CCOMQVXWebDesigner::ReceiveComm(bool /*withChildren*/, bool /*critical*/) {}

void CCOMQVXWebDesigner::SendComm(bool /*withChildren*/, bool /*critical*/) {}

bool CCOMQVXWebDesigner::SendProperty(ePropertyOrd propertyOrd) {
    if (propertyOrd != PRP_ALL) {
        return true;
    }
    // Even an empty set gives a 2-byte image, the page count 0, so the removal of the last page
    // reaches the units too.
    const std::vector<std::uint8_t> image = m_pages.Serialize();
    std::unique_ptr<CQVXBinPacket> packet =
        CreateBlockSetPacket(0, grp_W, 1, image.data(), image.size(), kPutGetChunkSize);
    if (!packet) {
        return false;
    }
    packet->SetOwner(PacketOwner());
    if (!SendPacket(packet, 2)) {
        return false;
    }
    if (HasComm()) {
        SetQuality(QUALITY_PENDING_UP);
    }
    return true;
}

bool CCOMQVXWebDesigner::SendPacket(std::unique_ptr<CQVXBinPacket>& packet, int priority) {
    if (!packet) {
        return false;
    }
    // Query and block packets both pass through this override, so the address is put on in one
    // place before the base class takes the packet.
    AddressSharedPacket(*packet);
    return CQVXBaseObj::SendPacket(packet, priority);
}

bool CCOMQVXWebDesigner::ReceivePacket(CQVXBinPacket& packet) {
    if (packet.GetCommand() != cmd::kPutGet || packet.GetGroup() != grp_W ||
        packet.GetChannel() != 0) {
        return CQVXBaseObj::ReceivePacket(packet);
    }
    const std::vector<std::uint8_t>& data = packet.GetRawData();
    // An empty block does not mean an empty set, which would still carry its count; the pages are
    // kept and the record is requested again.
    if (data.empty()) {
        AskForRecordAgain();
        return true;
    }
    RecordArrived();
    // Compared as pages: a unit pads its image to whole words.
    const std::vector<std::uint8_t> image(
        data.begin(), data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), kMaxImage)));
    // Parsing and writing the image again drops any bytes after the last page. With no pages held,
    // a block of four zero bytes parses as count 0 and comes back as two bytes, equal to the held
    // set, so no event fires and the site stays as it was.
    CWebPageSet received;
    received.Deserialize(image);
    const bool changed = received.Serialize() != m_pages.Serialize();
    if (changed) {
        m_pages.Deserialize(image);
    }
    SetQuality(QUALITY_CURRENT);
    if (changed) {
        FireDataChanged(PRP_ALL, 0);
        SetDirty(true);
    }
    return true;
}

void CCOMQVXWebDesigner::GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) {
    typeName = kTypeName;
    objectType = ID_QVXWebDesigner;
}

// Named by its group alone: the designer is the site's, not one unit's, and its index under
// the site is no device id.
CQVXBaseObj::RecordPlace CCOMQVXWebDesigner::RecordMissingPlace() const {
    return {kNoUnit, 0, grp_W};
}

int CCOMQVXWebDesigner::Serialize(SerialDirection direction,
                                  SerialTarget target,
                                  std::uint8_t* buffer,
                                  std::size_t size) {
    std::vector<std::uint8_t> image;
    if (direction != SerialDirection::Load) {
        image = m_pages.Serialize();
    }
    QVXSerialize serializer(direction, target, buffer, size);
    auto length = static_cast<std::uint32_t>(image.size());
    // On load this call fills `length` from the buffer; otherwise it writes the image's size. A
    // loaded length is compared with the bytes left before the resize below, so a damaged document
    // cannot make the vector outgrow its buffer.
    if (serializer.SerializeLongField(true, false, length) < 0 ||
        (direction == SerialDirection::Load && length > serializer.GetRemaining())) {
        return QVXSerialize::kErrorBufferSize;
    }
    image.resize(length);
    if (length > 0 && serializer.SerializeBlock(true, false, image.data(), length) < 0) {
        return QVXSerialize::kErrorBufferSize;
    }
    if (direction == SerialDirection::Load) {
        m_pages.Deserialize(image);
    }
    return serializer.GetCount();
}
