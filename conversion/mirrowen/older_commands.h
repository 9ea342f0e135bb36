#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "conversion/log/conversion_log.h"
#include "conversion/objects/object_conversion.h"

// The commands of macros and presets of older documents, made fit for today's settings.
namespace mirrowen {

// A macro's packets, each given the macro's device type and written again; RXRD commands are
// left out with a warning each ("RXRD command conversion is not supported", the macro's unit).
std::vector<std::uint8_t> OlderMacroCommands(std::span<const std::uint8_t> commands,
                                             const conversion::ObjectContext& context,
                                             conversion::ConversionLog& log);

// A preset's packets: each captured record (a PUTGET of a group whose objects the preset held
// whole) is read by a temporary object of its kind in the older layout and replaced by that
// object's current record in the unit's byte order, as the single chunk of its block (value 1).
// Group 6 and group 20 (older references, already renumbered from 21) are logged as errors of
// the preset; every packet stays. A short record's missing bytes count as zero.
std::vector<std::uint8_t> OlderPresetCommands(std::span<const std::uint8_t> commands,
                                              const conversion::ObjectContext& context,
                                              conversion::ConversionLog& log);

// The current record, in the unit's byte order, that an object of the captured group on a unit
// of unitType makes of the argument bytes of an older PUTGET (any bytes behind the older record
// follow it where the kind keeps them); none for a group that is not captured or an object that
// cannot be made.
std::optional<std::vector<std::uint8_t>> ConvertCapturedRecord(std::uint8_t group,
                                                               std::uint8_t channel,
                                                               std::int32_t unitType,
                                                               std::span<const std::uint8_t> older);

// Both of the above by object type, as the object conversion asks for them.
conversion::OlderCommandRewrite OlderCommandRewriter(conversion::ConversionLog& log);

}  // namespace mirrowen
