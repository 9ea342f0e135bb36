#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"

using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;

// COM's boolean: -1 is true. Members that take one count it as true only when it is
// VARIANT_TRUE, unless their contract says otherwise.
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_NULL = 1;
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_R4 = 4;
inline constexpr VARTYPE VT_R8 = 5;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_DISPATCH = 9;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_VARIANT = 12;
inline constexpr VARTYPE VT_UNKNOWN = 13;
inline constexpr VARTYPE VT_I1 = 16;
inline constexpr VARTYPE VT_UI1 = 17;
inline constexpr VARTYPE VT_UI2 = 18;
inline constexpr VARTYPE VT_UI4 = 19;
inline constexpr VARTYPE VT_I8 = 20;
inline constexpr VARTYPE VT_UI8 = 21;
inline constexpr VARTYPE VT_ARRAY = 0x2000;

namespace com {

constexpr VARIANT_BOOL ToVariantBool(bool value) {
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

class Variant;

// A one-dimensional SAFEARRAY, indexed from 0, of one element type: an integer of any width,
// VT_R4, VT_R8, VT_BOOL, VT_BSTR, VT_UNKNOWN, VT_DISPATCH or VT_VARIANT. An owning value:
// copying copies the elements (and adds a reference to each interface held).
class SafeArray {
  public:
    // An empty array of VT_VARIANT.
    SafeArray();
    ~SafeArray();
    SafeArray(const SafeArray&);
    SafeArray(SafeArray&&) noexcept;
    SafeArray& operator=(const SafeArray&);
    SafeArray& operator=(SafeArray&&) noexcept;

    // `count` elements of `elementType`, each zero, false, empty or null; none for an element
    // type outside the list above.
    static std::optional<SafeArray> Create(VARTYPE elementType, std::size_t count);

    static SafeArray OfBytes(std::span<const std::uint8_t> bytes);
    static SafeArray OfStrings(std::span<const Bstr> strings);
    static SafeArray OfVariants(std::vector<Variant> items);

    VARTYPE ElementType() const { return m_elementType; }

    std::size_t Count() const;

    // DISP_E_BADINDEX outside 0 to Count() - 1.
    HRESULT GetElement(std::size_t index, Variant* value) const;

    // Stores `value` converted to the element type (as Variant::ChangeType; a VT_VARIANT array
    // stores it as it is). DISP_E_BADINDEX, DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW leave the
    // element unchanged.
    HRESULT PutElement(std::size_t index, const Variant& value);

    // Grows with default elements or shrinks from the end.
    void Resize(std::size_t count);

    // The elements of a VT_UI1 array; empty for any other element type.
    std::span<const std::uint8_t> Bytes() const;
    std::span<std::uint8_t> MutableBytes();

    friend bool operator==(const SafeArray&, const SafeArray&);

  private:
    explicit SafeArray(VARTYPE elementType);

    VARTYPE m_elementType;
    std::vector<std::uint8_t> m_bytes;  // VT_UI1 arrays
    std::vector<Variant> m_items;       // every other element type, each of that type
};

// An owning VARIANT: empty, null, an integer of any width, VT_R4, VT_R8, VT_BOOL, a string, an
// interface pointer (holding a reference) or a SafeArray. Type() gives the VARTYPE
// (VT_ARRAY | element type for arrays).
class Variant {
  public:
    struct Empty {
        friend bool operator==(Empty, Empty) = default;
    };

    struct Null {
        friend bool operator==(Null, Null) = default;
    };

    Variant() = default;

    Variant(std::int8_t v) : m_value(v) {}

    Variant(std::uint8_t v) : m_value(v) {}

    Variant(std::int16_t v) : m_value(v) {}

    Variant(std::uint16_t v) : m_value(v) {}

    Variant(std::int32_t v) : m_value(v) {}

    Variant(std::uint32_t v) : m_value(v) {}

    Variant(std::int64_t v) : m_value(v) {}

    Variant(std::uint64_t v) : m_value(v) {}

    Variant(float v) : m_value(v) {}

    Variant(double v) : m_value(v) {}

    Variant(bool v) : m_value(Bool{ToVariantBool(v)}) {}

    Variant(Bstr v) : m_value(std::move(v)) {}

    Variant(const char16_t* v) : m_value(Bstr(v ? v : u"")) {}

    Variant(std::u16string_view v) : m_value(Bstr(v)) {}

    // An interface pointer, with a reference: VT_DISPATCH for an interface derived from
    // IDispatch, else VT_UNKNOWN.
    template <Interface I>
    Variant(I* p) : m_value(Hold(p)) {}

    template <Interface I>
    Variant(const ComPtr<I>& p) : m_value(Hold(p.Get())) {}

    Variant(SafeArray v) : m_value(std::move(v)) {}

    // Narrow text is not a BSTR (convert it with Utf8ToUtf16 first), and no other pointer
    // silently becomes a boolean.
    Variant(const char*) = delete;
    Variant(const void*) = delete;

    static Variant MakeNull();

    // A VT_BOOL holding the raw value as a client passed it.
    static Variant FromVariantBool(VARIANT_BOOL v);

    // A VT_ARRAY | VT_UI1 variant holding a copy of `bytes`.
    static Variant FromBytes(std::span<const std::uint8_t> bytes);

    VARTYPE Type() const;

    bool IsEmpty() const { return std::holds_alternative<Empty>(m_value); }

    // The value when it is stored as exactly `T`, else null (std::int16_t reads VT_I2 only).
    template <typename T>
    const T* Get() const {
        return std::get_if<T>(&m_value);
    }

    // The raw value of a VT_BOOL, else null.
    const VARIANT_BOOL* GetVariantBool() const {
        const Bool* b = std::get_if<Bool>(&m_value);
        return b ? &b->value : nullptr;
    }

    // This value converted to `type` in `out`: S_OK, DISP_E_TYPEMISMATCH (no such conversion,
    // text that is no number), DISP_E_OVERFLOW (out of the target's range), DISP_E_BADVARTYPE
    // (no such target type). Integers, reals and booleans convert to one another (true is -1,
    // any non-zero value is true, reals round half to even); numbers to text in decimal
    // (booleans as "-1" and "0"); text to numbers in decimal, blanks around it allowed, with a
    // fraction rounded for an integer target; text to a boolean from "true" or "false" in any
    // letter case, or from a number; empty to 0, false or empty text; VT_UNKNOWN and
    // VT_DISPATCH to each other through QueryInterface. Null and arrays convert to nothing but
    // their own type.
    HRESULT ChangeType(VARTYPE type, Variant* out) const;

    // The value converted to `T` (an integer type, float, double, bool, Bstr, ComPtr<IUnknown>,
    // ComPtr<IDispatch>); none when ChangeType fails.
    template <typename T>
    std::optional<T> To() const;

    friend bool operator==(const Variant&, const Variant&);

  private:
    struct Bool {
        VARIANT_BOOL value;
        friend bool operator==(Bool, Bool) = default;
    };

    using Value = std::variant<Empty,
                               Null,
                               std::int8_t,
                               std::uint8_t,
                               std::int16_t,
                               std::uint16_t,
                               std::int32_t,
                               std::uint32_t,
                               std::int64_t,
                               std::uint64_t,
                               float,
                               double,
                               Bool,
                               Bstr,
                               ComPtr<IUnknown>,
                               ComPtr<IDispatch>,
                               SafeArray>;

    template <typename T>
    static constexpr VARTYPE TypeOf();

    template <Interface I>
    static Value Hold(I* p) {
        if constexpr (std::is_base_of_v<IDispatch, I>) {
            return ComPtr<IDispatch>(p);
        } else {
            return ComPtr<IUnknown>(p);
        }
    }

    Value m_value;
};

template <typename T>
constexpr VARTYPE Variant::TypeOf() {
    if constexpr (std::is_same_v<T, std::int8_t>) {
        return VT_I1;
    } else if constexpr (std::is_same_v<T, std::uint8_t>) {
        return VT_UI1;
    } else if constexpr (std::is_same_v<T, std::int16_t>) {
        return VT_I2;
    } else if constexpr (std::is_same_v<T, std::uint16_t>) {
        return VT_UI2;
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        return VT_I4;
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        return VT_UI4;
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return VT_I8;
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
        return VT_UI8;
    } else if constexpr (std::is_same_v<T, float>) {
        return VT_R4;
    } else if constexpr (std::is_same_v<T, double>) {
        return VT_R8;
    } else if constexpr (std::is_same_v<T, bool>) {
        return VT_BOOL;
    } else if constexpr (std::is_same_v<T, Bstr>) {
        return VT_BSTR;
    } else if constexpr (std::is_same_v<T, ComPtr<IUnknown>>) {
        return VT_UNKNOWN;
    } else {
        static_assert(std::is_same_v<T, ComPtr<IDispatch>>, "no VARTYPE for this type");
        return VT_DISPATCH;
    }
}

template <typename T>
std::optional<T> Variant::To() const {
    Variant converted;
    if (FAILED(ChangeType(TypeOf<T>(), &converted))) {
        return std::nullopt;
    }
    if constexpr (std::is_same_v<T, bool>) {
        return std::get<Bool>(converted.m_value).value != VARIANT_FALSE;
    } else {
        return std::get<T>(std::move(converted.m_value));
    }
}

}  // namespace com

// The argument block of IDispatch::Invoke: arguments in reverse order, named ones first.
struct DISPPARAMS {
    VARIANT* rgvarg = nullptr;
    DISPID* rgdispidNamedArgs = nullptr;
    UINT cArgs = 0;
    UINT cNamedArgs = 0;
};

// What a failing Invoke reports.
struct EXCEPINFO {
    WORD wCode = 0;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext = 0;
    HRESULT scode = S_OK;
};
