/*
 * Keeps a meter's address and switched-on state in step with its poller. The address setters store
 * their values through ChangeAddress, which then lets the poller move the meter, while switching
 * goes to the poller that GetCollection names. m_collectionMutex guards the weak link
 * m_registeredWith, so an address change and the dropping of that link cannot interleave.
 */
#include "service/model/meter_listener.h"

#include "service/idl/channel_interfaces.h"
#include "service/model/meter_collection.h"

CQVXMeterListener::~CQVXMeterListener() {
    LeaveCollection();
}

template <typename Change>
void CQVXMeterListener::ChangeAddress(Change change) {
    std::lock_guard link(m_collectionMutex);
    change();
    if (const std::shared_ptr<CQVXMeterCollection> collection = m_registeredWith.lock()) {
        collection->Readdress(*this);
    }
}

void CQVXMeterListener::SetAddress(std::int32_t unitType, std::int32_t deviceId) {
    ChangeAddress([&] {
        m_unitType.store(unitType);
        m_deviceId.store(deviceId);
    });
}

void CQVXMeterListener::SetChannel(std::uint16_t channel) {
    ChangeAddress([&] { m_channel.store(channel); });
}

void CQVXMeterListener::SetGroup(std::int32_t group) {
    ChangeAddress([&] { m_group.store(group); });
}

void CQVXMeterListener::SetOnOffToggle(std::int32_t value) {
    switch (value) {
        case OFF:
            SetEnabled(false);
            break;
        case ON:
            SetEnabled(true);
            break;
        case TOGGLE:
            SetEnabled(!IsEnabled());
            break;
        default:
            break;
    }
}

void CQVXMeterListener::SetEnabled(bool on) {
    const std::shared_ptr<CQVXMeterCollection> collection = GetCollection();
    if (!collection) {
        return;
    }
    if (on) {
        collection->Register(*this);
    } else {
        collection->Unregister(*this);
    }
}

std::uint32_t CQVXMeterListener::GetUnitKey() const {
    // Type 50 with device 3 gives 50 x 65536 + 3 = 3276803. The mask keeps a negative or large id
    // out of the type's half, so device 65539 yields the same key as 3.
    return static_cast<std::uint32_t>(GetUnitType()) * 65536u +
           (static_cast<std::uint32_t>(GetDeviceID()) & 0xFFFFu);
}

void CQVXMeterListener::LeaveCollection() {
    std::shared_ptr<CQVXMeterCollection> collection;
    {
        std::lock_guard link(m_collectionMutex);
        collection = m_registeredWith.lock();
        m_registeredWith.reset();
    }
    // Forget runs after the mutex is released, on a strong reference that keeps the poller alive
    // for the call.
    if (collection) {
        collection->Forget(*this);
    }
}
