/*
 * Starts uploads to a unit, sends its log, system check and reset commands, and keeps the upload
 * state that clients poll. Progress packets go through ApplyUploadProgress, which unpacks one
 * 32-bit word and a text into m_upload. The getters read that state, and PRP_UPLOADUPD is the
 * property reported when it changes. If a packet of the upload ends in an error quality, the owner
 * object closes the upload through EndUpload.
 */
#include "platform/text/ascii.h"
#include "platform/text/code_page.h"
#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"
#include "service/objects/unit_obj.h"

namespace {

constexpr std::int32_t kOsGroup = 15;  // the unit's operating system
constexpr std::int16_t kFirmwareChannel = 3;
constexpr std::int16_t kSkinChannel = 2;
// Progress of channels from this one on only brings a message.
constexpr std::int16_t kFirstMessageChannel = 5;
constexpr std::uint16_t kStatusDone = 255;
constexpr std::uint16_t kStatusNotCompatible = 254;
constexpr std::uint16_t kPercentDone = 100;
constexpr std::uint16_t kCancelStatus = 0xFFFF;

}  // namespace

// The unit takes over the quality of the upload's packets. QUALITY_CURRENT_ERROR also ends the
// upload, so a client waiting for UploadFinished does not wait forever.
void CCOMQVXUnitObj::UploadOwner::SetPacketQuality(std::int32_t quality) {
    Guard guard(m_unit);
    m_unit.SetQuality(static_cast<eQuality>(quality));
    if (quality == QUALITY_CURRENT_ERROR) {
        m_unit.EndUpload();
    }
}

HRESULT CCOMQVXUnitObj::get_UploadFinished(VARIANT_BOOL* value) {
    return Get(value, [this] { return com::ToVariantBool(m_upload.finished); });
}

HRESULT CCOMQVXUnitObj::get_UploadStatus(short* value) {
    return Get(value, [this] { return static_cast<short>(m_upload.status); });
}

HRESULT CCOMQVXUnitObj::get_UploadPercent(short* value) {
    return Get(value, [this] { return static_cast<short>(m_upload.percent); });
}

HRESULT CCOMQVXUnitObj::get_UploadMsg(BSTR* value) {
    return Get(value, [this] { return m_upload.msg; });
}

HRESULT CCOMQVXUnitObj::get_UploadGroup(LONG* value) {
    return Get(value, [this] { return static_cast<LONG>(m_upload.group); });
}

HRESULT CCOMQVXUnitObj::get_UploadChannel(short* value) {
    return Get(value, [this] { return static_cast<short>(m_upload.channel); });
}

// S_FALSE, not an error code, tells the caller that the upload did not start, so a plain SUCCEEDED
// test does not notice it.
HRESULT CCOMQVXUnitObj::AsyncUpload(const BSTR& file, std::int16_t channel) {
    return UploadFile(*this, m_uploadOwner, file, kOsGroup, channel) ? S_OK : S_FALSE;
}

HRESULT CCOMQVXUnitObj::AsyncUploadHTMLSkin(const BSTR& archiveFile) {
    return AsyncUpload(archiveFile, kSkinChannel);
}

HRESULT CCOMQVXUnitObj::AsyncUploadFirmware(const BSTR& firmwareFile) {
    return AsyncUpload(firmwareFile, kFirmwareChannel);
}

HRESULT CCOMQVXUnitObj::AsyncDownloadLog(const BSTR& fileName) {
    Guard guard(*this);
    // The expected log is registered before the query goes out, so that it is in place when the
    // reply arrives. If the query cannot be sent, the expectation is dropped again.
    ExpectLog(fileName);
    if (!QueryProperty(PRP_LOG)) {
        m_pendingLog.reset();
        return Error(kErrNotFound, unit_text::kDownloadLogFailed);
    }
    return S_OK;
}

HRESULT CCOMQVXUnitObj::AsyncClearLog() {
    Guard guard(*this);
    return SendProperty(PRP_LOG) ? S_OK : Error(kErrNotFound, unit_text::kClearLogFailed);
}

HRESULT CCOMQVXUnitObj::AsyncCancelUpload(short group, short channel) {
    Guard guard(*this);
    std::unique_ptr<CQVXBinPacket> packet = NewSet(cmd::kDupdate, 0);
    if (packet) {
        // Channel in the top byte, group in the next, the cancel status in the low half: group 15
        // and channel 3 give 0x030FFFFF. The casts to a byte keep a negative short from spilling
        // into the other fields.
        packet->SetArg(0,
                       std::uint32_t{static_cast<std::uint8_t>(channel)} << 24 |
                           std::uint32_t{static_cast<std::uint8_t>(group)} << 16 | kCancelStatus);
        packet->SetArgString(1, "Cancel", UploadState::kMaxMsg);
    }
    return SendSingle(std::move(packet), 2) ? S_OK : Error(kErrRange, unit_text::kCancelFailed);
}

HRESULT CCOMQVXUnitObj::AsyncSysChecks(short mask) {
    Guard guard(*this);
    std::unique_ptr<CQVXBinPacket> packet = NewSet(cmd::kSysChecks, 0);
    if (packet) {
        // Widened with its sign: a mask of -1 is sent as 0xFFFFFFFF.
        packet->SetArg(0, static_cast<std::uint32_t>(std::int32_t{mask}));
        packet->SetTimeout(kBlockTimeoutMs);
    }
    return SendSingle(std::move(packet), 1) ? S_OK
                                            : Error(kErrNotFound, unit_text::kSysChecksFailed);
}

HRESULT CCOMQVXUnitObj::AsyncReset() {
    Guard guard(*this);
    // Without communication nothing is sent and the call still succeeds.
    if (!HasComm()) {
        return S_OK;
    }
    return SendSingle(NewSet(cmd::kReset, 0), 1) ? S_OK
                                                 : Error(kErrNotFound, unit_text::kResetFailed);
}

CCOMQVXUnitObj::Applied CCOMQVXUnitObj::ApplyUploadProgress(const CQVXBinPacket& packet) {
    // For the word 0x030FFF64 the channel is 3, the status 255 and the percentage 100.
    const std::uint32_t word = packet.GetArg(0);
    const auto channel = static_cast<std::int16_t>(word >> 24);
    auto status = static_cast<std::uint16_t>((word >> 8) & 0xFF);
    const auto percent = static_cast<std::uint16_t>(word & 0xFF);
    const std::string text = packet.GetArgString(1, UploadState::kMaxMsg);
    m_upload.msg = AnsiToWide(text);
    // The message is already stored at this point; status, percentage and the finished flag keep
    // their values.
    if (channel >= kFirstMessageChannel) {
        return Applied{true, false, false, PRP_UPLOADUPD};
    }
    if (channel != m_upload.channel) {
        m_upload.group = static_cast<std::int32_t>(word >> 16);
        m_upload.channel = channel;
    }
    m_upload.finished = false;
    m_upload.percent = percent;
    // Status 255 alone does not finish the upload: it shows 100 percent, and only the text
    // decides. "FLASH" finishes it; "NotCompatible" finishes it with status 254 and the packet's
    // own percentage; other texts leave it running.
    if (status == kStatusDone) {
        m_upload.percent = kPercentDone;
        if (platform::text::EqualsIgnoringAsciiCase(text, "FLASH")) {
            m_upload.finished = true;
        } else if (platform::text::EqualsIgnoringAsciiCase(text, "NotCompatible")) {
            status = kStatusNotCompatible;
            m_upload.finished = true;
            m_upload.percent = percent;
        }
    }
    m_upload.status = status;
    return Applied{true, true, false, PRP_UPLOADUPD};
}

// Marks a running upload as failed and announces it. One that has already finished keeps its
// result, so a late packet error cannot overwrite it.
void CCOMQVXUnitObj::EndUpload() {
    if (m_upload.finished) {
        return;
    }
    m_upload.finished = true;
    m_upload.status = 0;
    m_upload.msg = unit_text::kUploadFailed;
    FireDataChanged(PRP_UPLOADUPD, 0);
}
