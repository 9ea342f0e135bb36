/*
 * Wraps a unit object in the SiteUnit interface, so that a site can hold units without knowing
 * their class. UnitObjFactory returns a callable that creates a unit, gives it the shared
 * dictionary and hands it over inside a UnitObjHandle. The handle owns a reference to the unit and
 * passes calls on to it, turning HRESULT and VARIANT_BOOL results into plain values.
 */
#include "service/objects/unit_handle.h"

#include "service/codec/bin_packet.h"
#include "service/objects/unit_obj.h"

namespace {

class UnitObjHandle final : public SiteUnit {
  public:
    explicit UnitObjHandle(com::ComPtr<CCOMQVXUnitObj> unit) : m_unit(std::move(unit)) {}

    CQVXBaseObj& Base() override { return *m_unit; }

    // The caller gets a bare pointer without a reference of its own, so it must not be used after
    // this handle lets go of the unit.
    IDispatch* Dispatch() override { return m_unit->GetDispatch().Get(); }

    void SetUnitType(eObjectType unitType) override { m_unit->SetTypeID(unitType); }

    void SetDeviceId(std::int32_t deviceId, bool notify) override {
        m_unit->SetDeviceID(deviceId, notify);
    }

    // The unit keeps no version of its own; the site's record carries it.
    void SetVersionText(std::string_view /*version*/) override {}

    bool MatchesUnit(std::uint32_t unitId, std::int32_t deviceId) override {
        return m_unit->MatchesUnit(unitId, deviceId);
    }

    void SetUnitId(std::uint32_t unitId) override { m_unit->SetUnitID(unitId); }

    std::int32_t GetSafetyMute() override {
        // Starts as not muted, so a failed read counts as 0.
        VARIANT_BOOL mute = VARIANT_FALSE;
        m_unit->get_SafetyMute(&mute);
        return mute == VARIANT_FALSE ? 0 : 1;
    }

    // The unit's own packet handling stores the state and tells its clients.
    void ApplySafetyMuteReport(CQVXBinPacket& packet) override { m_unit->ReceivePacket(packet); }

    // Returns true only when a mute was set; SetSafetyMuteInternal then sends and announces the
    // change.
    bool ReleaseSafetyMute() override {
        if (GetSafetyMute() == 0) {
            return false;
        }
        m_unit->SetSafetyMuteInternal(0);
        return true;
    }

    bool SetClock(std::u16string_view clockText) override {
        return SUCCEEDED(m_unit->put_Clock(std::u16string(clockText)));
    }

    bool SetERefValue(std::int32_t index, std::int32_t channel, std::int32_t group) override {
        return m_unit->SetERefValue(index, channel, group);
    }

    bool RecordIntoMacro(std::int32_t macro, const CQVXBinPacket& packet) override {
        return m_unit->RecordIntoMacro(macro, packet);
    }

  private:
    com::ComPtr<CCOMQVXUnitObj> m_unit;
};

}  // namespace

SiteUnitFactory UnitObjFactory(std::shared_ptr<CQVXSoftDict> softDict) {
    // The type argument is not used: the unit gets its type and children later, through
    // SetUnitType.
    return [softDict = std::move(softDict)](eObjectType /*unitType*/) -> std::unique_ptr<SiteUnit> {
        com::ComPtr<CCOMQVXUnitObj> unit = CCOMQVXUnitObj::CreateObject();
        if (!unit) {
            return nullptr;
        }
        unit->SetSoftDict(softDict);
        return std::make_unique<UnitObjHandle>(std::move(unit));
    };
}
