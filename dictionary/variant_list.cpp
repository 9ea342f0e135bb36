/*
 * Wraps range lists and texts into BSTR arrays held in a VARIANT, and reads such arrays back by
 * count, position or text. The reading functions go through StringArray, so that anything but an
 * array of strings counts as an empty list instead of an error. Both searches share FindFirst and
 * differ in their match alone.
 */
#include "dictionary/variant_list.h"

#include <vector>

#include "dictionary/range_list.h"

namespace dict {
namespace {

const com::SafeArray* StringArray(const com::Variant& list) {
    const com::SafeArray* array = list.Get<com::SafeArray>();
    return (array && array->ElementType() == VT_BSTR) ? array : nullptr;
}

template <typename Match>
std::int32_t FindFirst(const com::Variant& list, std::u16string_view text, Match match) {
    const com::SafeArray* array = StringArray(list);
    // Without this check an empty text would match the first element in VariantArrayFind, as every
    // string contains the empty one.
    if (text.empty() || !array) {
        return -1;
    }
    for (std::size_t i = 0; i < array->Count(); ++i) {
        com::Variant element;
        array->GetElement(i, &element);
        const com::Bstr* value = element.Get<com::Bstr>();
        if (value && match(*value, text)) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

}  // namespace

std::size_t ListToVariantArray(std::u16string_view rangeList,
                               com::Variant& list,
                               std::size_t itemWidth) {
    const std::vector<std::u16string> members = SplitList(rangeList, itemWidth);
    // Returns before `list` is touched; StringsToVariantArray would replace its content with an
    // empty array.
    if (members.empty()) {
        return 0;
    }
    StringsToVariantArray(members, list);
    return members.size();
}

void StringsToVariantArray(std::span<const com::Bstr> texts, com::Variant& list) {
    list = com::Variant(com::SafeArray::OfStrings(texts));
}

std::size_t VariantArrayCount(const com::Variant& list) {
    const com::SafeArray* array = StringArray(list);
    return array ? array->Count() : 0;
}

com::Bstr VariantArrayItem(const com::Variant& list, std::int64_t index) {
    const com::SafeArray* array = StringArray(list);
    // Of three elements, 0 to 2 pass, while 3 and -1 give the empty text.
    if (!array || index < 0 || static_cast<std::uint64_t>(index) >= array->Count()) {
        return {};
    }
    com::Variant element;
    array->GetElement(static_cast<std::size_t>(index), &element);
    const com::Bstr* value = element.Get<com::Bstr>();
    return value ? *value : com::Bstr();
}

// In {"Cab", "AB"}, "ab" gives 0 here, as part of "Cab", but 1 from VariantArrayIndexOf.
std::int32_t VariantArrayFind(const com::Variant& list, std::u16string_view text) {
    return FindFirst(list, text, [](const com::Bstr& element, std::u16string_view t) {
        return element.find(t) != com::Bstr::npos;
    });
}

std::int32_t VariantArrayIndexOf(const com::Variant& list, std::u16string_view text) {
    return FindFirst(list, text, [](const com::Bstr& element, std::u16string_view t) {
        return EqualNoCase(element, t);
    });
}

}  // namespace dict
