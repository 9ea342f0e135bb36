// The site's own record of an older document: what the site and its site values take from it.

#include <cstdio>

#include "platform/text/code_page.h"
#include "service/objects/qfs_convert_site.h"
#include "service/objects/site.h"
#include "service/objects/site_values.h"
#include "service/store/mem_obj.h"

namespace {

constexpr int kOldSiteKind = 5;

// A narrow text of the older record as a record field's text, cut to what the field holds.
std::u16string FieldOf(const std::string& text, std::size_t capacity) {
    std::u16string wide = AnsiToWide(text);
    // One unit is kept back for the terminator: a capacity of 32 keeps at most 31. The capacity
    // must be at least 1, or the subtraction wraps and nothing is cut.
    wide.resize(std::min(wide.size(), capacity - 1));
    return wide;
}

}  // namespace

int CCOMQVXSite::GetOldFormatKind() {
    return kOldSiteKind;
}

std::unique_ptr<CQfsBase> CCOMQVXSite::CreateImporter(const mem::CMemObj& record) {
    auto importer = std::make_unique<CQfsConvertSite>();
    // The local vector keeps the bytes alive while the conversion reads them through a bare
    // pointer.
    const std::vector<std::uint8_t> data = record.GetBytes();
    importer->ConvertFromBuffer(data.data(), data.size());
    return importer;
}

void CCOMQVXSite::ImportFromOld(CQfsBase& importer) {
    const auto* older = dynamic_cast<const CQfsConvertSite*>(&importer);
    // An importer of another class leaves the site unchanged.
    if (!older) {
        return;
    }
    SetFieldText(m_record.name,
                 SiteRecord::kNameCapacity,
                 FieldOf(older->Name(), SiteRecord::kNameCapacity));
    SetFieldText(m_record.author,
                 SiteRecord::kAuthorCapacity,
                 FieldOf(older->Author(), SiteRecord::kAuthorCapacity));
    SetFieldText(m_record.description,
                 SiteRecord::kDescriptionCapacity,
                 FieldOf(older->Description(), SiteRecord::kDescriptionCapacity));
    SetFieldText(m_record.tcpAddress,
                 SiteRecord::kTcpAddressCapacity,
                 FieldOf(older->TcpAddress(), SiteRecord::kTcpAddressCapacity));
    m_record.tcpPort = older->TcpPort();
    // The version is narrow text, so it skips FieldOf; snprintf cuts it to the array and
    // terminates it. The "%s" keeps percent signs in the text from being read as formats.
    std::snprintf(m_record.version, sizeof m_record.version, "%s", older->VersionText().c_str());
    // Building and company belong to the site values object; without one they are dropped, though
    // the site's own fields are already taken.
    if (m_siteValues) {
        m_siteValues->put_Building(AnsiToWide(older->Building()));
        m_siteValues->put_Company(AnsiToWide(older->Company()));
    }
}
