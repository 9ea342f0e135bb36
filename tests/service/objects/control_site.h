#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/com/error_info.h"
#include "platform/sync/clock.h"
#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"
#include "service/idl/listener_interfaces.h"
#include "service/model/server_clipboard.h"
#include "service/objects/object_kinds.h"
#include "service/objects/site.h"
#include "service/objects/unit_obj.h"
#include "tests/service/objects/site_fixture.h"

namespace sitetest {

// The packets of a preset's or macro's content, frame by frame up to the first that does not
// read.
inline std::vector<CQVXBinPacket> ContentFrames(const std::vector<std::uint8_t>& content) {
    std::vector<CQVXBinPacket> frames;
    std::size_t offset = 0;
    while (offset + kPacketHeaderSize <= content.size()) {
        CQVXBinPacket packet;
        if (!packet.Parse(content.data() + offset, content.size() - offset, true, false)) {
            break;
        }
        offset += packet.Serialize().size();
        frames.push_back(packet);
    }
    return frames;
}

// The real site with the service's unit objects (by default of models 50 at device id 1, 51 at
// 0 and 52 at 2) behind a capturing engine, each in communication (it has reported itself), a
// listener that hears every data change, and a sink of the site's events. The engine is offline
// until a test says otherwise; the sends of the set-up are taken out.
class ControlSiteTest : public ::testing::Test {
  protected:
    struct UnitAt {
        eObjectType type;
        short deviceId;
    };

    static constexpr UnitAt kMerq{ID_QVXTykUnit, 1};
    static constexpr UnitAt kJyr{ID_QVXQarUnit, 0};
    static constexpr UnitAt kPlux{ID_QVXPluxUnit, 2};
    static constexpr UnitAt kSarn{ID_DovranceSarnUnit, 3};

    // The units the site holds.
    virtual std::vector<UnitAt> Units() const { return {kMerq, kJyr, kPlux}; }

    void SetUp() override {
        RegisterServerObjectKinds();
        SiteOptions options;
        options.clock = &m_clock;
        options.startTick = false;
        options.clipboard = m_clipboard;
        options.engineFactory = [this](platform::sync::Clock&) {
            auto engine = std::make_unique<CapturingEngine>();
            m_engine = engine.get();
            return engine;
        };
        m_site = CCOMQVXSite::Create(std::move(options));
        m_sink = com::Make<SiteSink>();
        ASSERT_TRUE(Advise(*m_site, *m_sink));
        for (const UnitAt unit : Units()) {
            com::ComPtr<IDispatch> added;
            ASSERT_EQ(m_site->get_AddUnit(unit.type, unit.deviceId, added.ReleaseAndGetAddressOf()),
                      S_OK);
            Deliver(FromUnit(unit, cmd::kUid, 0));
        }
        m_site->get_GetListener(m_listener.ReleaseAndGetAddressOf());
        ASSERT_EQ(m_listener->AddDataFilterS(
                      static_cast<eObjectType>(-1), 255, grp_ALL, 255, 0, PRP_ALL, u"all"),
                  S_OK);
        m_changes = com::Make<ChangeSink>();
        com::ComPtr<IConnectionPoint> point;
        com::QueryAs<IConnectionPointContainer>(m_listener.Get())
            ->FindConnectionPoint(_IQVXListenEvents::kIid, point.ReleaseAndGetAddressOf());
        DWORD cookie = 0;
        ASSERT_EQ(point->Advise(static_cast<_IQVXListenEvents*>(m_changes.Get()), &cookie), S_OK);
        m_engine->TakeSent();
        m_sink->Reset();
    }

    CCOMQVXUnitObj* Unit(UnitAt unit) {
        com::ComPtr<IDispatch> dispatch;
        m_site->get_GetItemUnit(unit.type, unit.deviceId, dispatch.ReleaseAndGetAddressOf());
        return static_cast<CCOMQVXUnitObj*>(core::LiveObjects::FindByDispatch(dispatch.Get()));
    }

    // A packet as the unit sends it.
    static CQVXBinPacket FromUnit(UnitAt unit, std::uint16_t command, std::uint32_t arg0) {
        CQVXBinPacket packet;
        packet.SetCommand(command);
        packet.SetDirection(PacketDirection::Received);
        packet.SetDeviceType(ObjectTypeToDeviceType(unit.type));
        packet.SetDeviceId(static_cast<std::uint8_t>(unit.deviceId));
        packet.SetArg(0, arg0);
        return packet;
    }

    // A PUTGET reply of the unit for (group, channel) carrying `data`.
    static CQVXBinPacket BlockFromUnit(UnitAt unit,
                                       std::uint8_t group,
                                       std::uint8_t channel,
                                       const std::vector<std::uint8_t>& data) {
        return sitetest::BlockFromUnit(
            unit.type, static_cast<std::uint8_t>(unit.deviceId), group, channel, data);
    }

    void Deliver(CQVXBinPacket packet) { m_engine->Site().ReceivePacket(packet); }

    static std::u16string ErrorText() {
        const std::optional<com::ErrorInfo> info = com::TakeErrorInfo();
        return info ? std::u16string(info->description) : std::u16string();
    }

    template <typename Object>
    static eQuality QualityOf(Object& object) {
        eQuality quality = QUALITY_UNKNOWN;
        object.get_Quality(&quality);
        return quality;
    }

    template <typename Object>
    static bool DirtyOf(Object& object) {
        VARIANT_BOOL dirty = VARIANT_FALSE;
        object.get_Dirty(&dirty);
        return dirty == VARIANT_TRUE;
    }

    void ClearDirty() {
        CQVXBaseObj::Guard guard(*m_site);
        m_site->SetDirty(false);
    }

    platform::sync::FakeClock m_clock;
    mem::CMemObjCollection m_clipboardStore;
    std::shared_ptr<core::ServerClipboard> m_clipboard =
        std::make_shared<core::ServerClipboard>(m_clipboardStore);
    CapturingEngine* m_engine = nullptr;
    com::ComPtr<CCOMQVXSite> m_site;
    com::ComPtr<SiteSink> m_sink;
    com::ComPtr<IQVXListener> m_listener;
    com::ComPtr<ChangeSink> m_changes;
};

}  // namespace sitetest
