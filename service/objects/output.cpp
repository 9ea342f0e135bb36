/*
 * Implements an output channel on top of the shared channel class, which calls the overrides here
 * for what is special to an output: the NOM switch, the record checks and the older site format. A
 * NOM change made by a client is stored and sent through PutStored, while one from the unit
 * arrives through ApplyClassPacket. Older records are read by CQfsConvertOutput, whose
 * ConvertFromBuffer must run before CopyTo, since CopyTo only spreads the buffered bytes over an
 * sOutput.
 */
#include "service/objects/output.h"

#include <cstring>
#include <string>

#include "platform/text/code_page.h"
#include "service/codec/command_numbers.h"
#include "service/store/byte_order.h"
#include "service/store/mem_obj.h"
#include "service/store/serialize.h"

namespace {

// Offsets of the older output record.
constexpr std::size_t kOldName = 0;
constexpr std::size_t kOldOutputNameBytes = 21;
// The first part holds the name in bytes 0 to 20, mute at 21, gain at 22 and 23, and NOM at 24.
constexpr std::size_t kOldMute = 21;
constexpr std::size_t kOldGain = 22;
constexpr std::size_t kOldNom = 24;
constexpr std::size_t kOldMax = 0;  // in the second part
constexpr std::size_t kOldMin = 2;

constexpr std::int32_t kMerqSpeakerOutput = 9;

}  // namespace

CCOMQVXOutput::CCOMQVXOutput() : TQVXIOChannel(grp_O) {}

HRESULT CCOMQVXOutput::get_NOM(eOnOffToggle* value) {
    return Get(value, [this] { return static_cast<eOnOffToggle>(m_record.nom); });
}

HRESULT CCOMQVXOutput::put_NOM(eOnOffToggle value) {
    Guard guard(*this);
    // The put is resolved against the stored value; an empty result means a value that cannot be
    // put, and nothing has changed by then.
    const std::optional<std::uint8_t> nom = channel::ResolveOnOffPut(value, m_record.nom);
    if (!nom) {
        return Error(kErrRange, channel::text::kOnOffToggle);
    }
    PutStored(
        m_record.nom, *nom, [this](std::uint8_t v) { m_record.nom = v; }, PRP_NOM);
    return S_OK;
}

void CCOMQVXOutput::SetChannel(std::int32_t number) {
    // The unit model must already be known when the number arrives, because the type name is
    // chosen only here.
    if (number == kMerqSpeakerOutput && GetUnitModel() == ID_QVXTykUnit) {
        SetTypeName(kSpeakerTypeName);
    }
    TQVXIOChannel::SetChannel(number);
}

void CCOMQVXOutput::InitRecord(std::int32_t number, std::uint8_t deviceType) {
    InitOutputRecord(m_record, number, deviceType);
}

bool CCOMQVXOutput::IsValidRecord(std::span<const std::uint8_t> record) {
    const std::optional<sOutput> output = record::CopyOf<sOutput>(record);
    return output && IsValidOutputRecord(*output);
}

void CCOMQVXOutput::SwapRecord(std::span<std::uint8_t> record) {
    record::Swap(output_record::kLayout, record);
}

std::unique_ptr<CQVXBinPacket> CCOMQVXOutput::CreateClassPacket(ePropertyOrd propertyOrd) {
    if (propertyOrd != PRP_NOM) {
        return nullptr;
    }
    std::unique_ptr<CQVXBinPacket> packet = CreateSetPacket(cmd::kNom, 0);
    if (packet) {
        packet->SetValue(m_record.nom);
    }
    return packet;
}

channel::Received CCOMQVXOutput::ApplyClassPacket(CQVXBinPacket& packet) {
    if (packet.GetCommand() != cmd::kNom) {
        return {};
    }
    // Starts from the stored value, so a packet that ApplyOnOffByte does not apply writes the same
    // value back.
    std::uint8_t nom = m_record.nom;
    const channel::Received received = channel::ApplyOnOffByte(packet, nom, PRP_NOM);
    m_record.nom = nom;
    return received;
}

bool CCOMQVXOutput::ConvertOldRecord(const std::vector<std::uint8_t>& data,
                                     std::span<std::uint8_t> record) {
    CQfsConvertOutput importer;
    // The target must hold a whole sOutput and the data all 31 bytes. CreateImporter has no such
    // check and accepts shorter data.
    if (record.size() < sizeof(sOutput) || importer.ConvertFromBuffer(data.data(), data.size()) <
                                               static_cast<int>(CQfsConvertOutput::kSize)) {
        return false;
    }
    sOutput output;
    // Works on a copy filled from the record, so that fields CopyTo does not set keep their
    // values.
    std::memcpy(&output, record.data(), sizeof(output));
    importer.CopyTo(output);
    std::memcpy(record.data(), &output, sizeof(output));
    return true;
}

std::unique_ptr<CQfsBase> CCOMQVXOutput::CreateImporter(const mem::CMemObj& record) {
    auto importer = std::make_unique<CQfsConvertOutput>();
    importer->ConvertFromBuffer(record.GetData(), record.GetLength());
    return importer;
}

void CCOMQVXOutput::ImportFromOld(CQfsBase& importer) {
    if (auto* output = dynamic_cast<CQfsConvertOutput*>(&importer)) {
        output->CopyTo(m_record);
    }
}

void CCOMQVXOutput::GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) {
    typeName = kTypeName;
    objectType = ID_QVXOutput;
}

int CQfsConvertOutput::ConvertFromBuffer(const std::uint8_t* data, std::size_t length) {
    QVXSerialize serializer(SerialDirection::Load, SerialTarget::DOC, data, length);
    // The blocks share one read position: bytes 0 to 26 go to m_head, 27 to 30 to m_limits.
    serializer.SerializeBlock(true, false, m_head.data(), m_head.size());
    serializer.SerializeBlock(true, false, m_limits.data(), m_limits.size());
    return serializer.GetCount();
}

void CQfsConvertOutput::CopyTo(sOutput& output) const {
    const auto* name = reinterpret_cast<const char*>(m_head.data() + kOldName);
    // A name that fills all 21 bytes has no terminator, so the search for one is bounded.
    const std::string narrow(name, strnlen(name, kOldOutputNameBytes));
    channel_record::SetText(output.head.name,
                            channel_record::kTextCapacity,
                            AnsiToWide(narrow).substr(0, channel_record::kNameCharacters));
    output.head.mute = m_head[kOldMute];
    output.head.gain = static_cast<std::int16_t>(byte_order::LoadLe16(&m_head[kOldGain]));
    output.nom = m_head[kOldNom];
    output.head.maxGain = static_cast<std::int16_t>(byte_order::LoadLe16(&m_limits[kOldMax]));
    output.head.minGain = static_cast<std::int16_t>(byte_order::LoadLe16(&m_limits[kOldMin]));
    output.io.extType = 0;
}
