/*
 * Keeps one image and eight key objects in step, in both directions. A change made on a key
 * arrives as an event through that key's sink; the packet copies the changed bytes into the key's
 * block, renews the checksum and then raises its own event. A whole image, from a file or a
 * client's byte array, goes the other way: it replaces the bytes and each key is loaded from its
 * block. Edits made through the packet's own members renew the checksum before listeners are
 * called, so a listener reads a consistent image.
 */
#include "serial/controller_packet.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/com/bstr.h"
#include "platform/file/atomic_write.h"
#include "platform/file/write_target.h"
#include "serial/comm_file_stream.h"
#include "serial/record_fields.h"

namespace serial {

namespace {

using Packet = QVXControllerPacket;

// Hands one key's events to the packet. Once the connection is reset OwnerOf() gives null, and the
// event is dropped but still answered with S_OK.
class CQVXControllerPacketUserKeySink final
    : public CQVXControllerEventSink<_IQVXControllerUserKeyEvents, Packet> {
  public:
    explicit CQVXControllerPacketUserKeySink(Packet& packet) : CQVXControllerEventSink(packet) {}

    HRESULT OnUserKeyPropChange(short keyIndex, eQVXControllerCmdContext context) override {
        if (Packet* packet = OwnerOf()) {
            packet->OnUserKeyPropChange(keyIndex, context);
        }
        return S_OK;
    }

    HRESULT OnUserKeyValidEntry(short keyIndex, VARIANT_BOOL valid) override {
        if (Packet* packet = OwnerOf()) {
            packet->OnUserKeyValidEntry(keyIndex, valid);
        }
        return S_OK;
    }
};

// The part of a key block that a change of `context` copies into the image.
struct BlockPart {
    std::size_t offset;
    std::size_t size;
};

// The parts follow each other in the 240-byte block: commands at 8 and 68, responses at 128 and
// 184, each ending where the next begins. A user key change takes the whole block, its first 8
// bytes included; a packet context belongs to no block and gives nothing.
std::optional<BlockPart> PartOf(eQVXControllerCmdContext context) {
    switch (context) {
        case QVXControllerCmdContext_UserKey:
            return BlockPart{0, image::kKeyBlockSize};
        case QVXControllerCmdContext_Command:
            return BlockPart{image::kPressCommand, image::kCommandSize};
        case QVXControllerCmdContext_CommandRelease:
            return BlockPart{image::kReleaseCommand, image::kCommandSize};
        case QVXControllerCmdContext_CmdResponseEnable:
            return BlockPart{image::kActiveResponse, image::kResponseSize};
        case QVXControllerCmdContext_CmdResponseDisable:
            return BlockPart{image::kInactiveResponse, image::kResponseSize};
        case QVXControllerCmdContext_Packet:
            break;
    }
    return std::nullopt;
}

constexpr std::u16string_view kSource = u"QVXControllerPacket";

// The file could be made but not all bytes went into it (a full disk, a size limit); any other
// failure means it could not be made.
bool IsShortWrite(const std::error_code& error) {
    // std::errc has no name for an exceeded disk quota, so that one is compared by its errno
    // value.
    return error == std::errc::file_too_large || error == std::errc::no_space_on_device ||
           error.value() == EDQUOT || error == std::errc::io_error;
}

std::optional<std::size_t> KeyNumber(std::int32_t keyIndex) {
    // The negative test must come before the cast, which would turn -1 into a huge unsigned
    // number. Only 0 to 7 give a key.
    if (keyIndex < 0 || static_cast<std::size_t>(keyIndex) >= image::kKeyCount) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(keyIndex);
}

}  // namespace

// The header goes in first because writing it zeroes the whole image, key blocks included; the
// checksum follows once all eight blocks are filled.
QVXControllerPacket::QVXControllerPacket() {
    image::WriteImageHeader(m_image);
    for (std::size_t k = 0; k < image::kKeyCount; ++k) {
        m_keys[k] = com::Make<QVXControllerUserKey>();
        m_keys[k]->put_keyIndex(static_cast<short>(k));
        std::ranges::copy(m_keys[k]->Bytes(), BlockOf(k).begin());
    }
    image::WriteControllerImageChecksum(m_image);
    // Listening starts with the image complete: each key's block already holds its valid-entry
    // byte, which is all its events of the set-up would have told.
    for (std::size_t k = 0; k < image::kKeyCount; ++k) {
        m_keySinks[k].Connect<CQVXControllerPacketUserKeySink>(*m_keys[k], *this);
    }
}

QVXControllerPacket::~QVXControllerPacket() = default;

// A writable view into the image itself, not a copy. Key 0 starts at byte 32 and key 7 at 32 + 7 *
// 240 = 1,712, ending at 1,952 where the checksum field begins. The key must be below 8.
std::span<std::uint8_t, image::kKeyBlockSize> QVXControllerPacket::BlockOf(std::size_t key) {
    return std::span(m_image).subspan(image::KeyBlockOffset(key)).first<image::kKeyBlockSize>();
}

// The checksum field is copied as it came and is not computed again here; a caller that needs a
// fresh one writes it afterwards.
void QVXControllerPacket::TakeImage(Image bytes) {
    std::ranges::copy(bytes, m_image.begin());
    for (std::size_t k = 0; k < image::kKeyCount; ++k) {
        m_keys[k]->LoadBlock(BlockOf(k));
    }
}

void QVXControllerPacket::FirePropChange(short keyIndex, eQVXControllerCmdContext context) {
    Fire<_IQVXControllerPacketEvents>([&](_IQVXControllerPacketEvents* sink) {
        return sink->OnQVXControllerPropChange(keyIndex, context);
    });
}

HRESULT QVXControllerPacket::get_DialTypeID(eTypeID* value) {
    if (!value) {
        return E_POINTER;
    }
    *value = static_cast<eTypeID>(
        record::UnitTypeValue(static_cast<char>(m_image[image::kDialTypeId]), false));
    return S_OK;
}

HRESULT QVXControllerPacket::put_DialTypeID(eTypeID value) {
    // The false stands where a record passes MapsMasterAndGlobal(), so 254 and 255 have no
    // characters of their own here. A type without a character is refused before the image is
    // touched, with no event.
    const std::optional<char> c = record::UnitTypeChar(value, false);
    if (!c) {
        return E_INVALIDARG;
    }
    m_image[image::kDialTypeId] = static_cast<std::uint8_t>(*c);
    image::WriteControllerImageChecksum(m_image);
    // Index -1 tells listeners that the change is in the packet's header and not in a key.
    FirePropChange(-1, QVXControllerCmdContext_Packet);
    return S_OK;
}

HRESULT QVXControllerPacket::get_DialDeviceID(short* value) {
    if (!value) {
        return E_POINTER;
    }
    *value = record::DeviceIdValue(static_cast<char>(m_image[image::kDialDeviceId]));
    return S_OK;
}

HRESULT QVXControllerPacket::put_DialDeviceID(short value) {
    m_image[image::kDialDeviceId] = static_cast<std::uint8_t>(record::DeviceIdChar(value));
    image::WriteControllerImageChecksum(m_image);
    FirePropChange(-1, QVXControllerCmdContext_Packet);
    return S_OK;
}

// An index outside 0 to 7 gives S_FALSE with a null pointer. S_FALSE passes SUCCEEDED, so a caller
// has to compare with S_OK or test the pointer.
HRESULT QVXControllerPacket::get_QVXControllerUserKey(eQVXControllerUserKeys key,
                                                      IQVXControllerUserKey** value) {
    if (!value) {
        return E_POINTER;
    }
    *value = nullptr;
    const std::optional<std::size_t> k = KeyNumber(key);
    if (!k) {
        return S_FALSE;
    }
    return com::ComPtr<IQVXControllerUserKey>(m_keys[*k]).CopyTo(value);
}

HRESULT QVXControllerPacket::Save(const BSTR& fileName) {
    const std::optional<std::string> name = com::Utf16ToUtf8(fileName);
    if (!name || name->empty()) {
        return E_FAIL;
    }
    // An image taken over from a client still carries the checksum text it came with, so it is
    // renewed before the bytes are written.
    image::WriteControllerImageChecksum(m_image);
    // The file is replaced whole or not at all: a failed save leaves the old file as it was.
    std::filesystem::path refusedLink;
    const std::error_code error = platform::file::WriteAtomically(
        *name, m_image, platform::file::Access::Default, &refusedLink);
    if (!error) {
        return S_OK;
    }
    // The user is told which file failed and why: a link the rule refused names the link.
    const std::u16string why =
        error == platform::file::LinkRefusedError()
            ? com::Utf8ToUtf16Lossy(platform::file::WriteErrorText(error, refusedLink))
            : fileName + u": " + com::Utf8ToUtf16Lossy(error.message());
    // A short write gives S_FALSE and any other failure E_FAIL, both with the error text set, so a
    // test with FAILED alone does not notice a full disk.
    return com::ReportError(
        IsShortWrite(error) ? S_FALSE : E_FAIL, why, IQVXControllerPacket::kIid, kSource);
}

// Gives E_ACCESSDENIED when the file cannot be opened and S_FALSE when its content is refused. In
// both cases the image and the keys stay as they were, since the bytes are read into a local
// buffer and taken over only after the checks.
HRESULT QVXControllerPacket::Load(const BSTR& fileName) {
    const std::optional<std::string> name = com::Utf16ToUtf8(fileName);
    if (!name) {
        return E_ACCESSDENIED;
    }
    CQVXCommFileStream stream;
    stream.SetName(*name, "rb");
    if (stream.Open() != 0) {
        return E_ACCESSDENIED;
    }
    // A keypad file is one whole image; anything else is refused, however it starts, so a
    // damaged file never becomes an image that can be sent to a keypad.
    std::array<std::uint8_t, image::kSize> bytes;
    std::uint8_t beyond;
    // The extra one-byte read finds files that are too long: 1,959 bytes fail here, 1,957 fail at
    // the first read. The image check runs last, when the buffer is known to be full.
    if (stream.Read(bytes.data(), image::kSize) != image::kSize || stream.Read(&beyond, 1) == 1 ||
        !image::ValidateControllerImage(bytes)) {
        return S_FALSE;
    }
    TakeImage(bytes);
    // The check compared the checksum by value; this puts its text into the form that this program
    // writes.
    image::WriteControllerImageChecksum(m_image);
    return S_OK;
}

HRESULT QVXControllerPacket::Default() {
    // Holds the packet until the end, even if a client called by an event during the key resets
    // lets go of the last reference.
    const com::ComPtr<IUnknown> keepAlive(Identity());
    image::WriteImageHeader(m_image);
    for (std::size_t k = 0; k < image::kKeyCount; ++k) {
        m_keys[k]->Default();
        // The whole block is copied after the key's reset, because the header step has zeroed it.
        std::ranges::copy(m_keys[k]->Bytes(), BlockOf(k).begin());
    }
    image::WriteControllerImageChecksum(m_image);
    return S_OK;
}

HRESULT QVXControllerPacket::get_SerialPacket(VARIANT* value) {
    if (!value) {
        return E_POINTER;
    }
    *value = com::Variant::FromBytes(m_image);
    return S_OK;
}

HRESULT QVXControllerPacket::put_SerialPacket(const VARIANT& value) {
    const com::SafeArray* array = value.Get<com::SafeArray>();
    // The type and the count are tested first because the view built below has a fixed length of
    // 1,958 bytes.
    if (!array || array->ElementType() != VT_UI1 || array->Count() != image::kSize) {
        return E_INVALIDARG;
    }
    TakeImage(Image(array->Bytes().data(), image::kSize));
    return S_OK;
}

HRESULT QVXControllerPacket::get_PacketSize(LONG* value) {
    if (!value) {
        return E_POINTER;
    }
    *value = static_cast<LONG>(image::kSize);
    return S_OK;
}

// For key 2 and its release command, the block starts at 32 + 2 * 240 = 512 and the part at 68, so
// bytes 580 to 639 are replaced. With another index or a packet context nothing is copied, but the
// event is still passed on.
void QVXControllerPacket::OnUserKeyPropChange(short keyIndex, eQVXControllerCmdContext context) {
    // A client may release the packet while it handles the event fired below.
    const com::ComPtr<IUnknown> keepAlive(Identity());
    const std::optional<std::size_t> k = KeyNumber(keyIndex);
    const std::optional<BlockPart> part = PartOf(context);
    // A record may carry any key index; only the packet's own keys have a block to copy into.
    if (k && part) {
        const auto from = m_keys[*k]->Bytes().subspan(part->offset, part->size);
        std::ranges::copy(from, BlockOf(*k).begin() + static_cast<std::ptrdiff_t>(part->offset));
        image::WriteControllerImageChecksum(m_image);
    }
    FirePropChange(keyIndex, context);
}

void QVXControllerPacket::OnUserKeyValidEntry(short keyIndex, VARIANT_BOOL valid) {
    const com::ComPtr<IUnknown> keepAlive(Identity());
    if (const std::optional<std::size_t> k = KeyNumber(keyIndex)) {
        // VARIANT_TRUE is -1, so the flag is turned into a plain 1 or 0 for the image, while
        // clients get the value as it came.
        BlockOf(*k)[image::kKeyValid] = valid != VARIANT_FALSE ? 1 : 0;
        image::WriteControllerImageChecksum(m_image);
    }
    Fire<_IQVXControllerPacketEvents>([&](_IQVXControllerPacketEvents* sink) {
        return sink->OnQVXControllerUserKeyValidEntry(keyIndex, valid);
    });
}

}  // namespace serial
