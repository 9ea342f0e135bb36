#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "dictionary/command_rows.h"

// The command-object tables as data, in the value-spec form of the command rows. A value whose
// help is empty takes the help of the command's own value of the same label (the service's
// wording, where it explains the same argument).
namespace dict::rows {

struct FilterRow {
    std::uint16_t code;
    std::u16string_view name;
    std::u16string_view group;
    std::int32_t minType;
    std::int32_t maxType;
    std::uint8_t valueCount;
    std::array<ValueSpec, 5> values;
};

struct ObjectRow {
    std::uint16_t code;
    std::u16string_view name;
    std::u16string_view groups;
    std::uint8_t valueCount;
    std::array<ValueSpec, 5> values;
};

struct MeterRow {
    std::uint16_t code;
    std::u16string_view name;
    std::u16string_view groups;
    std::u16string_view meterTypes;
};

// A meter-type letter and what it measures.
struct MeterTypeText {
    char16_t letter;
    std::u16string_view text;
};

// Which matrix row codes a unit type uses, the source groups each admits and, for the rows
// that depend on the source channel, the channels.
struct MatrixFit {
    TypeMask unitTypes;
    std::uint16_t code;
    std::u16string_view sources;
    std::u16string_view channels;
};

// Which reference row codes the first character of a group selects on which unit types.
struct RefRule {
    TypeMask unitTypes;
    std::u16string_view characters;
    std::array<std::uint16_t, 3> codes;
};

std::span<const FilterRow> FilterRows();
std::span<const ObjectRow> MatrixRows();
std::span<const ObjectRow> RefSelRows();
std::span<const ObjectRow> RefSetRows();
std::span<const ObjectRow> ERefRows();
std::span<const ObjectRow> MMaxRows();
std::span<const ObjectRow> LMORows();
std::span<const MeterRow> MeterRows();
std::span<const MeterTypeText> MeterTypeTexts();
std::span<const MatrixFit> MatrixFits();
std::span<const RefRule> RefRules();

}  // namespace dict::rows
