#pragma once

#include <utility>

#include "platform/com/variant.h"

// The answers of the dictionary's and the editor's members through their out pointers.
namespace dict {

template <typename T>
HRESULT Put(T* out, T value) {
    if (!out) {
        return E_POINTER;
    }
    *out = std::move(value);
    return S_OK;
}

inline HRESULT PutBool(VARIANT_BOOL* out, bool value) {
    return Put(out, com::ToVariantBool(value));
}

}  // namespace dict
