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
#include "service/objects/channel_core.h"
#include "service/objects/unit_record.h"
#include "service/records/channel_record.h"

// A numbered object of a unit without the channel head (virtual references, gating groups, the
// expansion bus's channels): a small record that starts with its size and a 16-character name,
// exchanged whole as a PUTGET block (TQVXUnitRecord), its name sent as LABEL, its other fields by
// the class's own commands. A class derives as
//   class CCOMQVXGatingGroup
//       : public TQVXNumberedRecord<CCOMQVXGatingGroup, IQVXGatingGroup, CLSID_kwQVXGatingGroup>
// and supplies its record (RecordBytes, InitRecord, IsValidRecord, SwapRecord), its complaint
// about an invalid record and its own packets.
//
// Threads: as every device object: members take the tree lock.
template <typename Class, typename Itf, const CLSID& kClsid>
class TQVXNumberedRecord : public TQVXUnitRecord<Class, Itf, kClsid> {
    using Base = TQVXUnitRecord<Class, Itf, kClsid>;

  public:
    using Base::GetNumber;

    void SetChannel(std::int32_t number) override {
        this->SetNumber(number);
        InitRecord(number, ObjectTypeToDeviceType(this->GetUnitModel()));
        this->OnNamed();
    }

    // CQVXUnitChild
    std::u16string GetChildName() override { return GetName(); }

    HRESULT SetChildName(std::u16string_view name) override { return PutName(name); }

    // CQVXBaseObj
    void SetDefaults() override {
        std::fill(this->RecordBytes().begin(), this->RecordBytes().end(), std::uint8_t{0});
        InitRecord(GetNumber(), ObjectTypeToDeviceType(this->GetUnitModel()));
        this->OnNamed();
    }

    void SetVariant(eObjectType unitModel) override {
        Base::SetVariant(unitModel);
        SetDefaults();
    }

    using Base::Paste;

    void Paste(int level, bool withChildren, eObjectType tag, bool send) override {
        Base::Paste(level, withChildren, tag, send);
        this->OnNamed();
    }

    void LoadFromStore(int level,
                       bool withChildren,
                       mem::CMemObjCollection* store,
                       bool convert,
                       bool suppressDataChanged) override {
        Base::LoadFromStore(level, withChildren, store, convert, suppressDataChanged);
        this->OnNamed();
    }

    bool QueryFor(
        eObjectType, std::int32_t, eGroup group, std::int32_t channel, std::int32_t) override {
        if (!NamesThis(group, channel)) {
            return false;
        }
        this->QueryProperty(PRP_ALL);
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

    bool SendProperty(ePropertyOrd propertyOrd) override {
        std::unique_ptr<CQVXBinPacket> packet;
        if (propertyOrd == PRP_ALL) {
            std::vector<std::uint8_t> record(this->RecordBytes().begin(),
                                             this->RecordBytes().end());
            this->SwapRecord(record);
            packet = this->WholeRecordPacket(record);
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

    void OnAddressChanged() override {
        Base::OnAddressChanged();
        const std::uint32_t index = this->GetOwnIndex();
        if (this->GetIndexLevel() == 1 && index != 0 && index <= kAnyChannel) {
            this->SetNumber(static_cast<std::int32_t>(index));
        }
    }

  protected:
    static constexpr std::size_t kNameCharacters = channel_record::kNameCharacters;
    // Every such record keeps its name at offset 4.
    static constexpr std::size_t kNameOffset = 4;

    explicit TQVXNumberedRecord(eGroup group) : Base(group) {}

    virtual void InitRecord(std::int32_t number, std::uint8_t deviceType) = 0;
    virtual std::u16string_view InvalidRecordText() = 0;

    virtual std::unique_ptr<CQVXBinPacket> CreateClassPacket(ePropertyOrd /*propertyOrd*/) {
        return nullptr;
    }

    virtual channel::Received ApplyClassPacket(CQVXBinPacket& /*packet*/) { return {}; }

    // A valid record from the unit was taken (changed or not).
    virtual void OnRecordTaken() {}

    // A PUTGET reply without data: the record is asked for again, a few times.
    virtual void OnEmptyReply() { this->AskForRecordAgain(); }

    channel::Received ApplyReceived(CQVXBinPacket& packet) override {
        switch (packet.GetCommand()) {
            case cmd::kLabel:
                return ApplyLabel(packet);
            case cmd::kPutGet:
                return ReceiveRecord(packet);
            default:
                return ApplyClassPacket(packet);
        }
    }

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
        return group == this->GetGroup() && channel == GetNumber();
    }

    std::u16string GetName() {
        return channel_record::GetText(this->RecordBytes().data() + kNameOffset,
                                       channel_record::kTextCapacity);
    }

    bool SetNameField(std::u16string_view name) {
        return channel_record::SetText(
            this->RecordBytes().data() + kNameOffset, channel_record::kTextCapacity, name);
    }

    // A name put: at most 16 characters; stored, dirty and sent when it differs.
    HRESULT PutName(std::u16string_view name) {
        if (!channel::FitsText(name, kNameCharacters)) {
            return this->Error(kErrRange, channel::text::kTooManyCharacters);
        }
        if (SetNameField(name)) {
            this->SetDirty(true);
            this->SendProperty(PRP_NAME);
            this->OnNamed();
        }
        return S_OK;
    }

    // A put of a byte of the record: stored, dirty and sent when it differs.
    void PutByte(std::size_t offset, std::uint8_t value, ePropertyOrd propertyOrd) {
        std::uint8_t& field = this->RecordBytes()[offset];
        if (field != value) {
            field = value;
            this->SetDirty(true);
            this->SendProperty(propertyOrd);
        }
    }

  private:
    // A PUTGET reply: the whole record. A missing, short or invalid one leaves the record and,
    // when connected, the quality at 5.
    channel::Received ReceiveRecord(CQVXBinPacket& packet) {
        channel::Received received{true, false, PRP_ALL, true};
        const std::vector<std::uint8_t>& data = packet.GetRawData();
        if (data.empty()) {
            OnEmptyReply();
            return received;
        }
        this->RecordArrived();
        const std::span<std::uint8_t> current = this->RecordBytes();
        std::vector<std::uint8_t> candidate(current.begin(), current.end());
        if (packet.GetValue() == this->kOlderLayout) {
            if (!this->ConvertOlderReply(data, candidate)) {
                this->SetQualityIfConnected(QUALITY_CURRENT_ERROR);
                return received;
            }
        } else if (data.size() < current.size()) {
            this->SetQualityIfConnected(QUALITY_CURRENT_ERROR);
            return received;
        } else {
            std::copy_n(data.begin(), current.size(), candidate.begin());
            this->SwapRecord(candidate);
        }
        if (!this->IsValidRecord(candidate)) {
            this->GetIdentityText(
                InvalidRecordText(), packet.GetDeviceId(), GetNumber(), this->GetGroup(), 0);
            this->SetQualityIfConnected(QUALITY_CURRENT_ERROR);
            return received;
        }
        if (!std::equal(candidate.begin(), candidate.end(), current.begin())) {
            std::copy(candidate.begin(), candidate.end(), current.begin());
            received.changed = true;
        }
        this->SetQualityIfConnected(this->GetConnectedQuality());
        OnRecordTaken();
        return received;
    }
};
