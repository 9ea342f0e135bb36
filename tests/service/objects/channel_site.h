/*
 * Sets up a site that can be driven from both ends without a network: packets go in as if a unit
 * had sent them, and sends and data changes are read back. SetUp hands the site a fake clock and a
 * factory for the capturing engine, then connects a change sink to a listener of the site. A test
 * adds its units with AddUnit, builds packets with FromUnit or Report, passes them to Deliver, and
 * looks at TakeSent and the change sink afterwards. The helpers depend on the site and engine that
 * SetUp creates.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/connection_point.h"
#include "platform/com/error_info.h"
#include "platform/sync/clock.h"
#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"
#include "service/idl/listener_interfaces.h"
#include "service/objects/object_kinds.h"
#include "service/objects/site.h"
#include "service/objects/unit_obj.h"
#include "tests/service/objects/site_fixture.h"

// The real site and unit objects with every registered kind, behind a capturing engine, and a
// catch-all listener: what a channel or control class sends is read from the engine, what it
// reports from the listener.
namespace sitetest {

class ChannelSiteTest : public ::testing::Test {
  protected:
    using Sent = CapturingEngine::Sent;

    void SetUp() override {
        RegisterServerObjectKinds();
        SiteOptions options;
        options.clock = &m_clock;
        options.startTick = false;
        options.engineFactory = [this](platform::sync::Clock&) {
            auto engine = std::make_unique<CapturingEngine>();
            // The factory's caller takes ownership of the engine, so the plain pointer has to be
            // saved before the return gives it away.
            m_engine = engine.get();
            return engine;
        };
        m_site = CCOMQVXSite::Create(std::move(options));
        ASSERT_EQ(m_site->get_GetListener(m_listener.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(m_listener->AddDataFilterS(ID_QVXAll, 255, grp_ALL, 255, 255, PRP_ALL, u"all"),
                  S_OK);
        m_changes = com::Make<ChangeSink>();
        com::ComPtr<IConnectionPoint> point;
        com::QueryAs<IConnectionPointContainer>(m_listener.Get())
            ->FindConnectionPoint(_IQVXListenEvents::kIid, point.ReleaseAndGetAddressOf());
        DWORD cookie = 0;
        // The cookie is dropped because nothing here calls Unadvise.
        point->Advise(static_cast<_IQVXListenEvents*>(m_changes.Get()), &cookie);
    }

    // A unit of `type` at `deviceId` that has reported its identity.
    CCOMQVXUnitObj* AddUnit(eObjectType type, short deviceId) {
        com::ComPtr<IDispatch> dispatch;
        EXPECT_EQ(m_site->get_AddUnit(type, deviceId, dispatch.ReleaseAndGetAddressOf()), S_OK);
        // The cast is unchecked and the result is not counted: the local reference ends with this
        // method, so the pointer is good only while the site holds the unit.
        auto* unit =
            static_cast<CCOMQVXUnitObj*>(core::LiveObjects::FindByDispatch(dispatch.Get()));
        const std::uint8_t deviceType = ObjectTypeToDeviceType(type);
        // Device type 0x33 with device id 2 gives 0x00013302. Narrowing the id to a byte keeps a
        // negative one from spreading its sign bits over the type.
        Deliver(FromUnit(
            type,
            deviceId,
            cmd::kUid,
            0x00010000u | (std::uint32_t{deviceType} << 8) | static_cast<std::uint8_t>(deviceId)));
        // Removes what adding the unit caused, so that a test sees only its own traffic. Anything
        // gathered before the call is lost too.
        TakeSent();
        m_changes->Reset();
        return unit;
    }

    // The lookup result is not checked, so the unit must have been added before.
    CCOMQVXUnitObj* Unit(eObjectType type, short deviceId) {
        com::ComPtr<IDispatch> dispatch;
        m_site->get_GetItemUnit(type, deviceId, dispatch.ReleaseAndGetAddressOf());
        return static_cast<CCOMQVXUnitObj*>(core::LiveObjects::FindByDispatch(dispatch.Get()));
    }

    // A packet as the unit of (type, deviceId) sends it.
    static CQVXBinPacket FromUnit(eObjectType type,
                                  short deviceId,
                                  std::uint16_t command,
                                  std::uint32_t arg0 = 0) {
        CQVXBinPacket packet;
        packet.SetCommand(command);
        packet.SetDirection(PacketDirection::Received);
        packet.SetDeviceType(ObjectTypeToDeviceType(type));
        packet.SetDeviceId(static_cast<std::uint8_t>(deviceId));
        packet.SetArg(0, arg0);
        return packet;
    }

    // A channel-addressed report.
    static CQVXBinPacket Report(eObjectType type,
                                short deviceId,
                                std::uint16_t command,
                                std::uint8_t channel,
                                std::uint8_t group,
                                std::int16_t value) {
        CQVXBinPacket packet = FromUnit(type, deviceId, command);
        // The address is set last, so the zero that FromUnit writes to argument 0 cannot overwrite
        // it.
        packet.SetAddress(channel, group, value);
        return packet;
    }

    // Down the tree as the engine delivers it; whether an object took it.
    bool Deliver(CQVXBinPacket packet) {
        // Held for the whole descent, because ReceivePacket is called directly on the object tree.
        CQVXBaseObj::Guard guard(*m_site);
        return m_site->ReceivePacket(packet);
    }

    std::vector<Sent> TakeSent() { return m_engine->TakeSent(); }

    bool SiteDirty() {
        // Starts as false, so a getter that writes nothing reads as not dirty.
        VARIANT_BOOL dirty = VARIANT_FALSE;
        m_site->get_Dirty(&dirty);
        return dirty == VARIANT_TRUE;
    }

    void ClearDirty() {
        CQVXBaseObj::Guard guard(*m_site);
        m_site->SetDirty(false);
    }

    static std::u16string ErrorText() {
        const std::optional<com::ErrorInfo> info = com::TakeErrorInfo();
        return info ? info->description : u"";
    }

    // Declared before m_site and therefore destroyed after it, since the site was given this
    // clock's address.
    platform::sync::FakeClock m_clock;
    CapturingEngine* m_engine = nullptr;
    com::ComPtr<CCOMQVXSite> m_site;
    com::ComPtr<IQVXListener> m_listener;
    com::ComPtr<ChangeSink> m_changes;
};

}  // namespace sitetest
