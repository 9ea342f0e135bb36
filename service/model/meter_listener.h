#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class CQVXMeterCollection;

// The meter part of a meter object: the address of the level it shows (unit, group, channel,
// meter kind) and how often it is switched on. While switched on it is registered with its
// site's meter poller (CQVXMeterCollection), which asks the unit for the level and hands it to
// OnLevel.
//
// Thread-safe: the address and the count are read by the poller's worker and the receive
// thread while clients change them. A class deriving from it must call LeaveCollection first
// thing in its destructor, so that the poller never reaches a half-destroyed meter.
class CQVXMeterListener {
  public:
    CQVXMeterListener() = default;
    virtual ~CQVXMeterListener();
    CQVXMeterListener(const CQVXMeterListener&) = delete;
    CQVXMeterListener& operator=(const CQVXMeterListener&) = delete;

    // The unit's object type (50 to 55) and device id.
    virtual void SetAddress(std::int32_t unitType, std::int32_t deviceId);
    virtual void SetChannel(std::uint16_t channel);
    virtual void SetGroup(std::int32_t group);
    // 0 off, 1 on, 2 the opposite of IsEnabled; any other value does nothing.
    virtual void SetOnOffToggle(std::int32_t value);

    virtual std::int32_t GetUnitType() const { return m_unitType.load(); }

    virtual std::int32_t GetDeviceID() const { return m_deviceId.load(); }

    virtual std::int32_t GetGroup() const { return m_group.load(); }

    virtual std::uint16_t GetChannel() const { return m_channel.load(); }

    virtual std::uint16_t GetKind() const { return m_kind.load(); }

    virtual int IsEnabledFlag() const { return IsEnabled() ? 1 : 0; }

    // A level in dB for this meter; called by the poller on its receive thread, outside its
    // lock, while the poller holds a reference (TryAddRefListener).
    virtual void OnLevel(double level) = 0;
    // On: one more registration with GetCollection(); off: one less. Nothing without one.
    virtual void SetEnabled(bool on);

    virtual bool IsEnabled() const { return m_registrations.load() != 0; }

    // The poller of the meter's site; none in the base.
    virtual std::shared_ptr<CQVXMeterCollection> GetCollection() { return nullptr; }

    // Unit type x 65536 + the low 16 bits of the device id.
    std::uint32_t GetUnitKey() const;

    // A reference for the time of one delivery; false once the object is being destroyed.
    virtual bool TryAddRefListener() = 0;
    virtual void ReleaseListener() = 0;

  protected:
    void SetKind(std::uint16_t kind) { m_kind.store(kind); }

    // Leaves the poller the meter is registered with, whatever its count: a meter that is
    // destroyed or detached while switched on must not stay polled.
    void LeaveCollection();

  private:
    friend class CQVXMeterCollection;

    // Runs `change` and, while registered, moves the meter to its new address in the poller.
    template <typename Change>
    void ChangeAddress(Change change);

    std::atomic<std::int32_t> m_unitType{0};
    std::atomic<std::int32_t> m_deviceId{0};
    std::atomic<std::int32_t> m_group{0};
    std::atomic<std::uint16_t> m_channel{1};
    std::atomic<std::uint16_t> m_kind{0};
    // Changed by the poller under its lock; read anywhere.
    std::atomic<std::int32_t> m_registrations{0};

    std::mutex m_collectionMutex;
    std::weak_ptr<CQVXMeterCollection> m_registeredWith;
};
