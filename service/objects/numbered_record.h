#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"
#include "service/model/base_obj_com.h"
#include "service/objects/channel_core.h"
#include "service/objects/unit_children.h"
#include "service/records/channel_record.h"
#include "service/store/serialize.h"

// A numbered object of a unit without the channel head (virtual references, gating groups, the
// expansion bus's channels): a small record that starts with its size and a 16-character name,
// exchanged whole as a PUTGET block, its name sent as LABEL, its other fields by the class's own
// commands, all addressed with its group and number. A class derives as
//   class CCOMQVXGatingGroup
//       : public TQVXNumberedRecord<CCOMQVXGatingGroup, IQVXGatingGroup, CLSID_kwQVXGatingGroup>
// and supplies its record (RecordBytes, InitRecord, IsValidRecord, SwapRecord), its complaint
// about an invalid record and its own packets.
//
// Threads: as every device object: members take the tree lock.
template <typename Class, typename Itf, const CLSID& kClsid>
class TQVXNumberedRecord : public TQVXBaseObj<Class, Itf, kClsid>, public CQVXUnitChild {
    using Base = TQVXBaseObj<Class, Itf, kClsid>;

  public:
    using Guard = CQVXBaseObj::Guard;

    std::int32_t GetNumber() const { return m_number; }

    void SetChannel(std::int32_t number) override {
        m_number = number;
        InitRecord(number, ObjectTypeToDeviceType(this->GetUnitModel()));
        OnNamed();
    }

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

    std::u16string GetChildName() override { return GetName(); }

    HRESULT SetChildName(std::u16string_view name) override { return PutName(name); }

    // CQVXBaseObj
    bool IsDataValid() override { return IsValidRecord(RecordBytes()); }

    void SetDefaults() override {
        std::fill(RecordBytes().begin(), RecordBytes().end(), std::uint8_t{0});
        InitRecord(m_number, ObjectTypeToDeviceType(this->GetUnitModel()));
        OnNamed();
    }

    void SetVariant(eObjectType unitModel) override {
        Base::SetVariant(unitModel);
        SetDefaults();
    }

    using Base::Paste;

    void Paste(int level, bool withChildren, eObjectType tag, bool send) override {
        Base::Paste(level, withChildren, tag, send);
        OnNamed();
    }

    void LoadFromStore(int level,
                       bool withChildren,
                       mem::CMemObjCollection* store,
                       bool convert,
                       bool suppressDataChanged) override {
        Base::LoadFromStore(level, withChildren, store, convert, suppressDataChanged);
        OnNamed();
    }

    bool QueryFor(
        eObjectType, std::int32_t, eGroup group, std::int32_t channel, std::int32_t) override {
        if (!NamesThis(group, channel)) {
            return false;
        }
        QueryProperty(PRP_ALL);
        return true;
    }

    bool SendFor(
        eObjectType, std::int32_t, eGroup group, std::int32_t channel, std::int32_t) override {
        if (!NamesThis(group, channel)) {
            return false;
        }
        SendProperty(PRP_ALL);
        return true;
    }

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

    bool SendProperty(ePropertyOrd propertyOrd) override {
        std::unique_ptr<CQVXBinPacket> packet;
        if (propertyOrd == PRP_ALL) {
            std::vector<std::uint8_t> record(RecordBytes().begin(), RecordBytes().end());
            SwapRecord(record);
            packet = CreateBlockSetPacket(0, 0, 1, record.data(), record.size(), kPutGetChunkSize);
            if (packet) {
                packet->SetOwner(this->PacketOwner());
            }
            if (this->HasComm() && !this->IsRecordingPreset()) {
                this->SetQuality(QUALITY_PENDING_UP);
            }
        } else if (propertyOrd == PRP_NAME) {
            packet = CreateSetPacket(cmd::kLabel, 0);
            if (packet && !packet->SetArgWideString(1, GetName(), kNameCharacters)) {
                packet.reset();
            }
        } else {
            packet = CreateClassPacket(propertyOrd);
        }
        return packet && this->SendPacket(packet, kSetPriority);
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
        channel::Received received;
        switch (packet.GetCommand()) {
            case cmd::kLabel:
                received = ApplyLabel(packet);
                break;
            case cmd::kPutGet:
                received = ReceiveRecord(packet);
                break;
            default:
                received = ApplyClassPacket(packet);
                break;
        }
        if (!received.handled) {
            return this->ReceivePacketChildren(packet);
        }
        if (received.changed) {
            if (received.nameChanged) {
                OnNamed();
            }
            this->FireDataChanged(received.propertyOrd, 0);
            this->SetDirty(true);
        }
        return !packet.IsBroadcast();
    }

    void OnAddressChanged() override {
        Base::OnAddressChanged();
        const std::uint32_t index = this->GetOwnIndex();
        if (this->GetIndexLevel() == 1 && index != 0 && index <= kAnyChannel) {
            m_number = static_cast<std::int32_t>(index);
        }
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
    static constexpr int kSetPriority = 2;
    static constexpr int kQueryPriority = 1;
    static constexpr std::size_t kNameCharacters = channel_record::kNameCharacters;
    // Every such record keeps its name at offset 4.
    static constexpr std::size_t kNameOffset = 4;

    explicit TQVXNumberedRecord(eGroup group) {
        this->SetGroup(group);
        this->SetUnitModel(ID_QVXQarUnit);
    }

    virtual std::span<std::uint8_t> RecordBytes() = 0;
    virtual void InitRecord(std::int32_t number, std::uint8_t deviceType) = 0;
    virtual bool IsValidRecord(std::span<const std::uint8_t> record) = 0;
    virtual void SwapRecord(std::span<std::uint8_t> record) = 0;
    virtual std::u16string_view InvalidRecordText() = 0;

    virtual std::unique_ptr<CQVXBinPacket> CreateClassPacket(ePropertyOrd /*propertyOrd*/) {
        return nullptr;
    }

    virtual channel::Received ApplyClassPacket(CQVXBinPacket& /*packet*/) { return {}; }

    // After the name changed (its meter, if any, follows).
    virtual void OnNamed() {}

    // A valid record from the unit was taken (changed or not).
    virtual void OnRecordTaken() {}

    // A received LABEL: the name, when the first 16 characters differ.
    virtual channel::Received ApplyLabel(CQVXBinPacket& packet) {
        return {true, SetNameField(ReceivedName(packet)), PRP_NAME, true};
    }

    static std::u16string ReceivedName(const CQVXBinPacket& packet) {
        std::u16string name = packet.GetArgWideString(1, kNameCharacters);
        name.resize(std::min(name.size(), kNameCharacters));
        return name;
    }

    // Whether a SendFor or QueryFor address names this object: its group and number exactly.
    bool NamesThis(eGroup group, std::int32_t channel) const {
        return group == this->GetGroup() && channel == m_number;
    }

    std::u16string GetName() {
        return channel_record::GetText(RecordBytes().data() + kNameOffset,
                                       channel_record::kTextCapacity);
    }

    bool SetNameField(std::u16string_view name) {
        return channel_record::SetText(
            RecordBytes().data() + kNameOffset, channel_record::kTextCapacity, name);
    }

    // A name put: at most 16 characters; stored, dirty and sent when it differs.
    HRESULT PutName(std::u16string_view name) {
        if (!channel::FitsText(name, kNameCharacters)) {
            return this->Error(kErrRange, channel::text::kTooManyCharacters);
        }
        if (SetNameField(name)) {
            this->SetDirty(true);
            this->SendProperty(PRP_NAME);
            OnNamed();
        }
        return S_OK;
    }

    // A put of a byte of the record: stored, dirty and sent when it differs.
    void PutByte(std::size_t offset, std::uint8_t value, ePropertyOrd propertyOrd) {
        std::uint8_t& field = RecordBytes()[offset];
        if (field != value) {
            field = value;
            this->SetDirty(true);
            this->SendProperty(propertyOrd);
        }
    }

  private:
    // The value of a PUTGET reply that carries the record in the older layout.
    static constexpr std::int16_t kOlderLayout = -1;

    // A PUTGET reply: the whole record. A missing, short or invalid one leaves the record and,
    // when connected, the quality at 5.
    channel::Received ReceiveRecord(CQVXBinPacket& packet) {
        channel::Received received{true, false, PRP_ALL, true};
        const std::vector<std::uint8_t>& data = packet.GetRawData();
        if (data.empty()) {
            QueryProperty(PRP_ALL);
            return received;
        }
        const std::span<std::uint8_t> current = RecordBytes();
        std::vector<std::uint8_t> candidate(current.begin(), current.end());
        if (packet.GetValue() == kOlderLayout) {
            if (!this->ConvertOlderReply(data, candidate)) {
                SetQualityIfConnected(QUALITY_CURRENT_ERROR);
                return received;
            }
        } else if (data.size() < current.size()) {
            SetQualityIfConnected(QUALITY_CURRENT_ERROR);
            return received;
        } else {
            std::copy_n(data.begin(), current.size(), candidate.begin());
            SwapRecord(candidate);
        }
        if (!IsValidRecord(candidate)) {
            this->GetIdentityText(
                InvalidRecordText(), packet.GetDeviceId(), m_number, this->GetGroup(), 0);
            SetQualityIfConnected(QUALITY_CURRENT_ERROR);
            return received;
        }
        if (!std::equal(candidate.begin(), candidate.end(), current.begin())) {
            std::copy(candidate.begin(), candidate.end(), current.begin());
            received.changed = true;
        }
        SetQualityIfConnected(this->GetConnectedQuality());
        OnRecordTaken();
        return received;
    }

    void SetQualityIfConnected(eQuality quality) {
        if (this->HasComm()) {
            this->SetQuality(quality);
        }
    }

    std::int32_t m_number = 0;
};
