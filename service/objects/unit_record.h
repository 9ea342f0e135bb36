#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "service/codec/bin_packet.h"
#include "service/model/base_obj_com.h"
#include "service/objects/channel_core.h"
#include "service/objects/send_priority.h"
#include "service/objects/unit_children.h"
#include "service/store/serialize.h"

// A numbered child of a unit that holds one record (channels, gating groups, virtual references,
// the expansion bus's channels): the record is asked for and written whole as a PUTGET block,
// every packet goes out with the object's group and number, and a packet addressed to it is
// applied by the class, which says what changed. Base of TQVXChannel and TQVXNumberedRecord.
//
// Threads: as every device object: members take the tree lock.
template <typename Class, typename Itf, const CLSID& kClsid>
class TQVXUnitRecord : public TQVXBaseObj<Class, Itf, kClsid>, public CQVXUnitChild {
    using Base = TQVXBaseObj<Class, Itf, kClsid>;

  public:
    using Guard = CQVXBaseObj::Guard;

    // The number from 1; 0 until the unit numbers the object.
    std::int32_t GetNumber() const { return m_number; }

    // CQVXUnitChild
    CQVXBaseObj& BaseObject() override { return *this; }

    HRESULT QueryKindInterface(void** value) override {
        if (!value) {
            return E_POINTER;
        }
        Itf* itf = this;
        itf->AddRef();
        *value = itf;
        return S_OK;
    }

    // CQVXBaseObj
    bool IsDataValid() override { return IsValidRecord(RecordBytes()); }

    bool QueryProperty(ePropertyOrd propertyOrd) override {
        if (propertyOrd != PRP_ALL) {
            return false;
        }
        std::unique_ptr<CQVXBinPacket> packet =
            CreateBlockQueryPacket(0, 0, 1, GetChunkCount(RecordBytes().size()));
        packet->SetOwner(this->PacketOwner());
        if (!this->SendPacket(packet, kQueryPriority)) {
            return false;
        }
        this->SetQuality(QUALITY_PENDING_DOWN);
        return true;
    }

    bool SendPacket(std::unique_ptr<CQVXBinPacket>& packet, int priority) override {
        if (!packet) {
            return false;
        }
        packet->SetAddress(static_cast<std::uint8_t>(m_number),
                           static_cast<std::uint8_t>(this->GetGroup()),
                           packet->GetValue());
        return Base::SendPacket(packet, priority);
    }

    bool ReceivePacket(CQVXBinPacket& packet) override {
        if (!channel::AddressesChannel(packet, this->GetGroup(), m_number)) {
            return false;
        }
        const channel::Received received = ApplyReceived(packet);
        if (!received.handled) {
            return this->ReceivePacketChildren(packet);
        }
        if (received.changed && received.nameChanged) {
            OnNamed();
        }
        if (received.changed || received.announce) {
            this->FireDataChanged(received.propertyOrd, 0);
        }
        for (const ePropertyOrd also : received.alsoChanged) {
            this->FireDataChanged(also, 0);
        }
        if (received.changed) {
            this->SetDirty(true);
        }
        return !packet.IsBroadcast();
    }

    int Serialize(SerialDirection direction,
                  SerialTarget target,
                  std::uint8_t* buffer,
                  std::size_t size) override {
        QVXSerialize serializer(direction, target, buffer, size);
        const std::span<std::uint8_t> record = RecordBytes();
        serializer.SerializeBlock(true, false, record.data(), record.size());
        return serializer.GetCount();
    }

  protected:
    // Values of a PUTGET reply: the record in the current layout, or in the older one.
    static constexpr std::int16_t kCurrentLayout = 1;
    static constexpr std::int16_t kOlderLayout = -1;

    explicit TQVXUnitRecord(eGroup group) {
        this->SetGroup(group);
        this->SetUnitModel(ID_QVXQarUnit);
    }

    void SetNumber(std::int32_t number) { m_number = number; }

    // The class's record in host order.
    virtual std::span<std::uint8_t> RecordBytes() = 0;
    virtual bool IsValidRecord(std::span<const std::uint8_t> record) = 0;
    // Between host and network order.
    virtual void SwapRecord(std::span<std::uint8_t> record) = 0;

    // A packet addressed to the object: applied, and what changed. Not handled: the children
    // are offered it.
    virtual channel::Received ApplyReceived(CQVXBinPacket& packet) = 0;

    // After the name changed.
    virtual void OnNamed() {}

    // The record in wire form as the PUTGET write of this object; the object waits for it to
    // go (quality 3) unless a preset records it.
    std::unique_ptr<CQVXBinPacket> WholeRecordPacket(const std::vector<std::uint8_t>& wire) {
        std::unique_ptr<CQVXBinPacket> packet =
            CreateBlockSetPacket(0, 0, 1, wire.data(), wire.size(), kPutGetChunkSize);
        if (packet) {
            packet->SetOwner(this->PacketOwner());
        }
        if (this->HasComm() && !this->IsRecordingPreset()) {
            this->SetQuality(QUALITY_PENDING_UP);
        }
        return packet;
    }

    void SetQualityIfConnected(eQuality quality) {
        if (this->HasComm()) {
            this->SetQuality(quality);
        }
    }

  private:
    std::int32_t m_number = 0;
};
