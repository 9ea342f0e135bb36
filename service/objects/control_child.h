#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "service/codec/bin_packet.h"
#include "service/model/base_obj_com.h"
#include "service/objects/send_priority.h"
#include "service/objects/unit_children.h"

// The COM class of a unit's control object (control pins, timed events, macros): the common
// device template and what the unit asks of every child. Such objects have no name of their own
// unless the class gives one.
//
// Threads: as every device object: members take the tree lock, the receive thread calls
// ReceivePacket with it held, events fire after it is released.
template <typename Class, typename Itf, const CLSID& kClsid>
class TQVXUnitControl : public TQVXBaseObj<Class, Itf, kClsid>, public CQVXUnitChild {
    using Base = TQVXBaseObj<Class, Itf, kClsid>;

  public:
    using Guard = CQVXBaseObj::Guard;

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

    std::u16string GetChildName() override { return {}; }

    HRESULT SetChildName(std::u16string_view /*name*/) override { return S_OK; }

    // CQVXBaseObj: a change made while the unit records a preset belongs to the preset.
    void SetDirty(bool dirty) override {
        CQVXBaseObj* parent = this->GetParent();
        if (parent && parent->GetTypeID() >= ID_QVXTykUnit && this->IsRecordingPreset()) {
            return;
        }
        Base::SetDirty(dirty);
    }

  protected:

    // Sends a packet the object issues as its owner; a refused one is dropped.
    bool SendOwned(std::unique_ptr<CQVXBinPacket> packet, int priority) {
        if (!packet) {
            return false;
        }
        packet->SetOwner(this->PacketOwner());
        return this->SendPacket(packet, priority);
    }
};
