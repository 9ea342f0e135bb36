/*
 * Checks gain-control values from clients, converts them to the units of the record and passes
 * changes on to the unit. Each put takes the guard, refuses a bad value before touching the
 * record, then gives PutStored the old and new stored forms; only a difference is written, marked
 * dirty and sent. Sending reaches the class's CreateClassPacket through SendProperty, which reads
 * the record again, so the store has to come first.
 */
#pragma once

#include <cstdint>
#include <optional>

#include "service/codec/hundredths.h"
#include "service/idl/input_interfaces.h"
#include "service/objects/agc_core.h"
#include "service/objects/channel.h"

// An input channel with automatic gain control (line inputs, microphones): the members of
// IQVXInput over the class's AGC sub-record, on the channel with an attached device. A class
// derives as
//   class CCOMQVXInput : public TQVXAGCChannel<CCOMQVXInput, IQVXInput, CLSID_kwQVXInput>
// and supplies AGC() beside the channel's own parts; its CreateClassPacket and ApplyClassPacket
// start with agc::CreatePacket and agc::ApplyPacket.
template <typename Class, typename Itf, const CLSID& kClsid>
class TQVXAGCChannel : public TQVXIOChannel<Class, Itf, kClsid> {
    using Base = TQVXIOChannel<Class, Itf, kClsid>;

  public:
    using Guard = CQVXBaseObj::Guard;

    // IQVXInput
    HRESULT get_AGC(eOnOffToggle* value) override {
        return this->Get(value, [this] { return static_cast<eOnOffToggle>(AGC().on); });
    }

    HRESULT put_AGC(eOnOffToggle value) override {
        Guard guard(*this);
        // No result means the value is refused; the current state is passed in because the outcome
        // may depend on it.
        const std::optional<std::uint8_t> on = channel::ResolveOnOffPut(value, AGC().on);
        if (!on) {
            return this->Error(kErrRange, channel::text::kOnOffToggle);
        }
        this->PutStored(
            AGC().on, *on, [this](std::uint8_t v) { AGC().on = v; }, PRP_AGC);
        return S_OK;
    }

    HRESULT get_AGCThreshold(short* value) override {
        return this->Get(value, [this] { return static_cast<short>(AGC().threshold); });
    }

    HRESULT put_AGCThreshold(short value) override {
        Guard guard(*this);
        if (std::optional<RangeError> error = CheckRange(value, kMinThreshold, 0)) {
            return this->RangeFailure(*error);
        }
        // The check above keeps the value within -50 to 0, so narrowing to a signed byte loses
        // nothing.
        this->PutStored(
            AGC().threshold,
            static_cast<std::int8_t>(value),
            [this](std::int8_t v) { AGC().threshold = v; },
            PRP_AGCTHRESHOLD);
        return S_OK;
    }

    HRESULT get_AGCTarget(short* value) override {
        return this->Get(value, [this] { return static_cast<short>(AGC().target); });
    }

    HRESULT put_AGCTarget(short value) override {
        Guard guard(*this);
        if (std::optional<RangeError> error = CheckRange(value, kMinTarget, kMaxTarget)) {
            return this->RangeFailure(*error);
        }
        this->PutStored(
            AGC().target,
            static_cast<std::int8_t>(value),
            [this](std::int8_t v) { AGC().target = v; },
            PRP_AGCTARGET);
        return S_OK;
    }

    HRESULT get_AGCAttack(LONG* value) override {
        // The stored 25 reads back as 250 ms; widening to LONG comes before the multiplication.
        return this->Get(value, [this] { return static_cast<LONG>(AGC().attack) * 10; });
    }

    HRESULT put_AGCAttack(LONG value) override {
        Guard guard(*this);
        if (std::optional<RangeError> error = CheckRange(value, kMinAttackMs, kMaxAttackMs)) {
            return this->RangeFailure(*error);
        }
        // Kept in tens of ms; the rest is dropped.
        this->PutStored(
            AGC().attack,
            static_cast<std::uint16_t>(value / 10),
            [this](std::uint16_t v) { AGC().attack = v; },
            PRP_AGCATTACK);
        return S_OK;
    }

    HRESULT get_AGCGain(double* value) override {
        return this->Get(value, [this] { return AGC().maxGain / 100.0; });
    }

    HRESULT put_AGCGain(double value) override {
        Guard guard(*this);
        if (std::optional<RangeError> error = CheckRangeReal(value, 0.0, kMaxGainDb)) {
            return this->RangeFailure(*error);
        }
        // The record holds hundredths of a dB, so a stored 1200 reads back as 12.0; the upper
        // limit of 18.0 fits easily in 16 bits.
        this->PutStored(
            AGC().maxGain,
            static_cast<std::uint16_t>(ToHundredths(value)),
            [this](std::uint16_t v) { AGC().maxGain = v; },
            PRP_AGCGAIN);
        return S_OK;
    }

  protected:
    using Base::Base;

    // Must refer to the stored sub-record itself, not to a copy: the store lambdas write through
    // it, and the packet is later built from the same record.
    virtual sAGCSubRecord& AGC() = 0;

  private:
    // Threshold and target limits must stay within -128 to 127, the range of their stored signed
    // bytes. Attack limits are in ms, before the division by ten.
    static constexpr std::int32_t kMinThreshold = -50;
    static constexpr std::int32_t kMinTarget = -30;
    static constexpr std::int32_t kMaxTarget = 20;
    static constexpr std::int32_t kMinAttackMs = 100;
    static constexpr std::int32_t kMaxAttackMs = 10000;
    static constexpr double kMaxGainDb = 18.0;
};
