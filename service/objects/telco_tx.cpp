/*
 * Adds one on/off value, NOM, to what the channel base does. A client's put and a report from the
 * unit end in the same record byte and use the same property, PRP_NOM. The other overrides give
 * the base this record's defaults, validity check, byte order and type name.
 */
#include "service/objects/telco_tx.h"

#include <cstring>

CCOMQVXTelcoTX::CCOMQVXTelcoTX() : TQVXChannel(grp_TELCOTX) {}

HRESULT CCOMQVXTelcoTX::get_NOM(eOnOffToggle* value) {
    return Get(value, [this] { return static_cast<eOnOffToggle>(m_record.nom); });
}

HRESULT CCOMQVXTelcoTX::put_NOM(eOnOffToggle value) {
    Guard guard(*this);
    // The put is resolved against the stored byte. No result means the value is out of range, and
    // it is refused before the record changes.
    const std::optional<std::uint8_t> nom = channel::ResolveOnOffPut(value, m_record.nom);
    if (!nom) {
        return Error(kErrRange, channel::text::kOnOffToggle);
    }
    PutStored(
        m_record.nom, *nom, [this](std::uint8_t v) { m_record.nom = v; }, PRP_NOM);
    return S_OK;
}

int CCOMQVXTelcoTX::GetOldFormatKind() {
    // The older format keeps the transmit channel as an output, except on the Jyr.
    return GetUnitModel() == ID_QVXWyzUnit ? 27 : 11;
}

void CCOMQVXTelcoTX::GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) {
    typeName = kTypeName;
    objectType = ID_QVXTelcoTX;
}

void CCOMQVXTelcoTX::InitRecord(std::int32_t /*number*/, std::uint8_t /*deviceType*/) {
    InitTelcoTxRecord(m_record);
}

bool CCOMQVXTelcoTX::IsValidRecord(std::span<const std::uint8_t> record) {
    // The check runs on a typed copy, not on the caller's bytes, and a span that yields no copy is
    // invalid.
    const std::optional<sTelcoTx> telco = record::CopyOf<sTelcoTx>(record);
    return telco && IsValidTelcoTxRecord(*telco);
}

void CCOMQVXTelcoTX::SwapRecord(std::span<std::uint8_t> record) {
    record::Swap(telco_tx_record::kLayout, record);
}

std::unique_ptr<CQVXBinPacket> CCOMQVXTelcoTX::CreateClassPacket(ePropertyOrd propertyOrd) {
    if (propertyOrd != PRP_NOM) {
        return nullptr;
    }
    return CreateSetPacket(cmd::kNom, m_record.nom);
}

channel::Received CCOMQVXTelcoTX::ApplyClassPacket(CQVXBinPacket& packet) {
    if (packet.GetCommand() != cmd::kNom) {
        return {};
    }
    return channel::ApplyOnOffByte(packet, m_record.nom, PRP_NOM);
}
