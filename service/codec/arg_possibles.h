#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The values an argument of kind `kind` (eArgType) of `command` allows on device type
// `deviceType` when the argument it depends on holds `depVal` (at most its first four characters
// count). `argIndex` is the argument's own index (MTRX and MTRXLVL offer other groups for their
// first argument). Kinds without such rules give an empty text; a channel argument whose group
// letter has no channels gives none.
std::optional<std::string> PossiblesByDependency(std::uint8_t kind,
                                                 std::uint16_t command,
                                                 std::uint32_t argIndex,
                                                 std::string_view depVal,
                                                 std::uint32_t deviceType);
