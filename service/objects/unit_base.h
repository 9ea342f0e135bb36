#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/com/hresult.h"
#include "service/idl/object_types.h"

class CQVXBinPacket;
class CQVXBaseObj;
class PacketOwnerLink;
struct sSiteValues;

// Firmware version a unit reports or the software expects: major, minor, build.
struct VersionTriple {
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    std::uint8_t build = 0;
};

// The state of a unit's file upload, from the transfer's start to the unit's last progress
// report. Read and written under the unit's tree lock.
struct UploadState {
    // Longest text of a progress report.
    static constexpr std::size_t kMaxMsg = 60;

    bool finished = true;       // flash programmed, refused as not compatible, or failed
    std::uint16_t status = 0;   // of the last report; 254 not compatible, 255 done
    std::uint16_t percent = 0;  // done
    std::u16string msg;         // of the last report ("FLASH", "NotCompatible", "Failed")
    // Group of the transfer; a report of another channel makes it channel x 256 + group.
    std::int32_t group = 15;
    std::int16_t channel = 0;  // PUTGET channel of the transfer: 3 firmware, 2 skin
};

// The unit-side operations through which the site, presets, macros and expansion references
// reach a unit, and the helpers every unit model shares. The unit object implements it; calls
// come with the unit's tree lock held.
class CQVXUnitObj {
  public:
    virtual ~CQVXUnitObj() = default;

    virtual std::int32_t GetUnitType() const { return m_unitType; }

    // The site's way to re-address a unit: the id is stored and given to every child; with
    // notify the address changes and DataChanged(PRP_DEVICEID) fires.
    virtual void SetDeviceID(std::int32_t deviceId, bool notify) = 0;
    virtual void SetUnitID(std::uint32_t unitId) = 0;
    // True when the unit id is the stored one, or the device id is the unit's and no unit id is
    // stored.
    virtual bool MatchesUnit(std::uint32_t unitId, std::int32_t deviceId) = 0;
    virtual CQVXBaseObj* GetMatrix() = 0;
    // A preset that records (mode on) or stops (off); listener 1 to 32, or -1 for the save
    // target.
    virtual void SetPresetMode(bool mode, std::int32_t listener) = 0;
    virtual bool IsPresetMode() = 0;
    virtual void SetPresetExists(std::int32_t preset, bool exists) = 0;
    virtual HRESULT RecallPresetLocally(std::int32_t preset, std::int32_t value) = 0;
    virtual void SetMacroExists(std::int32_t macro, bool exists) = 0;
    // Appends the packet to macro `macro`; false when the unit has no such macro.
    virtual bool RecordIntoMacro(std::int32_t macro, const CQVXBinPacket& packet) = 0;
    virtual void SetLastMacro(std::int32_t macro, bool send) = 0;
    virtual HRESULT RunMacroLocally(std::int32_t macro) = 0;
    // Expansion reference channels 1 to 4. A source the reference refuses, or any outside 1-4
    // or while a preset records, is not set (false).
    virtual std::int32_t GetERefValue(std::int32_t index) = 0;
    virtual bool SetERefValue(std::int32_t index, std::int32_t channel, std::int32_t group) = 0;
    // A reference's source for the site's selection: values are the source channel, its group,
    // whether the unit confirmed it (1) and the reference's console-send marker.
    virtual void RouteERef(std::int32_t index, const std::int32_t values[4]) = 0;
    // The MMASK reply: 9 words of macro and preset presence bits.
    virtual void ApplyMacroMask(const CQVXBinPacket& packet) = 0;
    virtual bool ResendPresetsAndMacros() = 0;

  protected:
    void SetUnitTypeField(std::int32_t unitType) { m_unitType = unitType; }

    // Reads `file` (a UTF-16 path) whole and queues it from `sender` as one PUTGET write of
    // `channel` in `group`, in chunks of kPutGetChunkSize, each awaited up to kBlockTimeoutMs,
    // at priority 2, its fate reported to `owner`. On success the upload state starts afresh
    // and the sender goes to QUALITY_PENDING_UP. False, nothing sent and the state as it was,
    // for a file that cannot be read or is empty, or a packet the queue refuses. Reads the file
    // before it takes the sender's tree lock: call it without that lock held.
    bool UploadFile(CQVXBaseObj& sender,
                    const std::shared_ptr<PacketOwnerLink>& owner,
                    const std::u16string& file,
                    std::int32_t group,
                    std::int16_t channel);

    UploadState m_upload;

  private:
    std::int32_t m_unitType = -1;
};

// 1.1.5 for unit types 50 to 55; other types leave `version` unchanged.
void GetConfiguredVersion(std::int32_t unitType, VersionTriple& version);
// (major x 256 + minor) x 256 + build, each byte taken as signed.
std::int32_t PackVersion(const VersionTriple& version);
// False when the major numbers agree; else the text that tells the user and true.
bool FormatVersionMismatch(const VersionTriple& configured,
                           const VersionTriple& unit,
                           std::string_view unitName,
                           std::u16string& text);

// Clears `record`; when `object` is a site, fills it with the site's shared values (920 bytes).
// False when there is nothing to copy.
bool GetSiteNetworkRecord(CQVXBaseObj* object, sSiteValues& record);
