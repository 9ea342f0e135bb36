/*
 * Gives the unit models their shared helpers: comparing and packing firmware versions, copying a
 * site's shared values and starting a file upload. The version and site helpers are free functions
 * without state. UploadFile reads the file, builds one block packet, queues it through the sender
 * and only then resets m_upload, which later progress depends on.
 */
#include "service/objects/unit_base.h"

#include <cstring>

#include "service/codec/bin_packet.h"
#include "service/codec/unit_models.h"
#include "service/model/base_obj.h"
#include "service/model/document_file.h"
#include "service/objects/service_texts.h"
#include "service/objects/unit_site.h"
#include "service/records/site_values_record.h"

namespace {

constexpr VersionTriple kConfiguredVersion{1, 1, 5};

std::u16string Wide(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

std::u16string VersionText(const VersionTriple& v) {
    // std::to_string takes the bytes as integers, so 5 gives the digit "5" and not a control
    // character.
    return Wide(std::to_string(v.major) + "." + std::to_string(v.minor) + "." +
                std::to_string(v.build));
}

}  // namespace

void GetConfiguredVersion(std::int32_t unitType, VersionTriple& version) {
    if (unit_model::FindUnitModel(unitType)) {
        version = kConfiguredVersion;
    }
}

std::int32_t PackVersion(const VersionTriple& version) {
    const auto s = [](std::uint8_t b) {
        return static_cast<std::int32_t>(static_cast<std::int8_t>(b));
    };
    // Version 1.1.5 gives (1 * 256 + 1) * 256 + 5 = 65797. A byte above 127 counts as negative:
    // 1.200.5 gives (256 - 56) * 256 + 5 = 51205.
    return (s(version.major) * 256 + s(version.minor)) * 256 + s(version.build);
}

bool FormatVersionMismatch(const VersionTriple& configured,
                           const VersionTriple& unit,
                           std::string_view unitName,
                           std::u16string& text) {
    // Minor and build do not matter: 1.9.0 agrees with 1.1.5, and `text` is then left untouched.
    if (configured.major == unit.major) {
        return false;
    }
    text = u"This " + Wide(unitName) + u" has a version of " + VersionText(unit) + u", while " +
           Wide(core::kProductName) + u" is configured to work with " + VersionText(configured) +
           u".";
    return true;
}

bool GetSiteNetworkRecord(CQVXBaseObj* object, sSiteValues& record) {
    // Cleared before the checks, so a caller that gets false for a missing or different object
    // finds zeros and no old values.
    std::memset(&record, 0, sizeof record);
    if (object == nullptr || object->GetTypeID() != ID_QVXSite) {
        return false;
    }
    auto* site = dynamic_cast<CQVXUnitSite*>(object);
    return site != nullptr && site->CopyNetworkRecord(record);
}

bool CQVXUnitObj::UploadFile(CQVXBaseObj& sender,
                             const std::shared_ptr<PacketOwnerLink>& owner,
                             const std::u16string& file,
                             std::int32_t group,
                             std::int16_t channel) {
    constexpr int kUploadPriority = 2;
    // An empty file would make a write of no chunks, which the connection cannot send.
    const std::optional<std::vector<std::uint8_t>> data = core::ReadDocumentFile(file);
    if (!data || data->empty()) {
        return false;
    }
    std::unique_ptr<CQVXBinPacket> packet = CreateBlockSetPacket(static_cast<std::uint8_t>(channel),
                                                                 static_cast<std::uint8_t>(group),
                                                                 1,
                                                                 data->data(),
                                                                 data->size(),
                                                                 kPutGetChunkSize);
    if (!packet) {
        return false;
    }
    packet->SetTimeout(kBlockTimeoutMs);
    packet->SetOwner(owner);
    // The lock is held from the send until the state and quality are set, so nobody holding it can
    // see the upload queued with the former state.
    CQVXBaseObj::Guard guard(sender);
    if (!sender.SendPacket(packet, kUploadPriority)) {
        return false;
    }
    m_upload = UploadState{false, 0, 0, {}, group, channel};
    sender.SetQuality(QUALITY_PENDING_UP);
    return true;
}
