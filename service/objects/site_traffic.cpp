/*
 * Moves packets between the site and its units and turns text commands into packets. Outgoing
 * traffic, from queries and text commands alike, goes through SendPacket, which may divert a
 * packet into a macro and otherwise hands it to the engine if the addressed unit is in
 * communication. Incoming packets first mark their sender as in communication and are then routed
 * by command to unit identification, the shared values, the safety mute, the meters or the
 * children. The safety mute state is shared by both directions: a text command sets it ahead of
 * the units' reports, and the reports then correct or confirm it.
 */
#include <cstdio>

#include "platform/text/code_page.h"
#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"
#include "service/codec/text_packet.h"
#include "service/objects/site.h"
#include "service/objects/site_command.h"

namespace {

constexpr std::uint8_t kGroupOperatingSystem = 15;
constexpr std::uint8_t kChannelBroadcastBlock = 3;
constexpr std::uint8_t kGroupUnit = 9;
constexpr std::uint8_t kChannelSiteValues = 2;
constexpr std::uint8_t kGroupWeb = 22;

constexpr std::u16string_view kNotTextCommand = u"Not a valid Text Command";
constexpr std::u16string_view kCouldNotWrite = u"Could not write command to protocol";

// Eight upper-case hex digits with leading zeros, so 0x1A2B becomes "00001A2B". The ninth char of
// the buffer holds snprintf's terminator and is not copied.
std::u16string UnitIdText(std::uint32_t unitId) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", unitId);
    return std::u16string(text, text + 8);
}

}  // namespace

bool CCOMQVXSite::SendQuery(std::uint16_t command,
                            std::uint8_t deviceType,
                            std::uint8_t deviceId,
                            int priority,
                            const CQVXBaseObj* /*origin*/) {
    std::unique_ptr<CQVXBinPacket> packet = CreateQueryPacket(command);
    if (!packet) {
        return false;
    }
    packet->SetDeviceType(deviceType);
    packet->SetDeviceId(deviceId);
    // A refused packet is dropped with the pointer.
    return SendPacket(packet, priority);
}

// True means the packet was recorded or the engine accepted it. The pointer is taken by reference
// and is empty after recording, so a caller must read what it needs from the packet before the
// call.
bool CCOMQVXSite::SendPacket(std::unique_ptr<CQVXBinPacket>& packet, int priority) {
    if (!packet) {
        return false;
    }
    const std::uint16_t command = packet->GetCommand();
    // Level queries are never recorded into a macro: the poller asks ten times a second.
    if (command == cmd::kVer || command == cmd::kPutGet || command == cmd::kLvlQuery) {
        // This block goes to all devices, whatever address the caller set.
        if (packet->GetGroup() == kGroupOperatingSystem &&
            packet->GetChannel() == kChannelBroadcastBlock) {
            packet->SetDeviceType(kDeviceAll);
            packet->SetDeviceId(kDeviceAll);
        }
    } else if (m_macroRecord >= 1) {
        // Recording: the packet goes to the macro, not to the wire. A unit without that macro
        // takes nothing, and the packet goes to the units as usual.
        SiteUnit* recorder = FindUnit(m_macroDeviceType, m_macroUnit);
        if (!recorder) {
            return false;
        }
        if (recorder->RecordIntoMacro(m_macroRecord, *packet)) {
            packet.reset();
            return true;
        }
    }
    // The address is read here, after the possible change to "all" above, so the check applies to
    // where the packet will really go. Without an engine or communication the packet stays with
    // the caller.
    const std::int32_t unitType = DeviceTypeToObjectType(packet->GetDeviceType());
    if (!m_engine || !GetUnitComm(unitType, packet->GetDeviceId())) {
        return false;
    }
    return m_engine->SendQVX(packet, priority);
}

// Any packet proves that its sender is reachable, so the address is marked before the command is
// looked at. True means the packet needs no further routing; a put/get outside the two shared
// blocks and any unlisted command go on to the children.
bool CCOMQVXSite::ReceivePacket(CQVXBinPacket& packet) {
    const std::int32_t unitType = DeviceTypeToObjectType(packet.GetDeviceType());
    SetUnitComm(unitType, packet.GetDeviceId(), true);
    switch (packet.GetCommand()) {
        case cmd::kUid:
            IdentifyUnit(packet);
            SetQuality(QUALITY_CURRENT);
            return true;
        case cmd::kPutGet:
            // Group 9 channel 2 belongs to the site values, group 22 channel 0 to the web
            // designer.
            if ((packet.GetGroup() == kGroupUnit && packet.GetChannel() == kChannelSiteValues) ||
                (packet.GetGroup() == kGroupWeb && packet.GetChannel() == 0)) {
                ReceiveSharedValues(packet);
                return true;
            }
            break;
        case cmd::kSftyMute:
            OnSafetyMuteReport(packet);
            return true;
        case cmd::kVer:
        case cmd::kReset:
            return true;
        case cmd::kLvlQuery:
            if (m_meters) {
                m_meters->OnReply(packet);
            }
            return true;
        default:
            break;
    }
    return ReceivePacketChildren(packet);
}

// The collection is copied under the lock and called after the lock is released. The shared
// pointer keeps it alive for the call even if the site drops its own meanwhile.
void CCOMQVXSite::ReceiveLevels(const CQVXBinPacket& packet) {
    std::shared_ptr<CQVXMeterCollection> meters;
    {
        Guard guard(*this);
        SetUnitComm(DeviceTypeToObjectType(packet.GetDeviceType()), packet.GetDeviceId(), true);
        meters = m_meters;
    }
    if (meters) {
        meters->OnReply(packet);
    }
}

// Handles a unit's answer to the identification query. The engine and the query time are updated
// even when the address has no slot; then no unit is made and clients hear nothing.
void CCOMQVXSite::IdentifyUnit(const CQVXBinPacket& packet) {
    const auto unitType = static_cast<eObjectType>(DeviceTypeToObjectType(packet.GetDeviceType()));
    const std::int32_t deviceId = packet.GetDeviceId();
    const std::uint32_t unitId = packet.GetArg(0);
    if (m_engine) {
        m_engine->RecordFirstUnitFound(packet.GetDeviceType(), packet.GetDeviceId());
    }
    m_queryTime = Now();
    Slot* slot = FindSlot(unitType, deviceId);
    if (!slot) {
        return;
    }
    // Clients get 1 when a unit object was already at the address, whether or not its id matched,
    // and 0 when it was made here.
    int condition = 1;
    if (slot->unit && slot->unit->MatchesUnit(unitId, deviceId)) {
        slot->inComm = true;
        slot->unit->Base().SetConnected(true);
    } else {
        // The unit at the address takes the id it reports (a unit elsewhere that held it is
        // left as it is); a missing one is made.
        if (!slot->unit) {
            SiteUnit* created = nullptr;
            if (FAILED(CreateUnit(unitType, deviceId, &created))) {
                return;
            }
            condition = 0;
        }
        slot->unit->SetUnitId(unitId);
        slot->unit->Base().SetConnected(true);
    }
    FireSite(
        [unitType, deviceId, text = BSTR(UnitIdText(unitId)), condition](_IQVXSiteEvents* sink) {
            return sink->AsyncUnitFound(unitType, deviceId, text, condition);
        });
}

// The reporter stores its state first, then the site's state is derived from the report and from
// whether the other units agree.
void CCOMQVXSite::OnSafetyMuteReport(CQVXBinPacket& packet) {
    const std::int32_t unitType = DeviceTypeToObjectType(packet.GetDeviceType());
    const std::int32_t deviceId = packet.GetDeviceId();
    const auto reported = static_cast<std::int32_t>(packet.GetArg(0));
    SiteUnit* reporter = FindUnit(unitType, deviceId);
    if (reporter) {
        reporter->ApplySafetyMuteReport(packet);
    }
    bool allAgree = true;
    // The reporter is left out, since its state is the report itself, and units out of
    // communication have no say. States are compared as on or off: with a report of 1, one other
    // reachable unit at 0 is enough to make allAgree false.
    for (const Slot& slot : m_slots) {
        if (slot.unit && slot.unit.get() != reporter && slot.inComm &&
            (slot.unit->GetSafetyMute() != 0) != (reported != 0)) {
            allAgree = false;
        }
    }
    const std::int32_t next =
        site_command::NextSafetyMute(m_safetyMute, reported, m_unitCount == 1, allAgree);
    if (next != m_safetyMute) {
        m_safetyMute = next;
        FireDataChanged(PRP_SAFETYMUTE, 0);
    }
}

// Takes a clock command or a protocol text. The text is cut to the maximum length before it is
// converted and parsed.
HRESULT CCOMQVXSite::SiteCommand(const BSTR& protocolCommand) {
    Guard guard(*this);
    const std::string text =
        WideToAnsi(std::u16string_view(protocolCommand).substr(0, site_command::kMaxCommandLength));
    const site_command::ClockParse clock = site_command::ParseClock(text);
    if (clock.match == site_command::ClockMatch::Clock) {
        const std::u16string clockText = AnsiToWide(clock.clockText);
        // A clock is put on every unit object as a property instead of being sent as one packet,
        // so it succeeds even when the site has no units.
        for (Slot& slot : m_slots) {
            if (slot.unit) {
                slot.unit->SetClock(clockText);
            }
        }
        return S_OK;
    }
    CQVXTextPacket parsed;
    auto packet = std::make_unique<CQVXBinPacket>();
    // The order matters: ToBinPacket runs only on a text that parsed, and a malformed clock is
    // refused without trying it as a protocol text.
    if (clock.match == site_command::ClockMatch::Malformed || !parsed.Parse(text) ||
        !parsed.ToBinPacket(packet.get())) {
        return Error(kErrRange, kNotTextCommand);
    }
    int priority = 1;
    // Command and mute argument are copied because the packet may be gone after SendPacket.
    const std::uint16_t command = packet->GetCommand();
    const std::int32_t previousMute = m_safetyMute;
    std::int32_t muteArgument = 0;
    if (command == cmd::kSftyMute) {
        muteArgument = static_cast<std::int32_t>(packet->GetArg(0));
        // The site is already in this state, so nothing is sent and the call succeeds.
        if (muteArgument == m_safetyMute) {
            return S_OK;
        }
        m_safetyMute = muteArgument;
        priority = 3;
    } else if (command == cmd::kReset) {
        m_resetSent = true;
        if (m_meters) {
            m_meters->SetEnabled(false);
        }
    }
    if (!SendPacket(packet, priority)) {
        // Not sent: the site keeps the state the units have.
        m_safetyMute = previousMute;
        return Error(kErrRange, kCouldNotWrite);
    }
    // Once a mute release has gone out, the engine is told how many units the site has, as the
    // count of pending safety mutes.
    if (command == cmd::kSftyMute && muteArgument == 0 && m_engine) {
        m_engine->SetPendingSafetyMutes(m_unitCount);
    }
    return S_OK;
}
