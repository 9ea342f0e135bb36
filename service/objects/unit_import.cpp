// The unit's record of an older document: its older kind, its importer and what it takes.

#include <cstring>
#include <span>
#include <string>

#include "platform/text/code_page.h"
#include "service/idl/telco_interfaces.h"
#include "service/model/qfs_base.h"
#include "service/objects/qfs_convert_units.h"
#include "service/objects/site_unit_table.h"
#include "service/objects/unit_obj.h"
#include "service/store/mem_obj.h"

int CCOMQVXUnitObj::GetOldFormatKind() {
    const eObjectType type = GetTypeID();
    if (!qfs::MakeUnitImporter(type)) {
        FireConversionError(qfs::kConversionUnknownUnit,
                            u"unknown unit = " + AnsiToWide(std::to_string(type)));
        return 0;
    }
    return site_units::OlderRecordType(type);
}

std::unique_ptr<CQfsBase> CCOMQVXUnitObj::CreateImporter(const mem::CMemObj& record) {
    std::unique_ptr<CQfsConvertUnit> importer = qfs::MakeUnitImporter(GetTypeID());
    if (importer) {
        const std::vector<std::uint8_t> data = record.GetBytes();
        importer->ConvertFromBuffer(data.data(), data.size());
    }
    return importer;
}

// Room, AMX Duet flag and baud rate keep their values: the older site record holds none of them.
void CCOMQVXUnitObj::ImportFromOld(CQfsBase& importer) {
    auto* older = dynamic_cast<CQfsConvertUnit*>(&importer);
    if (!older || older->GetUnitType() != GetTypeID()) {
        return;
    }
    older->ApplyTo(std::span(reinterpret_cast<std::uint8_t*>(&m_settings), sizeof m_settings));
    const std::vector<OldPhoneEntry> entries = older->PhoneBook();
    com::ComPtr<IQVXPhoneBook> phoneBook;
    if (!entries.empty() && get_QVXPhoneBook(phoneBook.ReleaseAndGetAddressOf()) == S_OK &&
        phoneBook) {
        for (const OldPhoneEntry& entry : entries) {
            phoneBook->AddEntry(entry.speedDial, AnsiToWide(entry.name), AnsiToWide(entry.number));
        }
    }
    SetDescription(AnsiToWide(older->Description()));
    m_programStrings = older->ProgramStrings();
    // Puts of the same texts: each leaves its number as the program-string index, and sends
    // nothing as nothing changes.
    for (std::size_t i = 0; i < m_programStrings.size(); ++i) {
        const unit_settings::ProgramString& text = m_programStrings[i];
        if (text[0] != '\0') {
            put_ProgramString(
                static_cast<short>(i + 1),
                AnsiToWide(std::string_view(text.data(), strnlen(text.data(), text.size()))));
        }
    }
}
