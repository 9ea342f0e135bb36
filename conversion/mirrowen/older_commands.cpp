/*
 * Rewrites the command packets stored in macros and presets of older documents.
 * OlderCommandRewriter picks the route by object type: macro packets are given a new device type,
 * while PUTGET packets of presets go through ConvertCapturedRecord, which lets a temporary object
 * import the older bytes and save them in the current form. Both routes take the packets in order
 * and append to one output, and a packet that cannot be parsed or converted is copied as it was.
 * Only RXRD packets of macros are dropped.
 */
#include "conversion/mirrowen/older_commands.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>

#include "conversion/mirrowen/captured_kinds.h"
#include "conversion/objects/command_packets.h"
#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"
#include "service/idl/object_types.h"
#include "service/model/base_obj.h"
#include "service/model/qfs_base.h"
#include "service/store/mem_obj.h"

namespace mirrowen {
namespace {

constexpr std::u16string_view kRxrdWarning = u"RXRD command conversion is not supported";
constexpr std::u16string_view kGroupE = u"Invalid Group E in Preset";
constexpr std::u16string_view kGroupV = u"Invalid Group V in Preset";
constexpr std::int16_t kOneChunk = 1;

void Append(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// The older record as the importer reads it: at least `shape.size` bytes (zero where the packet
// ends early), all the argument bytes where the kind keeps its tail, its 16-bit fields turned
// from most significant byte first into host order.
std::vector<std::uint8_t> OlderRecord(std::span<const std::uint8_t> argument,
                                      const OlderRecordShape& shape,
                                      bool wholeArgument) {
    // For a shape of 10 bytes, an argument of 14 gives 10, or all 14 with wholeArgument; an
    // argument of 6 gives 6 and is then filled with zeros up to 10.
    const std::size_t taken =
        wholeArgument ? argument.size() : std::min(argument.size(), shape.size);
    std::vector<std::uint8_t> bytes(argument.begin(),
                                    argument.begin() + static_cast<std::ptrdiff_t>(taken));
    if (bytes.size() < shape.size) {
        bytes.resize(shape.size, 0);
    }
    for (std::size_t i = 0; i < shape.wordCount; ++i) {
        const std::size_t at = shape.words[i];
        // A field must lie wholly inside the record: with a size of 10, one at 8 is swapped and
        // one at 9 is left alone. The bound is the shape's size and not that of bytes, so a kept
        // tail is not swapped.
        if (at + 2 <= shape.size) {
            std::swap(bytes[at], bytes[at + 1]);
        }
    }
    return bytes;
}

std::vector<std::uint8_t> WithDeviceType(const CQVXBinPacket& packet, std::uint8_t deviceType) {
    CQVXBinPacket copy(packet);
    copy.SetDeviceType(deviceType);
    return copy.Serialize();
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ConvertCapturedRecord(
    std::uint8_t group,
    std::uint8_t channel,
    std::int32_t unitType,
    std::span<const std::uint8_t> older) {
    const CapturedKind* kind = FindCapturedKind(group);
    // A group that is not captured leaves the factory null, so the one test below covers both an
    // unknown group and a kind without a factory.
    const UnitChildFactory* factory = kind ? UnitKinds::Server()->Find(kind->kind) : nullptr;
    if (factory == nullptr) {
        return std::nullopt;
    }
    const UnitChildObject object = (*factory)(static_cast<eObjectType>(unitType));
    if (object.child == nullptr) {
        return std::nullopt;
    }
    // The older layout can depend on the unit type as well as on the group, so it is asked for
    // with both known.
    const OlderRecordShape& shape = kind->ShapeFor(unitType);
    mem::CMemObj record;
    record.SetData(OlderRecord(older, shape, kind->keepsTail));

    CQVXBaseObj& base = object.child->BaseObject();
    std::vector<std::uint8_t> current;
    {
        // Covers import and saving together. The block ends before object does, so the lock is
        // released while the object is still alive.
        CQVXBaseObj::Guard guard(base);
        object.child->SetChannel(channel);
        const std::unique_ptr<CQfsBase> importer = base.CreateImporter(record);
        if (!importer) {
            return std::nullopt;
        }
        base.ImportFromOld(*importer);
        const mem::CMemObj saved = base.SaveToMemObj(nullptr, SerialTarget::DOC);
        // Copied because saved ends with this block. With a currentSize of 12, a saved record of
        // 16 bytes is cut to 12, and one of 8 is filled with four zeros by the resize below.
        current.assign(saved.GetData(),
                       saved.GetData() + std::min(saved.GetLength(), kind->currentSize));
    }
    current.resize(kind->currentSize, 0);
    // Runs on exactly currentSize bytes, after the padding and before the tail is added, so the
    // tail keeps the byte order it had in the packet.
    record::Swap(*kind->layout, current);
    if (kind->keepsTail && older.size() > shape.size) {
        // The bytes behind the record start right at its end and end with the packet's.
        Append(current, older.subspan(shape.size));
    }
    return current;
}

std::vector<std::uint8_t> OlderMacroCommands(std::span<const std::uint8_t> commands,
                                             const conversion::ObjectContext& context,
                                             conversion::ConversionLog& log) {
    const std::uint8_t deviceType = ObjectTypeToDeviceType(context.unitType);
    std::vector<std::uint8_t> out;
    for (const std::span<const std::uint8_t> bytes : conversion::SplitPackets(commands)) {
        CQVXBinPacket packet;
        // A packet that does not parse has no command to test, so its bytes go out untouched.
        if (!packet.Parse(bytes.data(), bytes.size(), false, false)) {
            Append(out, bytes);
            continue;
        }
        if (packet.GetCommand() == cmd::kRxRd) {
            log.Warning(context.unitType, kRxrdWarning);
            continue;
        }
        Append(out, WithDeviceType(packet, deviceType));
    }
    return out;
}

std::vector<std::uint8_t> OlderPresetCommands(std::span<const std::uint8_t> commands,
                                              const conversion::ObjectContext& context,
                                              conversion::ConversionLog& log) {
    std::vector<std::uint8_t> out;
    for (const std::span<const std::uint8_t> bytes : conversion::SplitPackets(commands)) {
        CQVXBinPacket packet;
        // The command is read only after Parse has succeeded. Unlike in macros, packets with other
        // commands are copied byte for byte and keep their device type.
        if (!packet.Parse(bytes.data(), bytes.size(), false, false) ||
            packet.GetCommand() != cmd::kPutGet) {
            Append(out, bytes);
            continue;
        }
        const std::uint8_t group = packet.GetGroup();
        // These two groups are reported and copied without trying ConvertCapturedRecord, so the
        // preset loses no packet.
        if (group == grp_E || group == grp_V) {
            log.Error(context.unitType,
                      context.unitId,
                      u"Preset",
                      context.index,
                      group == grp_E ? kGroupE : kGroupV);
            Append(out, bytes);
            continue;
        }
        const std::optional<std::vector<std::uint8_t>> current = ConvertCapturedRecord(
            group, packet.GetChannel(), context.unitType, packet.GetRawData());
        if (!current) {
            Append(out, bytes);
            continue;
        }
        std::unique_ptr<CQVXBinPacket> converted = CreateBlockSetPacket(
            packet.GetChannel(), group, 1, current->data(), current->size(), kPutGetChunkSize);
        converted->SetValue(kOneChunk);
        // The block packet is built anew from channel, group and data, so the device type and id
        // must be carried over from the packet it replaces.
        converted->SetDeviceType(packet.GetDeviceType());
        converted->SetDeviceId(packet.GetDeviceId());
        Append(out, converted->Serialize());
    }
    return out;
}

conversion::OlderCommandRewrite OlderCommandRewriter(conversion::ConversionLog& log) {
    // Holds the log by reference, so the log must outlive the returned function. Every type other
    // than a macro takes the preset route.
    return [&log](std::int32_t objectType,
                  std::span<const std::uint8_t> commands,
                  const conversion::ObjectContext& context) {
        return objectType == ID_QVXMacro ? OlderMacroCommands(commands, context, log)
                                         : OlderPresetCommands(commands, context, log);
    };
}

}  // namespace mirrowen
