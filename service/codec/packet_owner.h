#pragma once

#include <cstdint>
#include <mutex>

// The object that issued a packet, as the packet sees it. A reply may come long after the object
// was released (a packet waits up to a minute in the queue and its retries), so a packet never
// calls the object directly: it goes through a PacketOwnerLink, which the object cuts when its
// last reference goes.
class IPacketOwner {
  public:
    // Takes one reference on the object when it is still alive; false once its count has reached
    // 0 (it is being destroyed). Must not block and must not take any lock.
    virtual bool TryAddRefOwner() = 0;

    // Gives back the reference taken by TryAddRefOwner; may end the object.
    virtual void ReleaseOwner() = 0;

    // The quality (an eQuality code) that the fate of one of its packets gives the object:
    // answered, failed. Called on the thread that learned it (receive or queue worker), without
    // any lock of the packet layer held.
    virtual void SetPacketQuality(std::int32_t quality) = 0;

  protected:
    ~IPacketOwner() = default;
};

// A weak reference from packets to their owner, shared (std::shared_ptr) by the owner and every
// packet it issued. Thread-safe.
class PacketOwnerLink {
  public:
    explicit PacketOwnerLink(IPacketOwner& owner) : m_owner(&owner) {}

    PacketOwnerLink(const PacketOwnerLink&) = delete;
    PacketOwnerLink& operator=(const PacketOwnerLink&) = delete;

    // Called by the owner when its last reference goes, before it is destroyed: no packet reaches
    // it afterwards. A notification already running holds its own reference, so the owner is
    // not destroyed under it.
    void Cut();

    // Passes quality to the owner while it lives; false when the link is cut or the owner is
    // going away.
    bool NotifyQuality(std::int32_t quality);

  private:
    std::mutex m_mutex;
    IPacketOwner* m_owner;
};
