#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "service/idl/control_interfaces.h"
#include "service/objects/control_child.h"
#include "service/records/gpio_pins.h"
#include "service/store/stored_command.h"

// Texts of the control pins.
namespace gpio_text {
inline constexpr std::u16string_view kInvalidCommand = u"Invalid command.";
inline constexpr std::u16string_view kTooManyWords =
    u"Valid command, but uses more than 1 binary argument.";
inline constexpr std::u16string_view kNoSlot = u"No valid Pin/Active designation.";
}  // namespace gpio_text

// The control pins of a unit (kwQVXGPIO, object type 15, group Y, channel 0): a stored command
// for every state of every pin of both ports, edited through a context, sent one pin at a time
// (PGPIO) or as the whole 1,472-byte table, and read back with damaged commands replaced by their
// defaults. Each unit makes one and gives it its two ports.
class CCOMQVXGPIO final : public TQVXUnitControl<CCOMQVXGPIO, IQVXGPIO, CLSID_kwQVXGPIO> {
  public:
    static constexpr std::u16string_view kTypeName = u"QVXGPIO";
    static constexpr int kOldFormatKind = 20;
    // The unit's table: (16 + 11 + 8 + 11) commands a port, room for two ports.
    static constexpr std::size_t kTableSize = (16 + 11 + 8 + 11) * 2 * sizeof(sStoredCommand);

    CCOMQVXGPIO();

    // The stored command of a slot (under the tree lock).
    const sStoredCommand& GetSlot(const gpio::SlotRef& slot) const;

    // The table as the unit takes it: network order, zero past the object's ports.
    std::array<std::uint8_t, kTableSize> BuildTable() const;

    // CQVXUnitChild
    void SetPortCount(std::int32_t ports) override;

    // IQVXGPIO
    HRESULT get_ContextPin(short* value) override;
    HRESULT put_ContextPin(short value) override;
    HRESULT get_ContextActive(VARIANT_BOOL* value) override;
    HRESULT put_ContextActive(VARIANT_BOOL value) override;
    HRESULT get_ContextGPIO(BSTR* value) override;
    HRESULT put_ContextGPIO(const BSTR& value) override;
    HRESULT get_GPIO(short pin, VARIANT_BOOL active, BSTR* value) override;
    HRESULT put_GPIO(short pin, VARIANT_BOOL active, const BSTR& value) override;
    HRESULT get_NumPins(short* value) override;
    HRESULT get_NumPorts(short* value) override;
    HRESULT get_ContextPort(short* value) override;
    HRESULT put_ContextPort(short value) override;
    HRESULT get_ContextProgrammable(VARIANT_BOOL* value) override;
    HRESULT get_ContextStatus(VARIANT_BOOL* value) override;

    // CQVXBaseObj
    bool IsDataValid() override;
    void SetDefaults() override;
    bool QueryProperty(ePropertyOrd propertyOrd) override;
    bool ReceivePacket(CQVXBinPacket& packet) override;
    bool SendProperty(ePropertyOrd propertyOrd) override;
    void SetVariant(eObjectType unitModel) override;

    int GetOldFormatKind() override { return kOldFormatKind; }

    // Defined with the older-format importers.
    std::unique_ptr<CQfsBase> CreateImporter(const mem::CMemObj& record) override;

    void GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) override;
    RecordPlace RecordMissingPlace() const override;
    int Serialize(SerialDirection direction,
                  SerialTarget target,
                  std::uint8_t* buffer,
                  std::size_t size) override;

  private:
    sStoredCommand& Slot(const gpio::SlotRef& slot);
    sStoredCommand DefaultOf(const gpio::SlotRef& slot) const;
    std::optional<gpio::SlotRef> ContextSlot() const;
    // Under the guard: the context pin and active state of GPIO(pin, active).
    HRESULT SetContext(short pin, VARIANT_BOOL active);
    HRESULT GetContextText(BSTR* value);
    HRESULT PutContextText(const BSTR& value);
    std::unique_ptr<CQVXBinPacket> CreatePinPacket() const;
    void ReceivePin(const CQVXBinPacket& packet);
    void ReceiveTable(const CQVXBinPacket& packet);

    // [list][port - 1][slot]
    std::array<std::array<std::array<sStoredCommand, gpio::kSlots>, gpio::kPorts>, gpio::kLists>
        m_slots{};
    std::int16_t m_numPorts = 1;
    std::int16_t m_contextPin = 1;
    std::int16_t m_contextPort = 1;
    std::uint8_t m_contextActive = 1;
};
