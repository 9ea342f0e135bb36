#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "service/idl/telco_interfaces.h"
#include "service/objects/control_child.h"
#include "service/records/phone_book_record.h"

// The phone book of a unit with a telephone line (kwQVXPhoneBook, object type 23, group 19):
// up to 20 entries kept sorted by name without regard to case; each change is mirrored to the
// unit as PHONEBOOKADD or PHONEBOOKDEL, and the whole book travels as one PUTGET block of the
// entries in use (4 zero bytes when empty).
class CCOMQVXPhoneBook final
    : public TQVXUnitControl<CCOMQVXPhoneBook, IQVXPhoneBook, CLSID_kwQVXPhoneBook> {
  public:
    static constexpr std::u16string_view kTypeName = u"QVXPhoneBook";

    CCOMQVXPhoneBook();

    // IQVXPhoneBook
    HRESULT get_EntryNumber(short index, BSTR* value) override;
    HRESULT get_EntryName(short index, BSTR* value) override;
    HRESULT get_EntrySpeedDial(short index, short* value) override;
    HRESULT get_EntryCount(short* value) override;
    HRESULT AddEntry(short speedDial, const BSTR& name, const BSTR& number) override;
    HRESULT DeleteEntry(const BSTR& name) override;
    HRESULT get_NumberByName(const BSTR& name, BSTR* value) override;
    HRESULT get_NumberBySpeedDial(short speedDial, BSTR* value) override;
    HRESULT UpdateEntry(short index,
                        short speedDial,
                        const BSTR& name,
                        const BSTR& number) override;

    // CQVXBaseObj
    bool IsDataValid() override;
    void SetDefaults() override;
    bool QueryProperty(ePropertyOrd propertyOrd) override;
    bool ReceivePacket(CQVXBinPacket& packet) override;
    bool SendProperty(ePropertyOrd propertyOrd) override;
    void GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) override;
    RecordPlace RecordMissingPlace() const override;
    int Serialize(SerialDirection direction,
                  SerialTarget target,
                  std::uint8_t* buffer,
                  std::size_t size) override;

  private:
    // Whether an entry was added: none of the same name, a holder of the same speed dial
    // removed first, room left; inserted in name order.
    bool AddEntryLocal(const sPhoneBookEntry& entry);
    // Whether an entry of that name was removed.
    bool DeleteEntryLocal(std::u16string_view name);
    // The refusal of a name, number or speed dial a member may not store; S_OK when they fit.
    HRESULT CheckEntry(std::int32_t speedDial,
                       std::u16string_view name,
                       std::u16string_view number,
                       HRESULT dtmfCode);
    HRESULT GetEntry(short index, const std::function<void(const sPhoneBookEntry&)>& read);
    void ReceiveBook(const CQVXBinPacket& packet);

    phone_book_record::Table m_table{};
    std::size_t m_count = 0;
};
