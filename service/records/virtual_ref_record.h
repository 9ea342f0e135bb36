#pragma once

#include <cstddef>
#include <cstdint>

#include "service/records/channel_record.h"

// The virtual reference's record (39 bytes): its name and the output it follows. Host order in
// memory; network order on the wire.
#pragma pack(push, 1)

struct sVirtualRef {
    std::uint32_t size;
    char16_t name[17];
    std::uint8_t trackingOutput;  // the output followed
};

#pragma pack(pop)

static_assert(sizeof(sVirtualRef) == 39);

namespace virtual_ref_record {

// The tracking output's limit depends on the model (IsValidVirtualRefRecord).
inline constexpr record::Field kFields[] = {
    record::RecordSize(sizeof(sVirtualRef)),
    record::Name(),
    record::Value(offsetof(sVirtualRef, trackingOutput), record::FieldKind::U8, 0, 0, 255),
};
inline constexpr record::Layout kLayout{sizeof(sVirtualRef), kFields};
static_assert(record::IsWellFormed(kLayout));

// The highest output a reference may track on a unit of `deviceType`: 12 on device types 1 and
// 16, 9 on 3, 13 on 13; none (-1) on models without virtual references.
int MaxTrackingOutput(std::uint8_t deviceType);

}  // namespace virtual_ref_record

// Defaults for reference `number`: "Virtual Ref. <number>", tracking output 0.
void InitVirtualRefRecord(sVirtualRef& ref, int number);
bool IsValidVirtualRefRecord(const sVirtualRef& ref, std::uint8_t deviceType);
