#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/com/connection_point.h"
#include "platform/com/error_info.h"
#include "platform/com/object.h"
#include "serial/controller_event_sink.h"
#include "serial/controller_image.h"
#include "serial/controller_user_key.h"
#include "serial/image_interfaces.h"

namespace serial {

// The keypad's configuration image (QVXControllerPacket) with its eight keys, created with it.
// It listens to its keys, copies each change into the image with a new checksum and passes it
// on to its clients. Keypad files are this image, saved and loaded whole. No lock: one thread
// at a time.
class QVXControllerPacket final
    : public com::Object<com::DispatchImpl<IQVXControllerPacket>,
                         com::SupportErrorInfoImpl<IQVXControllerPacket>,
                         com::ConnectionPointContainerImpl<_IQVXControllerPacketEvents>> {
  public:
    using Image = std::span<const std::uint8_t, image::kSize>;

    // The default image.
    QVXControllerPacket();
    ~QVXControllerPacket() override;

    Image Bytes() const { return m_image; }

    HRESULT get_DialTypeID(eTypeID* value) override;
    HRESULT put_DialTypeID(eTypeID value) override;
    HRESULT get_DialDeviceID(short* value) override;
    HRESULT put_DialDeviceID(short value) override;
    HRESULT get_QVXControllerUserKey(eQVXControllerUserKeys key,
                                     IQVXControllerUserKey** value) override;
    HRESULT Save(const BSTR& fileName) override;
    HRESULT Load(const BSTR& fileName) override;
    HRESULT Default() override;
    HRESULT get_SerialPacket(VARIANT* value) override;
    HRESULT put_SerialPacket(const VARIANT& value) override;
    HRESULT get_PacketSize(LONG* value) override;

    // The keys' events.
    void OnUserKeyPropChange(short keyIndex, eQVXControllerCmdContext context);
    void OnUserKeyValidEntry(short keyIndex, VARIANT_BOOL valid);

  private:
    // Replaces the image and hands each key its block, without events.
    void TakeImage(Image image);
    std::span<std::uint8_t, image::kKeyBlockSize> BlockOf(std::size_t key);
    void FirePropChange(short keyIndex, eQVXControllerCmdContext context);

    std::array<std::uint8_t, image::kSize> m_image{};
    std::array<com::ComPtr<QVXControllerUserKey>, image::kKeyCount> m_keys;
    std::array<EventConnection<_IQVXControllerUserKeyEvents, QVXControllerPacket>, image::kKeyCount>
        m_keySinks;
};

}  // namespace serial
