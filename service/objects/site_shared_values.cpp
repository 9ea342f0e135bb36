// The site's fixed children that hold what every unit shares: the site values (index 2) and the
// web designer (index 3), and the site members that use them.

#include <cstring>

#include "service/codec/bin_packet.h"
#include "service/objects/site.h"
#include "service/objects/site_values.h"
#include "service/objects/web_designer.h"

namespace {

constexpr std::uint32_t kSiteValuesIndex = 2;
constexpr std::uint32_t kWebDesignerIndex = 3;

}  // namespace

// The defaults go in before InitializeObject, so the initialisation runs with the site's own
// defaults already in place. The values' guard covers just these two calls and is released before
// the object joins the tree.
void CCOMQVXSite::StartSharedValues(SiteValueDefaults defaults) {
    m_siteValues = com::Make<CCOMQVXSiteValues>();
    {
        Guard valuesGuard(*m_siteValues);
        m_siteValues->SetRecordDefaults(std::move(defaults));
        m_siteValues->InitializeObject();
    }
    // The fixed index is the child's place under the site. RefreshAddress comes after AddChild,
    // when the child has its parent and index.
    AddChild(m_siteValues.Get(), 0, kSiteValuesIndex);
    m_siteValues->RefreshAddress();
    m_webDesigner = CCOMQVXWebDesigner::CreateObject();
    AddChild(m_webDesigner.Get(), 0, kWebDesignerIndex);
    m_webDesigner->RefreshAddress();
}

// Each child is detached from the tree before the site drops its pointer. The null checks allow a
// call before the start or a second call, and the members below treat a null pointer as "no shared
// values".
void CCOMQVXSite::StopSharedValues() {
    if (m_siteValues) {
        m_siteValues->Detach();
        m_siteValues = nullptr;
    }
    if (m_webDesigner) {
        m_webDesigner->Detach();
        m_webDesigner = nullptr;
    }
}

// The site values get the packet first; the web designer sees it if they are absent or do not take
// it. Its answer is ignored, as the caller counts the packet as handled either way.
void CCOMQVXSite::ReceiveSharedValues(CQVXBinPacket& packet) {
    if (m_siteValues && m_siteValues->ReceivePacket(packet)) {
        return;
    }
    if (m_webDesigner) {
        m_webDesigner->ReceivePacket(packet);
    }
}

// On false the caller's record is left untouched.
bool CCOMQVXSite::CopyNetworkRecord(sSiteValues& record) {
    if (!m_siteValues) {
        return false;
    }
    record = m_siteValues->GetNetSettings();
    return true;
}

// The shared site name wins; the site's own record supplies the name when the shared one is empty
// or the site values are absent.
HRESULT CCOMQVXSite::get_Name(BSTR* value) {
    return Get(value, [this] {
        std::u16string name = m_siteValues ? m_siteValues->GetSiteName() : std::u16string();
        if (name.empty()) {
            name = FieldText(m_record.name, SiteRecord::kNameCapacity);
        }
        return BSTR(name);
    });
}

// The site's own record is written first, and a text it refuses never reaches the shared values.
// Without site values the record alone is enough for success.
HRESULT CCOMQVXSite::put_Name(const BSTR& value) {
    Guard guard(*this);
    if (const HRESULT hr =
            PutText(m_record.name, SiteRecord::kNameCapacity, kMaxTextLength, value, PRP_NAME);
        FAILED(hr)) {
        return hr;
    }
    return m_siteValues ? m_siteValues->SetSiteName(value) : S_OK;
}

// A missing child gives null together with E_POINTER. Detach hands the reference to the caller,
// who has to release it.
HRESULT CCOMQVXSite::get_QVXSiteValues(IDispatch** value) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    *value = m_siteValues ? m_siteValues->GetDispatch().Detach() : nullptr;
    return m_siteValues ? S_OK : E_POINTER;
}

HRESULT CCOMQVXSite::get_QVXWebDesigner(IDispatch** value) {
    return Get(value, [this] {
        return m_webDesigner ? m_webDesigner->GetDispatch().Detach()
                             : static_cast<IDispatch*>(nullptr);
    });
}

// The level is worked out on every call from the user and password the site currently holds.
// Without site values the call fails and leaves the output unset.
HRESULT CCOMQVXSite::get_CurrentAccessLevel(eAuth* value) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    if (!m_siteValues) {
        return E_NOINTERFACE;
    }
    *value = static_cast<eAuth>(m_siteValues->AccessLevelOf(m_tcpUser, m_tcpPass));
    return S_OK;
}

bool CCOMQVXSite::IsDaylightSaving() {
    return m_siteValues && m_siteValues->IsDaylight();
}

// The site's own values are those of its two shared children: property 0 asks for or sends
// both, any other does nothing.
bool CCOMQVXSite::QueryProperty(ePropertyOrd propertyOrd) {
    ForSharedValues(propertyOrd, &CQVXBaseObj::QueryProperty);
    return true;
}

bool CCOMQVXSite::SendProperty(ePropertyOrd propertyOrd) {
    ForSharedValues(propertyOrd, &CQVXBaseObj::SendProperty);
    return true;
}

// The transfer is a pointer to a virtual member of the base, so calling it through the base
// pointer runs the child's own override. Either child may be null, before the start or after the
// stop.
void CCOMQVXSite::ForSharedValues(ePropertyOrd propertyOrd,
                                  bool (CQVXBaseObj::*transfer)(ePropertyOrd)) {
    if (propertyOrd != PRP_ALL) {
        return;
    }
    for (CQVXBaseObj* shared : {static_cast<CQVXBaseObj*>(m_siteValues.Get()),
                                static_cast<CQVXBaseObj*>(m_webDesigner.Get())}) {
        if (shared) {
            (shared->*transfer)(PRP_ALL);
        }
    }
}

// Units in the clipboard's store are created first, so the base paste runs on a tree that already
// has them.
void CCOMQVXSite::Paste(int level, bool withChildren, eObjectType tag, bool send) {
    if (withChildren && GetClipboard()) {
        CreateUnitsFromStore(GetClipboard()->Store(), false, false);
    }
    CQVXBaseObj::Paste(level, withChildren, tag, send);
}
