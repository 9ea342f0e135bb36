#pragma once

#include <memory>

#include "platform/com/connection_point.h"
#include "platform/com/dispatch.h"
#include "platform/com/error_info.h"
#include "platform/com/object.h"
#include "service/idl/clipboard_interfaces.h"
#include "service/model/server_clipboard.h"
#include "service/module/exe_module.h"

// The clipboard object (coclass kwQVXClipBoard): lets clients see what can be pasted, empty the
// server-wide clipboard, save it as a document and hear when it changes. Its class factory is
// a singleton, so every client shares one; it registers with the server clipboard as the
// object that raises ClipboardChanged. Any thread; events fire outside every lock.
class CCOMQVXClipBoard
    : public com::Object<com::DispatchImpl<IQVXClipBoard>,
                         com::SupportErrorInfoImpl<IQVXClipBoard>,
                         com::ConnectionPointContainerImpl<_IQVXClipBoardEvents>>,
      public core::ClipboardChangeSink {
  public:
    // `module`, when given, counts the live clipboard objects and must outlive this one.
    CCOMQVXClipBoard(std::shared_ptr<core::ServerClipboard> clipboard, CExeModule* module);
    ~CCOMQVXClipBoard() override;

    HRESULT Clear() override;
    HRESULT get_CanPaste(eObjectType typeId, VARIANT_BOOL* value) override;
    HRESULT SaveAsDocument(const BSTR& docName) override;

    void OnClipboardChanged() override;

  private:
    HRESULT Error(HRESULT hr, std::u16string_view text);

    std::shared_ptr<core::ServerClipboard> m_clipboard;
    CExeModule* m_module;
};
