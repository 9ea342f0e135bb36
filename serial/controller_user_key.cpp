/*
 * Keeps a key's block of bytes in step with the four record objects that edit parts of it. Setting
 * the key index or the defaults changes the records and then copies them into the block; loading
 * goes the other way. A change made on a record directly arrives through a sink, which calls the
 * matching On method, and that updates the block before the key's own event goes out. The valid
 * flag lives in the block alone, and emptying the key leaves the records alone, so the two can
 * differ for a while.
 */
#include "serial/controller_user_key.h"

#include <algorithm>

#include "serial/hex_text.h"

namespace serial {

namespace {

using Key = QVXControllerUserKey;

// Serves the press and the release command alike; the context passed along tells the key which one
// changed. When OwnerOf gives null, the event is dropped.
class CQVXControllerUserKeyCommandSink final
    : public CQVXControllerEventSink<_IQVXControllerCommandEvents, Key> {
  public:
    explicit CQVXControllerUserKeyCommandSink(Key& key) : CQVXControllerEventSink(key) {}

    HRESULT OnCommandPropChange(short keyIndex, eQVXControllerCmdContext context) override {
        if (Key* key = OwnerOf()) {
            key->OnCommandPropChange(keyIndex, context);
        }
        return S_OK;
    }

    HRESULT OnCommandValidEntry(short keyIndex, VARIANT_BOOL valid) override {
        if (Key* key = OwnerOf()) {
            key->OnCommandValidEntry(keyIndex, valid);
        }
        return S_OK;
    }
};

class CQVXControllerUserKeyCmdResponseSink final
    : public CQVXControllerEventSink<_IQVXControllerCmdResponseEvents, Key> {
  public:
    explicit CQVXControllerUserKeyCmdResponseSink(Key& key) : CQVXControllerEventSink(key) {}

    HRESULT OnCmdResponsePropChange(short keyIndex, eQVXControllerCmdContext context) override {
        if (Key* key = OwnerOf()) {
            key->OnCmdResponsePropChange(keyIndex, context);
        }
        return S_OK;
    }
};

// Where each record lies in the block.
template <typename Record>
std::span<std::uint8_t, Record::kRecordSize> Part(
    std::span<std::uint8_t, image::kKeyBlockSize> block, std::size_t offset) {
    // offset plus kRecordSize must not pass the end of the block.
    return block.subspan(offset).template first<Record::kRecordSize>();
}

template <typename Record>
std::span<const std::uint8_t, Record::kRecordSize> Part(Key::Block block, std::size_t offset) {
    return block.subspan(offset).template first<Record::kRecordSize>();
}

template <typename Record>
void CopyInto(std::span<std::uint8_t, image::kKeyBlockSize> block,
              std::size_t offset,
              const Record& record) {
    std::ranges::copy(record.Bytes(), Part<Record>(block, offset).begin());
}

// The context is set before the constructor connects a sink, so this change cannot reach a key
// still being built.
template <typename Record>
com::ComPtr<Record> MakeRecord(eQVXControllerCmdContext context) {
    com::ComPtr<Record> record = com::Make<Record>();
    record->put_cmdContext(context);
    return record;
}

}  // namespace

QVXControllerUserKey::QVXControllerUserKey()
    : m_press(MakeRecord<QVXControllerCommand>(QVXControllerCmdContext_Command)),
      m_release(MakeRecord<QVXControllerCommand>(QVXControllerCmdContext_CommandRelease)),
      m_active(MakeRecord<QVXControllerCmdResponse>(QVXControllerCmdContext_CmdResponseEnable)),
      m_inactive(MakeRecord<QVXControllerCmdResponse>(QVXControllerCmdContext_CmdResponseDisable)) {
    m_pressSink.Connect<CQVXControllerUserKeyCommandSink>(*m_press, *this);
    m_releaseSink.Connect<CQVXControllerUserKeyCommandSink>(*m_release, *this);
    m_activeSink.Connect<CQVXControllerUserKeyCmdResponseSink>(*m_active, *this);
    m_inactiveSink.Connect<CQVXControllerUserKeyCmdResponseSink>(*m_inactive, *this);
    CopyRecords();
}

// Members go in reverse order of declaration: the event connections first, while the key still
// holds its records.
QVXControllerUserKey::~QVXControllerUserKey() = default;

void QVXControllerUserKey::LoadBlock(Block block) {
    // Copying the whole block also brings in the 8 bytes outside the records (240 - 2 * 60 - 2 *
    // 56).
    std::ranges::copy(block, m_block.begin());
    m_press->LoadBytes(Part<QVXControllerCommand>(block, image::kPressCommand));
    m_release->LoadBytes(Part<QVXControllerCommand>(block, image::kReleaseCommand));
    m_active->LoadBytes(Part<QVXControllerCmdResponse>(block, image::kActiveResponse));
    m_inactive->LoadBytes(Part<QVXControllerCmdResponse>(block, image::kInactiveResponse));
}

short QVXControllerUserKey::KeyIndex() const {
    // Each half is one digit: index 7 is stored as '0' and '7' and reads as 0 * 256 + 7. The
    // factor matches the split in put_keyIndex.
    return static_cast<short>(HexDigitValue(static_cast<char>(m_block[image::kKeyIndexHigh])) *
                                  256 +
                              HexDigitValue(static_cast<char>(m_block[image::kKeyIndexLow])));
}

void QVXControllerUserKey::ClearBlock() {
    // The key index and the two bytes after it, which only the keypad gives meaning, stay.
    constexpr std::size_t kKeptFrom = image::kKeyIndexHigh;
    constexpr std::size_t kKept = 4;
    std::array<std::uint8_t, kKept> kept;
    std::copy_n(m_block.begin() + kKeptFrom, kKept, kept.begin());
    m_block.fill(0);
    std::ranges::copy(kept, m_block.begin() + kKeptFrom);
}

// Needed after calls that can change the records without a property event, such as setting their
// key index.
void QVXControllerUserKey::CopyRecords() {
    CopyInto(std::span(m_block), image::kPressCommand, *m_press);
    CopyInto(std::span(m_block), image::kReleaseCommand, *m_release);
    CopyInto(std::span(m_block), image::kActiveResponse, *m_active);
    CopyInto(std::span(m_block), image::kInactiveResponse, *m_inactive);
}

HRESULT QVXControllerUserKey::get_keyIndex(short* value) {
    if (!value) {
        return E_POINTER;
    }
    *value = KeyIndex();
    return S_OK;
}

HRESULT QVXControllerUserKey::put_keyIndex(short value) {
    // Held because a client may release its last reference to this key while handling an event
    // raised below.
    const com::ComPtr<IUnknown> keepAlive(Identity());
    // The block gets the new index before the records do, because OnCommandValidEntry drops an
    // event whose index differs from the block's.
    m_block[image::kKeyIndexHigh] = static_cast<std::uint8_t>(HexDigitChar(value / 256));
    m_block[image::kKeyIndexLow] = static_cast<std::uint8_t>(HexDigitChar(value));
    m_press->put_UserKeyIndex(value);
    m_release->put_UserKeyIndex(value);
    m_active->put_UserKeyIndex(value);
    m_inactive->put_UserKeyIndex(value);
    CopyRecords();
    return S_OK;
}

// The client gets the key's own record, not a copy, so what it sets there comes back through the
// sink.
HRESULT QVXControllerUserKey::get_QVXControllerCommand(IQVXControllerCommand** value) {
    return com::ComPtr<IQVXControllerCommand>(m_press).CopyTo(value);
}

HRESULT QVXControllerUserKey::get_QVXControllerCmdResponseEnable(
    IQVXControllerCmdResponse** value) {
    return com::ComPtr<IQVXControllerCmdResponse>(m_active).CopyTo(value);
}

HRESULT QVXControllerUserKey::get_QVXControllerCmdResponseDisable(
    IQVXControllerCmdResponse** value) {
    return com::ComPtr<IQVXControllerCmdResponse>(m_inactive).CopyTo(value);
}

HRESULT QVXControllerUserKey::get_QVXControllerCommandRelease(IQVXControllerCommand** value) {
    return com::ComPtr<IQVXControllerCommand>(m_release).CopyTo(value);
}

HRESULT QVXControllerUserKey::get_UserKey(VARIANT* value) {
    if (!value) {
        return E_POINTER;
    }
    *value = com::Variant::FromBytes(m_block);
    return S_OK;
}

HRESULT QVXControllerUserKey::put_UserKey(const VARIANT& value) {
    const com::SafeArray* array = value.Get<com::SafeArray>();
    // Checked before anything changes, so a refused value leaves the key as it was. Block has a
    // fixed size and needs exactly this count.
    if (!array || array->ElementType() != VT_UI1 || array->Count() != image::kKeyBlockSize) {
        return E_INVALIDARG;
    }
    LoadBlock(Block(array->Bytes().data(), image::kKeyBlockSize));
    return S_OK;
}

HRESULT QVXControllerUserKey::Default() {
    const com::ComPtr<IUnknown> keepAlive(Identity());
    // Clearing comes first, as it would otherwise wipe a valid flag set by an event during the
    // calls below. The key index survives it.
    ClearBlock();
    m_press->Default();
    m_release->Default();
    m_active->Default();
    m_inactive->Default();
    CopyRecords();
    return S_OK;
}

HRESULT QVXControllerUserKey::get_validEntry(VARIANT_BOOL* value) {
    if (!value) {
        return E_POINTER;
    }
    *value = com::ToVariantBool(m_block[image::kKeyValid] != 0);
    return S_OK;
}

HRESULT QVXControllerUserKey::put_validEntry(VARIANT_BOOL value) {
    // Only VARIANT_TRUE (-1) stores 1; any other value, 1 included, stores 0. get_validEntry reads
    // every byte but 0 as true.
    m_block[image::kKeyValid] = value == VARIANT_TRUE ? 1 : 0;
    return S_OK;
}

HRESULT QVXControllerUserKey::EmptyUserKey() {
    ClearBlock();
    // ClearBlock has wiped these bytes from the block, so they come from the records. Those keep
    // their texts, and a later CopyRecords brings them back.
    for (const auto& [offset, bytes] : {std::pair{image::kPressCommand, m_press->Bytes().first(2)},
                                        {image::kReleaseCommand, m_release->Bytes().first(2)},
                                        {image::kActiveResponse, m_active->Bytes().first(2)},
                                        {image::kInactiveResponse, m_inactive->Bytes().first(2)}}) {
        std::ranges::copy(bytes, m_block.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    return S_OK;
}

void QVXControllerUserKey::OnCommandPropChange(short keyIndex, eQVXControllerCmdContext context) {
    const com::ComPtr<IUnknown> keepAlive(Identity());
    // Any other context copies nothing, yet the event is still raised. Copying first lets a
    // client's handler read the new bytes.
    if (context == QVXControllerCmdContext_Command) {
        CopyInto(std::span(m_block), image::kPressCommand, *m_press);
    } else if (context == QVXControllerCmdContext_CommandRelease) {
        CopyInto(std::span(m_block), image::kReleaseCommand, *m_release);
    }
    Fire<_IQVXControllerUserKeyEvents>([&](_IQVXControllerUserKeyEvents* sink) {
        return sink->OnUserKeyPropChange(keyIndex, context);
    });
}

void QVXControllerUserKey::OnCommandValidEntry(short keyIndex, VARIANT_BOOL valid) {
    // An event for another index can neither empty this key nor reach its clients.
    if (keyIndex != KeyIndex()) {
        return;
    }
    const com::ComPtr<IUnknown> keepAlive(Identity());
    put_validEntry(valid);
    // Flag and block are both settled before the event, so a client's handler reads the final
    // state.
    if (valid == VARIANT_FALSE) {
        EmptyUserKey();
    }
    Fire<_IQVXControllerUserKeyEvents>([&](_IQVXControllerUserKeyEvents* sink) {
        return sink->OnUserKeyValidEntry(keyIndex, valid);
    });
}

void QVXControllerUserKey::OnCmdResponsePropChange(short keyIndex,
                                                   eQVXControllerCmdContext context) {
    const com::ComPtr<IUnknown> keepAlive(Identity());
    // Unlike with the commands, every context but CmdResponseEnable counts as the inactive
    // response.
    if (context == QVXControllerCmdContext_CmdResponseEnable) {
        CopyInto(std::span(m_block), image::kActiveResponse, *m_active);
    } else {
        CopyInto(std::span(m_block), image::kInactiveResponse, *m_inactive);
    }
    Fire<_IQVXControllerUserKeyEvents>([&](_IQVXControllerUserKeyEvents* sink) {
        return sink->OnUserKeyPropChange(keyIndex, context);
    });
}

}  // namespace serial
