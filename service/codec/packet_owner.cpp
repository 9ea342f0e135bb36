#include "service/codec/packet_owner.h"

void PacketOwnerLink::Cut() {
    std::lock_guard lock(m_mutex);
    m_owner = nullptr;
}

bool PacketOwnerLink::NotifyQuality(std::int32_t quality) {
    IPacketOwner* owner = nullptr;
    {
        // Only the reference is taken under the lock: the owner's own work (events, its site's
        // lock) runs outside it, so no lock order is imposed on the owner.
        std::lock_guard lock(m_mutex);
        if (m_owner == nullptr || !m_owner->TryAddRefOwner()) {
            return false;
        }
        owner = m_owner;
    }
    owner->SetPacketQuality(quality);
    owner->ReleaseOwner();
    return true;
}
