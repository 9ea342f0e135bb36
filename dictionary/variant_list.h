#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/com/bstr.h"
#include "platform/com/variant.h"

// Lists as clients receive them: a VARIANT holding a one-dimensional SAFEARRAY of BSTR.
namespace dict {

// The members of the range list as a BSTR array in `list`, and their number; with no members
// `list` is left as it was. Members not shorter than `itemWidth` are left out.
std::size_t ListToVariantArray(std::u16string_view rangeList,
                               com::Variant& list,
                               std::size_t itemWidth = 256);

// The texts as a BSTR array in `list` (an empty array for none).
void StringsToVariantArray(std::span<const com::Bstr> texts, com::Variant& list);

// Number of elements of a BSTR array; 0 for anything else.
std::size_t VariantArrayCount(const com::Variant& list);

// The element at index; empty when the list is no BSTR array or the index lies outside it.
com::Bstr VariantArrayItem(const com::Variant& list, std::int64_t index);

// Index of the first element that contains the text (case-sensitive); -1 for an empty text,
// no array or no match.
std::int32_t VariantArrayFind(const com::Variant& list, std::u16string_view text);

// Index of the first element equal to the text ignoring case; -1 for an empty text, no array or
// no match.
std::int32_t VariantArrayIndexOf(const com::Variant& list, std::u16string_view text);

}  // namespace dict
