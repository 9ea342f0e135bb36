#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/com/connection_point.h"
#include "platform/com/error_info.h"
#include "platform/com/object.h"
#include "serial/controller_cmd_response.h"
#include "serial/controller_command.h"
#include "serial/controller_event_sink.h"
#include "serial/controller_image.h"
#include "serial/image_interfaces.h"

namespace serial {

// One key of the keypad image (QVXControllerUserKey): its 240-byte block and its four records,
// created with it. It listens to its records, copies each change into its block and passes it
// on as its own event. No lock: one thread at a time.
class QVXControllerUserKey final
    : public com::Object<com::DispatchImpl<IQVXControllerUserKey>,
                         com::SupportErrorInfoImpl<IQVXControllerUserKey>,
                         com::ConnectionPointContainerImpl<_IQVXControllerUserKeyEvents>> {
  public:
    using Block = std::span<const std::uint8_t, image::kKeyBlockSize>;

    QVXControllerUserKey();
    ~QVXControllerUserKey() override;

    Block Bytes() const { return m_block; }

    // Takes a whole block and sets the four records from it, without events.
    void LoadBlock(Block block);

    HRESULT get_keyIndex(short* value) override;
    HRESULT put_keyIndex(short value) override;
    HRESULT get_QVXControllerCommand(IQVXControllerCommand** value) override;
    HRESULT get_QVXControllerCmdResponseEnable(IQVXControllerCmdResponse** value) override;
    HRESULT get_QVXControllerCmdResponseDisable(IQVXControllerCmdResponse** value) override;
    HRESULT get_UserKey(VARIANT* value) override;
    HRESULT put_UserKey(const VARIANT& value) override;
    HRESULT Default() override;
    HRESULT get_validEntry(VARIANT_BOOL* value) override;
    HRESULT put_validEntry(VARIANT_BOOL value) override;
    HRESULT get_QVXControllerCommandRelease(IQVXControllerCommand** value) override;
    HRESULT EmptyUserKey() override;

    // The records' events.
    void OnCommandPropChange(short keyIndex, eQVXControllerCmdContext context);
    void OnCommandValidEntry(short keyIndex, VARIANT_BOOL valid);
    void OnCmdResponsePropChange(short keyIndex, eQVXControllerCmdContext context);

  private:
    short KeyIndex() const;
    // Zeroes the block but its bytes 1 to 4.
    void ClearBlock();
    void CopyRecords();

    std::array<std::uint8_t, image::kKeyBlockSize> m_block{};
    com::ComPtr<QVXControllerCommand> m_press;
    com::ComPtr<QVXControllerCommand> m_release;
    com::ComPtr<QVXControllerCmdResponse> m_active;
    com::ComPtr<QVXControllerCmdResponse> m_inactive;
    EventConnection<_IQVXControllerCommandEvents, QVXControllerUserKey> m_pressSink;
    EventConnection<_IQVXControllerCommandEvents, QVXControllerUserKey> m_releaseSink;
    EventConnection<_IQVXControllerCmdResponseEvents, QVXControllerUserKey> m_activeSink;
    EventConnection<_IQVXControllerCmdResponseEvents, QVXControllerUserKey> m_inactiveSink;
};

}  // namespace serial
