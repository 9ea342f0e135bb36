/*
 * Exposes the server clipboard to clients as a COM object: clearing it, asking whether a type can
 * be pasted, and saving its contents as a document. Store access happens under the operation lock.
 * Changes come back through the sink this object registers for its lifetime, and are fired to
 * clients as events.
 */
#include "service/module/clip_board.h"

#include "service/model/base_obj.h"
#include "service/model/document_file.h"

namespace {

// Lookup level at which no address index is compared.
constexpr int kAnyAddress = 4;

}  // namespace

CCOMQVXClipBoard::CCOMQVXClipBoard(std::shared_ptr<core::ServerClipboard> clipboard,
                                   CExeModule* module)
    : m_clipboard(std::move(clipboard)), m_module(module) {
    m_clipboard->SetChangeSink(this);
    if (m_module) {
        m_module->ClipboardCreated();
    }
}

CCOMQVXClipBoard::~CCOMQVXClipBoard() {
    // Unregistering comes first, as it waits for deliveries on other threads that could still call
    // into this object.
    m_clipboard->SetChangeSink(nullptr);
    if (m_module) {
        m_module->ClipboardDestroyed();
    }
}

HRESULT CCOMQVXClipBoard::Clear() {
    {
        auto operation = m_clipboard->OperationLock();
        m_clipboard->Store().Clear();
    }
    // Sent after the operation lock is released: without a tree lock held, the notice runs at
    // once, and clients' handlers would otherwise run under that lock.
    m_clipboard->NotifyChanged();
    return S_OK;
}

HRESULT CCOMQVXClipBoard::get_CanPaste(eObjectType typeId, VARIANT_BOOL* value) {
    if (!value) {
        return E_POINTER;
    }
    auto operation = m_clipboard->OperationLock();
    *value = com::ToVariantBool(
        m_clipboard->Store().Contains(static_cast<std::uint32_t>(typeId), kAnyAddress, 0, 0, 0, 0));
    return S_OK;
}

HRESULT CCOMQVXClipBoard::SaveAsDocument(const BSTR& docName) {
    if (docName.empty()) {
        return Error(kErrRange, u"No document name was specified to save as.");
    }
    if (docName.size() > CQVXBaseObj::kMaxDocumentNameLength) {
        return Error(kErrRange, u"The document name is longer than 259 characters.");
    }
    std::vector<std::uint8_t> image;
    {
        auto operation = m_clipboard->OperationLock();
        // Only the snapshot is taken under the lock; the file is written afterwards, so a slow
        // disk does not hold up copy and paste.
        image = m_clipboard->Store().Serialize();
    }
    std::filesystem::path refusedLink;
    if (const std::error_code failed = core::WriteDocumentFile(docName, image, &refusedLink)) {
        return Error(kErrNotFound, core::WriteFailureText(docName, failed, refusedLink));
    }
    return S_OK;
}

void CCOMQVXClipBoard::OnClipboardChanged() {
    Fire<_IQVXClipBoardEvents>([](_IQVXClipBoardEvents* sink) { return sink->ClipboardChanged(); });
}

HRESULT CCOMQVXClipBoard::Error(HRESULT hr, std::u16string_view text) {
    return com::ReportError(hr, text, IQVXClipBoard::kIid, CLSID_kwQVXClipBoard);
}
