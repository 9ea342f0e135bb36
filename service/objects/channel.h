#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"
#include "service/idl/channel_interfaces.h"
#include "service/model/base_obj_com.h"
#include "service/objects/channel_core.h"
#include "service/objects/meter.h"
#include "service/objects/unit_record.h"

// The COM class of an audio channel: IQVXChannel (name, number, mute, gain and its limits,
// meters) on the common device template, with the channel's whole-record transfer, its packets
// and its meter children. A class derives as
//   class CCOMQVXOutput : public TQVXIOChannel<CCOMQVXOutput, IQVXOutput, CLSID_kwQVXOutput>
// and supplies its record (RecordBytes, Head, InitRecord, IsValidRecord, SwapRecord), its texts,
// its meter types and what it adds (CreateClassPacket, ApplyClassPacket).
//
// Threads: as every device object: members take the tree lock, the receive thread calls
// ReceivePacket with it held, events fire after it is released.
template <typename Class, typename Itf, const CLSID& kClsid>
class TQVXChannel : public TQVXUnitRecord<Class, Itf, kClsid>, public MeterOwner {
    using Base = TQVXUnitRecord<Class, Itf, kClsid>;

  public:
    using Base::GetNumber;
    using typename Base::Guard;
    // The members of IQVXBaseObj of the same name as base operations overridden here.
    using Base::Paste;

    // Numbers the channel: its record is refilled with the defaults of that number on the
    // unit's model, and its meters follow.
    void SetChannel(std::int32_t number) override {
        this->SetNumber(number);
        InitRecord(number, ObjectTypeToDeviceType(this->GetUnitModel()));
        for (const com::ComPtr<CCOMQVXMeter>& meter : m_meters) {
            if (meter) {
                meter->SetChannel(static_cast<std::uint16_t>(number));
            }
        }
        GiveMetersName();
    }

    // The meter of a slot (from 1), with a reference; null for an empty or unknown slot.
    com::ComPtr<CCOMQVXMeter> GetMeterOfSlot(std::size_t slot) const {
        if (slot < 1 || slot > m_meters.size()) {
            return {};
        }
        return m_meters[slot - 1];
    }

    // The meter of a meter type, with a reference; null when the class has none of it.
    com::ComPtr<CCOMQVXMeter> GetMeterOfType(std::int32_t type) const override {
        const std::optional<std::size_t> slot = SlotOfType(type);
        return slot ? GetMeterOfSlot(*slot) : com::ComPtr<CCOMQVXMeter>();
    }

    // CQVXUnitChild: what the unit asks of its channels.
    std::u16string GetChildName() override {
        return channel_record::GetText(Head().name, channel_record::kTextCapacity);
    }

    HRESULT SetChildName(std::u16string_view name) override { return put_Name(BSTR(name)); }

    com::ComPtr<IDispatch> GetChildMeter(std::int32_t meterType) override {
        com::ComPtr<CCOMQVXMeter> meter = GetMeterOfType(meterType);
        return meter ? com::ComPtr<IDispatch>(static_cast<IQVXMeter*>(meter.Get()))
                     : com::ComPtr<IDispatch>();
    }

    // IQVXChannel
    HRESULT get_Name(BSTR* value) override {
        return this->Get(value, [this] {
            return channel_record::GetText(Head().name, channel_record::kTextCapacity);
        });
    }

    HRESULT put_Name(const BSTR& value) override {
        Guard guard(*this);
        if (!channel::FitsText(value, channel_record::kNameCharacters)) {
            return this->Error(kErrRange, channel::text::kTooManyCharacters);
        }
        if (this->IsRecordingPreset()) {
            channel_record::SetText(Head().name, channel_record::kTextCapacity, value);
            this->MarkListeningPresetDirty();
        } else {
            PutText(Head().name, channel_record::kTextCapacity, value, PRP_NAME);
        }
        this->SetDirty(true);
        GiveMetersName();
        return S_OK;
    }

    HRESULT get_Channel(short* value) override {
        return this->Get(value, [this] { return static_cast<short>(GetNumber()); });
    }

    HRESULT get_Mute(eOnOffToggle* value) override {
        return this->Get(value, [this] { return static_cast<eOnOffToggle>(Head().mute); });
    }

    HRESULT put_Mute(eOnOffToggle value) override {
        Guard guard(*this);
        const std::optional<std::uint8_t> mute = channel::ResolveOnOffPut(value, Head().mute);
        if (!mute) {
            return this->Error(kErrRange, channel::text::kOnOffToggle);
        }
        PutStored(
            Head().mute, *mute, [this](std::uint8_t v) { Head().mute = v; }, PRP_MUTE);
        return S_OK;
    }

    HRESULT get_GetMeter(eMeterType type, IQVXMeter** value) override {
        if (!value) {
            return E_POINTER;
        }
        Guard guard(*this);
        if (!SlotOfType(type)) {
            *value = nullptr;
            return this->Error(kErrRange, channel::text::kInvalidType);
        }
        com::ComPtr<CCOMQVXMeter> meter = GetMeterOfType(type);
        *value = meter ? static_cast<IQVXMeter*>(meter.Detach()) : nullptr;
        return S_OK;
    }

    HRESULT get_NumMeters(short* value) override {
        return this->Get(value, [this] { return static_cast<short>(MeterTypes().size()); });
    }

    HRESULT get_Gain(double* value) override {
        return this->Get(value, [this] { return Head().gain / 100.0; });
    }

    HRESULT put_Gain(double value) override {
        Guard guard(*this);
        return PutLevel(
            channel::CheckGainPut(value),
            Head().gain,
            [this](std::int16_t v) { Head().gain = v; },
            PRP_GAIN);
    }

    HRESULT get_Min(double* value) override {
        return this->Get(value, [this] { return Head().minGain / 100.0; });
    }

    HRESULT put_Min(double value) override {
        Guard guard(*this);
        return PutLevel(
            channel::CheckMinPut(value, Head()),
            Head().minGain,
            [this](std::int16_t v) { Head().minGain = v; },
            PRP_MIN);
    }

    HRESULT get_Max(double* value) override {
        return this->Get(value, [this] { return Head().maxGain / 100.0; });
    }

    HRESULT put_Max(double value) override {
        Guard guard(*this);
        return PutLevel(
            channel::CheckMaxPut(value, Head()),
            Head().maxGain,
            [this](std::int16_t v) { Head().maxGain = v; },
            PRP_MAX);
    }

    HRESULT SetMinMax(double minVal, double maxVal) override {
        Guard guard(*this);
        const channel::MinMaxPut put = CheckMinMax(minVal, maxVal);
        if (put.error) {
            return this->Error(kErrRange, *put.error);
        }
        if (put.minimum != Head().minGain || put.maximum != Head().maxGain) {
            Head().minGain = put.minimum;
            Head().maxGain = put.maximum;
            this->SetDirty(true);
            this->SendProperty(PRP_MINMAX);
        }
        return S_OK;
    }

    // CQVXBaseObj
    void SetDirty(bool dirty) override {
        CQVXBaseObj* parent = this->GetParent();
        if (parent && parent->GetTypeID() >= ID_QVXTykUnit && this->IsRecordingPreset()) {
            return;
        }
        Base::SetDirty(dirty);
    }

    void SetDefaults() override {
        const std::span<std::uint8_t> record = RecordBytes();
        std::fill(record.begin(), record.end(), std::uint8_t{0});
        if (GetNumber() != 0) {
            SetChannel(GetNumber());
        } else {
            // A channel a client made on its own still holds a record its own check accepts.
            InitRecord(0, ObjectTypeToDeviceType(this->GetUnitModel()));
        }
    }

    void Paste(int level, bool withChildren, eObjectType tag, bool send) override {
        Base::Paste(level, withChildren, tag, send);
        GiveMetersName();
    }

    void LoadFromStore(int level,
                       bool withChildren,
                       mem::CMemObjCollection* store,
                       bool convert,
                       bool suppressDataChanged) override {
        Base::LoadFromStore(level, withChildren, store, convert, suppressDataChanged);
        GiveMetersName();
    }

    bool QueryFor(eObjectType /*unitModel*/,
                  std::int32_t /*deviceId*/,
                  eGroup group,
                  std::int32_t channel,
                  std::int32_t /*item*/) override {
        if (!NamesChannel(group, channel, true)) {
            return false;
        }
        this->QueryProperty(PRP_ALL);
        return true;
    }

    bool SendFor(eObjectType /*unitModel*/,
                 std::int32_t /*deviceId*/,
                 eGroup group,
                 std::int32_t channel,
                 std::int32_t /*item*/) override {
        if (!NamesChannel(group, channel, false)) {
            return false;
        }
        SendProperty(PRP_ALL);
        return true;
    }

    bool SendProperty(ePropertyOrd propertyOrd) override {
        std::unique_ptr<CQVXBinPacket> packet;
        if (propertyOrd == PRP_ALL) {
            std::vector<std::uint8_t> record(RecordBytes().begin(), RecordBytes().end());
            SwapRecord(record);
            AppendRecordExtras(record);
            packet = this->WholeRecordPacket(record);
        } else {
            packet = channel::CreatePropertyPacket(propertyOrd, Head(), IOSubRecord());
            if (!packet) {
                packet = CreateClassPacket(propertyOrd);
            }
        }
        return packet && this->SendPacket(packet, kSetPriority);
    }

    void SetVariant(eObjectType unitModel) override {
        Base::SetVariant(unitModel);
        SetDefaults();
        GiveMetersAddress();
    }

    void OnAddressChanged() override {
        Base::OnAddressChanged();
        const std::uint32_t index = this->GetOwnIndex();
        if (this->GetIndexLevel() == 1 && index != 0 &&
            index != static_cast<std::uint32_t>(GetNumber()) && index <= kAnyChannel) {
            this->SetNumber(static_cast<std::int32_t>(index));
            for (const com::ComPtr<CCOMQVXMeter>& meter : m_meters) {
                meter->SetChannel(static_cast<std::uint16_t>(GetNumber()));
            }
        }
        GiveMetersAddress();
    }

    void InitializeObject() override {
        Base::InitializeObject();
        const std::span<const eMeterType> types = MeterTypes();
        m_meters.clear();
        for (const eMeterType type : types) {
            com::ComPtr<CCOMQVXMeter> meter = CCOMQVXMeter::Create();
            meter->SetParentLink(
                this, this, this->GetGroup(), static_cast<std::uint16_t>(GetNumber()), type);
            m_meters.push_back(std::move(meter));
        }
        GiveMetersName();
    }

    void Detach() override {
        DetachMeters();
        Base::Detach();
    }

  protected:
    using Base::IsValidRecord;
    using Base::RecordBytes;
    using Base::SwapRecord;

    explicit TQVXChannel(eGroup group) : Base(group) {}

    ~TQVXChannel() override { DetachMeters(); }

    // A client's call on a meter reaches its channel; the meters leave before the classes
    // derived from this one are destroyed.
    void OnLastRelease() override {
        DetachMeters();
        Base::OnLastRelease();
    }

    // The parts of the class's record.
    virtual sChannelHead& Head() = 0;

    virtual sIOSubRecord* IOSubRecord() { return nullptr; }

    // Defaults of channel `number` on a unit of `deviceType`.
    virtual void InitRecord(std::int32_t number, std::uint8_t deviceType) = 0;
    // The complaint about an invalid record from the unit ("Invalid Output object passed").
    virtual std::u16string_view InvalidRecordText() = 0;
    // The meter type of each slot, from slot 1.
    virtual std::span<const eMeterType> MeterTypes() = 0;

    // The packets and received commands of the class beyond the contract.
    virtual std::unique_ptr<CQVXBinPacket> CreateClassPacket(ePropertyOrd /*propertyOrd*/) {
        return nullptr;
    }

    virtual channel::Received ApplyClassPacket(CQVXBinPacket& /*packet*/) { return {}; }

    // An older-layout record (a PUTGET reply whose value is -1) over a candidate record in host
    // order, through the class's importer; false when the class has none or the reply does not
    // hold the whole older record.
    virtual bool ConvertOldRecord(const std::vector<std::uint8_t>& data,
                                  std::span<std::uint8_t> record) {
        return this->ConvertOlderReply(data, record);
    }

    // Whether a PUTGET reply of `size` bytes with value -1 is read in the older layout; else a
    // reply of the record's size is read in the current one.
    virtual bool TakesOlderLayout(std::size_t size) { return size < RecordBytes().size(); }

    // Whether a SendFor (query false) or QueryFor address names this channel.
    virtual bool NamesChannel(eGroup group, std::int32_t channel, bool /*query*/) {
        return group == this->GetGroup() && channel == GetNumber();
    }

    // SetMinMax's test of the two limits.
    virtual channel::MinMaxPut CheckMinMax(double minVal, double maxVal) {
        return channel::CheckSetMinMax(minVal, maxVal);
    }

    // What follows the record in the class's PUTGET block (the bands of its filters), in
    // network order; and, after a valid record of a reply has been taken, the reply's `data`
    // (record and what follows it).
    virtual void AppendRecordExtras(std::vector<std::uint8_t>& /*wire*/) {}

    virtual void ReceiveRecordExtras(const std::vector<std::uint8_t>& /*data*/) {}

    // A valid record of a PUTGET packet in host order, before it replaces the stored one: the
    // class may keep stored fields in it (a report the unit sends on its own, say).
    virtual void MergeReceivedRecord(const CQVXBinPacket& /*packet*/,
                                     std::span<std::uint8_t> /*record*/) {}

    // Whether a PUTGET reply shorter than the record, with value 1, is the start of a record in
    // the current layout (completed from the stored record before it is checked).
    virtual bool CompletesShortRecord() { return false; }

    // The slot (from 1) of a meter type; none for a type the class lacks.
    std::optional<std::size_t> SlotOfType(std::int32_t type) const {
        const std::span<const eMeterType> types = const_cast<TQVXChannel*>(this)->MeterTypes();
        const auto it = std::find(types.begin(), types.end(), type);
        if (it == types.end()) {
            return std::nullopt;
        }
        return static_cast<std::size_t>(it - types.begin()) + 1;
    }

    // A put of a value held in the record: stored, dirty and sent only when it differs.
    template <typename T, typename Store>
    bool PutStored(T current, T value, Store store, ePropertyOrd propertyOrd) {
        if (current == value) {
            return false;
        }
        store(value);
        this->SetDirty(true);
        this->SendProperty(propertyOrd);
        return true;
    }

    // A gain-like put checked under the guard: refused with the check's complaint, else stored
    // through `store` (the record is packed: its fields are reached by copy, not by reference).
    template <typename Store>
    HRESULT PutLevel(const channel::LevelPut& put,
                     std::int16_t current,
                     Store store,
                     ePropertyOrd propertyOrd) {
        if (put.error) {
            return this->Error(kErrRange, *put.error);
        }
        PutStored(current, put.hundredths, store, propertyOrd);
        return S_OK;
    }

    // A text put into a record field (a text's length has been checked).
    bool PutText(void* field, std::size_t capacity, std::u16string_view text, ePropertyOrd p) {
        if (!channel_record::SetText(field, capacity, text)) {
            return false;
        }
        this->SetDirty(true);
        this->SendProperty(p);
        return true;
    }

    void GiveMetersName() {
        const std::u16string name =
            channel_record::GetText(Head().name, channel_record::kTextCapacity);
        for (const com::ComPtr<CCOMQVXMeter>& meter : m_meters) {
            meter->SetParentName(name);
        }
    }

    // An LVL report goes to its meter; a PUTGET reply is the record; the contract's commands,
    // then the class's own.
    channel::Received ApplyReceived(CQVXBinPacket& packet) override {
        switch (packet.GetCommand()) {
            case cmd::kLvl:
                DeliverLevel(packet);
                return {true};
            case cmd::kPutGet:
                return ReceiveRecord(packet);
            default: {
                channel::Received received = channel::ApplyPacket(packet, Head(), IOSubRecord());
                return received.handled ? received : ApplyClassPacket(packet);
            }
        }
    }

    void OnNamed() override { GiveMetersName(); }

  private:
    void GiveMetersAddress() {
        CQVXBaseObj* parent = this->GetParent();
        const bool underUnit = parent && parent->GetTypeID() >= ID_QVXTykUnit;
        for (const com::ComPtr<CCOMQVXMeter>& meter : m_meters) {
            meter->SetAddress(
                this->GetUnitModel(),
                underUnit ? static_cast<std::int32_t>(this->GetIndex(0)) : meter->GetDeviceID());
        }
    }

    void DetachMeters() {
        for (const com::ComPtr<CCOMQVXMeter>& meter : m_meters) {
            meter->SetParentLink(nullptr,
                                 nullptr,
                                 this->GetGroup(),
                                 static_cast<std::uint16_t>(GetNumber()),
                                 static_cast<eMeterType>(meter->GetKind()));
        }
        m_meters.clear();
    }

    // An LVL report: argument word 1 (hundredths of a dB) for the meter of the type named by
    // the value.
    void DeliverLevel(const CQVXBinPacket& packet) {
        if (com::ComPtr<CCOMQVXMeter> meter = GetMeterOfType(packet.GetValue())) {
            meter->SetLevel(static_cast<std::int32_t>(packet.GetArg(1)) / 100.0);
        }
    }

    // A PUTGET reply: the whole record. A failed read leaves the record and, when connected,
    // the quality at 5 (current error); a reply without data is asked again, a few times.
    channel::Received ReceiveRecord(CQVXBinPacket& packet) {
        channel::Received received{true, false, PRP_ALL, false};
        const std::vector<std::uint8_t>& data = packet.GetRawData();
        if (data.empty()) {
            this->AskForRecordAgain();
            return received;
        }
        this->RecordArrived();
        const std::span<std::uint8_t> current = RecordBytes();
        std::vector<std::uint8_t> candidate(current.begin(), current.end());
        if (packet.GetValue() == this->kOlderLayout && TakesOlderLayout(data.size())) {
            if (!ConvertOldRecord(data, candidate)) {
                this->SetQualityIfConnected(QUALITY_CURRENT_ERROR);
                return received;
            }
        } else if (data.size() >= candidate.size()) {
            std::copy_n(data.begin(), candidate.size(), candidate.begin());
            SwapRecord(candidate);
        } else if (packet.GetValue() == this->kCurrentLayout && CompletesShortRecord()) {
            // The received bytes over the stored record, both in network order.
            SwapRecord(candidate);
            std::copy(data.begin(), data.end(), candidate.begin());
            SwapRecord(candidate);
        } else {
            this->SetQualityIfConnected(QUALITY_CURRENT_ERROR);
            return received;
        }
        if (!IsValidRecord(candidate)) {
            this->GetIdentityText(
                InvalidRecordText(), packet.GetDeviceId(), GetNumber(), this->GetGroup(), 0);
            this->SetQualityIfConnected(QUALITY_CURRENT_ERROR);
            return received;
        }
        MergeReceivedRecord(packet, candidate);
        if (!std::equal(candidate.begin(), candidate.end(), current.begin())) {
            std::copy(candidate.begin(), candidate.end(), current.begin());
            received.changed = true;
            received.nameChanged = true;
        }
        ReceiveRecordExtras(data);
        this->SetQualityIfConnected(QUALITY_CURRENT);
        return received;
    }

    std::vector<com::ComPtr<CCOMQVXMeter>> m_meters;
};

// A channel with an outside device attached (outputs, line inputs, microphones): the members of
// IQVXIOChannel over the class's attached-device sub-record.
template <typename Class, typename Itf, const CLSID& kClsid>
class TQVXIOChannel : public TQVXChannel<Class, Itf, kClsid> {
    using Base = TQVXChannel<Class, Itf, kClsid>;

  public:
    using Guard = CQVXBaseObj::Guard;

    // IQVXIOChannel
    HRESULT get_ExtType(short* value) override {
        return this->Get(value, [this] { return static_cast<short>(IO().extType); });
    }

    HRESULT put_ExtType(short value) override {
        Guard guard(*this);
        this->PutStored(
            IO().extType,
            static_cast<std::uint8_t>(value),
            [this](std::uint8_t v) { IO().extType = v; },
            PRP_EXTTYPE);
        return S_OK;
    }

    HRESULT get_ExtSubType(short* value) override {
        return this->Get(value, [this] { return static_cast<short>(IO().extSubType); });
    }

    HRESULT put_ExtSubType(short value) override {
        Guard guard(*this);
        this->PutStored(
            IO().extSubType,
            static_cast<std::uint8_t>(value),
            [this](std::uint8_t v) { IO().extSubType = v; },
            PRP_EXTSUBTYPE);
        return S_OK;
    }

    HRESULT get_ExtName(BSTR* value) override {
        return GetIOText(IO().extName, channel_record::kTextCapacity, value);
    }

    HRESULT put_ExtName(const BSTR& value) override {
        return PutIOText(IO().extName, channel_record::kTextCapacity, value, PRP_EXTNAME);
    }

    HRESULT get_ExtManufacturer(BSTR* value) override {
        return GetIOText(IO().extManufacturer, channel_record::kTextCapacity, value);
    }

    HRESULT put_ExtManufacturer(const BSTR& value) override {
        return PutIOText(
            IO().extManufacturer, channel_record::kTextCapacity, value, PRP_EXTMANUFACTURER);
    }

    HRESULT get_ExtModel(BSTR* value) override {
        return GetIOText(IO().extModel, channel_record::kTextCapacity, value);
    }

    HRESULT put_ExtModel(const BSTR& value) override {
        return PutIOText(IO().extModel, channel_record::kTextCapacity, value, PRP_EXTMODEL);
    }

    HRESULT get_ExtSerialNo(BSTR* value) override {
        return GetIOText(IO().extSerialNo, channel_record::kSerialCapacity, value);
    }

    HRESULT put_ExtSerialNo(const BSTR& value) override {
        return PutIOText(IO().extSerialNo, channel_record::kSerialCapacity, value, PRP_EXTSERIALNO);
    }

  protected:
    using Base::Base;

    sIOSubRecord& IO() { return *this->IOSubRecord(); }

  private:
    HRESULT GetIOText(const void* field, std::size_t capacity, BSTR* value) {
        return this->Get(value,
                         [field, capacity] { return channel_record::GetText(field, capacity); });
    }

    HRESULT PutIOText(void* field,
                      std::size_t capacity,
                      std::u16string_view text,
                      ePropertyOrd propertyOrd) {
        Guard guard(*this);
        if (!channel::FitsText(text, capacity - 1)) {
            return this->Error(kErrRange, channel::text::kTooManyCharacters);
        }
        this->PutText(field, capacity, text, propertyOrd);
        return S_OK;
    }
};
