#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "platform/com/connection_point.h"
#include "platform/com/error_info.h"
#include "platform/com/object.h"
#include "platform/text/code_page.h"
#include "serial/image_interfaces.h"
#include "serial/key_defaults.h"
#include "serial/record_fields.h"

namespace serial {

// What a key's command and response records share: their bytes, key index and context, and
// the members both interfaces offer alike. A change made through a member raises the record's
// PropChange event, which its key listens to. No lock: one thread at a time.
template <typename I, typename Events, std::size_t kSize>
class ControllerRecord : public com::Object<com::DispatchImpl<I>,
                                            com::SupportErrorInfoImpl<I>,
                                            com::ConnectionPointContainerImpl<Events>> {
  public:
    static constexpr std::size_t kRecordSize = kSize;

    std::span<const std::uint8_t, kSize> Bytes() const { return m_bytes; }

    // Takes the bytes as they are, without events.
    void LoadBytes(std::span<const std::uint8_t, kSize> bytes) {
        std::copy(bytes.begin(), bytes.end(), m_bytes.begin());
    }

    short KeyIndex() const { return m_keyIndex; }

    HRESULT get_TypeID(eTypeID* value) override {
        if (!value) {
            return E_POINTER;
        }
        *value = static_cast<eTypeID>(record::UnitTypeValue(
            static_cast<char>(m_bytes[record::kUnitType]), MapsMasterAndGlobal()));
        return S_OK;
    }

    HRESULT put_TypeID(eTypeID value) override {
        const std::optional<char> c = record::UnitTypeChar(value, MapsMasterAndGlobal());
        if (!c) {
            return E_INVALIDARG;
        }
        m_bytes[record::kUnitType] = static_cast<std::uint8_t>(*c);
        FirePropChange();
        return S_OK;
    }

    HRESULT get_DeviceID(short* value) override {
        if (!value) {
            return E_POINTER;
        }
        *value = record::DeviceIdValue(static_cast<char>(m_bytes[record::kDeviceId]));
        return S_OK;
    }

    HRESULT put_DeviceID(short value) override {
        m_bytes[record::kDeviceId] = static_cast<std::uint8_t>(record::DeviceIdChar(value));
        FirePropChange();
        return S_OK;
    }

    HRESULT get_Command(BSTR* value) override {
        if (!value) {
            return E_POINTER;
        }
        const std::string name = record::Text(m_bytes, record::kName);
        *value = name.empty() ? u"NONE" : AnsiToWide(name);
        return S_OK;
    }

    HRESULT put_Command(const BSTR& value) override {
        const std::string text = WideToAnsi(value);
        if (text.empty() || record::SameName(text, "NONE")) {
            record::SetText(m_bytes, record::kName, {});
            record::SetText(m_bytes, record::kChannel, {});
            record::SetText(m_bytes, record::kGroup, {});
            ClearArguments();
        } else {
            record::SetText(m_bytes, record::kName, text);
        }
        ReportValidEntry();
        const std::string name = record::Text(m_bytes, record::kName);
        if (record::SameName(name, "MACRO") || record::SameName(name, "STRING")) {
            record::SetText(m_bytes, record::kChannel, {});
            record::SetText(m_bytes, record::kGroup, {});
        } else if (record::SameName(name, "SPEEDDIAL") || record::SameName(name, "PRESET")) {
            record::SetText(m_bytes, record::kGroup, {});
        }
        ApplyNameRule(name);
        FirePropChange();
        return S_OK;
    }

    HRESULT get_Channel(BSTR* value) override { return GetText(record::kChannel, value); }

    HRESULT put_Channel(const BSTR& value) override {
        return PutText(record::kChannel, WideToAnsi(value));
    }

    HRESULT get_Group(BSTR* value) override { return GetText(record::kGroup, value); }

    HRESULT put_Group(const BSTR& value) override {
        return PutText(record::kGroup, WideToAnsi(value));
    }

    HRESULT get_UserKeyIndex(short* value) override {
        if (!value) {
            return E_POINTER;
        }
        *value = m_keyIndex;
        return S_OK;
    }

    // Stores the key index; for a key 0 to 7 also that key's defaults.
    HRESULT put_UserKeyIndex(short value) override {
        m_keyIndex = value;
        if (value < 0) {
            return S_OK;
        }
        m_bytes[record::kUnitType] = '3';
        m_bytes[record::kDeviceId] = static_cast<std::uint8_t>(DefaultDeviceChar());
        const auto keys = KeyDefaultTable();
        if (static_cast<std::size_t>(value) >= keys.size()) {
            return S_OK;
        }
        const RecordDefault& defaults = DefaultsOf(keys[static_cast<std::size_t>(value)]);
        record::SetText(m_bytes, record::kName, defaults.name);
        record::SetText(m_bytes, record::kChannel, defaults.channel);
        record::SetText(m_bytes, record::kGroup, defaults.group);
        record::SetText(m_bytes, ArgumentField(), defaults.argument);
        ReportValidEntry();
        return S_OK;
    }

    HRESULT Default() override {
        m_bytes.fill(0);
        return put_UserKeyIndex(m_keyIndex);
    }

    HRESULT get_cmdContext(eQVXControllerCmdContext* value) override {
        if (!value) {
            return E_POINTER;
        }
        *value = m_context;
        return S_OK;
    }

    HRESULT put_cmdContext(eQVXControllerCmdContext value) override {
        m_context = value;
        return S_OK;
    }

  protected:
    // Unit types 254 and 255 have characters of their own.
    virtual bool MapsMasterAndGlobal() const = 0;
    // The device id the defaults set.
    virtual char DefaultDeviceChar() const = 0;
    // This record's column of a key's defaults.
    virtual const RecordDefault& DefaultsOf(const KeyDefaults& key) const = 0;
    // The field a default argument goes to: options or value.
    virtual record::Field ArgumentField() const = 0;
    // A command set to none also clears these.
    virtual void ClearArguments() = 0;

    // After the name changed: a press command tells its key whether it holds one.
    virtual void ReportValidEntry() {}

    // After the name rules both records keep.
    virtual void ApplyNameRule(const std::string& /*name*/) {}

    virtual void FirePropChange() = 0;

    HRESULT GetText(record::Field field, BSTR* value) const {
        if (!value) {
            return E_POINTER;
        }
        *value = AnsiToWide(record::Text(m_bytes, field));
        return S_OK;
    }

    HRESULT PutText(record::Field field, std::string_view text) {
        record::SetText(m_bytes, field, text);
        FirePropChange();
        return S_OK;
    }

    HRESULT GetBytes(VARIANT* value) const {
        if (!value) {
            return E_POINTER;
        }
        *value = com::Variant::FromBytes(m_bytes);
        return S_OK;
    }

    // Needs a byte array of exactly the record's size; no event.
    HRESULT PutBytes(const VARIANT& value) {
        const com::SafeArray* array = value.Get<com::SafeArray>();
        if (!array || array->ElementType() != VT_UI1 || array->Count() != kSize) {
            return E_INVALIDARG;
        }
        LoadBytes(std::span<const std::uint8_t, kSize>(array->Bytes().data(), kSize));
        return S_OK;
    }

    std::array<std::uint8_t, kSize> m_bytes{};
    short m_keyIndex = -1;
    eQVXControllerCmdContext m_context = QVXControllerCmdContext_Packet;
};

}  // namespace serial
