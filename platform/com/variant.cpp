/*
 * Implements a value that carries its own type tag, the conversions between those types, and a
 * one-dimensional array of such values. ChangeType settles equal types, unsupported targets,
 * nulls, arrays and interface pointers first; everything else passes through Number, which is then
 * narrowed to an integer, widened to a real, tested for zero or written as text. SafeArray keeps
 * byte elements in a plain byte vector and all other elements as Variants, and it uses ChangeType
 * both to convert stored elements and to make initial ones.
 */
#include "platform/com/variant.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "platform/text/ascii.h"

namespace com {

namespace {

// The value of a number-like source on its way to a number, a boolean or a text.
struct Number {
    // Three kinds keep 64-bit integers exact: a double alone would lose digits above 2^53. Only
    // the field that `kind` selects has a meaning; the others stay 0.
    enum class Kind { Signed, Unsigned, Real };
    Kind kind = Kind::Signed;
    std::int64_t s = 0;
    std::uint64_t u = 0;
    double d = 0.0;
    bool single = false;  // a VT_R4 source, so its text is written at float precision

    static Number Signed(std::int64_t v) { return {Kind::Signed, v, 0, 0.0, false}; }

    static Number Unsigned(std::uint64_t v) { return {Kind::Unsigned, 0, v, 0.0, false}; }

    static Number Real(double v, bool single) { return {Kind::Real, 0, 0, v, single}; }

    bool IsZero() const {
        switch (kind) {
            case Kind::Signed:
                return s == 0;
            case Kind::Unsigned:
                return u == 0;
            case Kind::Real:
                // Negative zero counts as zero. NaN does not, so a NaN source converts to true.
                return d == 0.0;
        }
        return true;
    }
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Text as ASCII with the blanks around it removed; none when it holds anything beyond ASCII.
std::optional<std::string> TrimmedAscii(const Bstr& text) {
    std::optional<std::string> narrow = platform::text::NarrowAscii(text);
    if (!narrow) {
        return std::nullopt;
    }
    // The two scans stop at each other, so text made only of blanks gives an empty string, not
    // nullopt. Callers must handle the empty result themselves.
    std::size_t begin = 0;
    std::size_t end = narrow->size();
    while (begin < end && IsBlank((*narrow)[begin])) {
        ++begin;
    }
    while (end > begin && IsBlank((*narrow)[end - 1])) {
        --end;
    }
    return narrow->substr(begin, end - begin);
}

// Succeeds only if the number uses up the whole text: "12x" parses as 12 but stops at the x and is
// refused. from_chars ignores the locale and accepts neither leading blanks nor a plus sign, hence
// the preparation in the callers.
template <typename T>
bool ParseWhole(std::string_view text, T& value) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && ptr == last;
}

// Tries an integer first, to keep all its digits, and a real only if that fails. "42" becomes
// Unsigned 42, "-5" Signed -5, and "2.5" a Real because the integer parse stops at the point. An
// integer too large for 64 bits also ends as a Real, which NarrowInteger later reports as
// overflow.
HRESULT ParseNumber(const Bstr& text, Number* number) {
    const std::optional<std::string> trimmed = TrimmedAscii(text);
    if (!trimmed || trimmed->empty()) {
        return DISP_E_TYPEMISMATCH;
    }
    std::string_view digits = *trimmed;
    // from_chars knows no plus sign, so one is dropped here. "+-5" keeps its plus and therefore
    // fails instead of being read as -5; a lone "+" fails as well.
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-') {
        digits.remove_prefix(1);
    }
    if (digits.front() == '-') {
        std::int64_t v = 0;
        if (ParseWhole(digits, v)) {
            *number = Number::Signed(v);
            return S_OK;
        }
    } else {
        std::uint64_t v = 0;
        if (ParseWhole(digits, v)) {
            *number = Number::Unsigned(v);
            return S_OK;
        }
    }
    double d = 0.0;
    if (!ParseWhole(digits, d)) {
        // from_chars reports out-of-range reals as an error as well: too large a number.
        return DISP_E_TYPEMISMATCH;
    }
    // from_chars accepts words such as "inf" and "nan", which must not pass as numbers here.
    if (!std::isfinite(d)) {
        return DISP_E_TYPEMISMATCH;
    }
    *number = Number::Real(d, false);
    return S_OK;
}

// True when the text is "true" or "false" in any letter case; sets `value`.
bool ParseBoolWord(const Bstr& text, bool& value) {
    const std::optional<std::string> trimmed = TrimmedAscii(text);
    if (!trimmed) {
        return false;
    }
    // Lowers ASCII letters only, so the result does not depend on the locale: " TRUE " is accepted
    // whatever the language settings.
    std::string lower = *trimmed;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    if (lower == "true" || lower == "false") {
        value = lower == "true";
        return true;
    }
    return false;
}

// Writes `out` only on success. std::in_range compares by mathematical value across signedness, so
// -1 does not fit an unsigned type and 300 does not fit a byte.
template <typename T>
HRESULT NarrowInteger(const Number& n, T* out) {
    switch (n.kind) {
        case Number::Kind::Signed:
            if (!std::in_range<T>(n.s)) {
                return DISP_E_OVERFLOW;
            }
            *out = static_cast<T>(n.s);
            return S_OK;
        case Number::Kind::Unsigned:
            if (!std::in_range<T>(n.u)) {
                return DISP_E_OVERFLOW;
            }
            *out = static_cast<T>(n.u);
            return S_OK;
        case Number::Kind::Real: {
            // Half-way values go to the even neighbour, as the system's variant conversions do.
            const double r = std::nearbyint(n.d);
            // `digits` leaves out the sign bit: for int8 the limit is 2^7 = 128 and the accepted
            // range -128 <= r < 128. The strict test against a power of two is exact even for 64
            // bits, where the largest integer itself has no double. Rounding comes first, so 127.5
            // becomes 128 and overflows.
            const double limit = std::ldexp(1.0, std::numeric_limits<T>::digits);
            const double lowest = std::numeric_limits<T>::is_signed ? -limit : 0.0;
            // Written as a negated range test so that NaN, for which every comparison is false, is
            // refused before the cast, which would be undefined for it.
            if (!(r >= lowest && r < limit)) {
                return DISP_E_OVERFLOW;
            }
            *out = static_cast<T>(r);
            return S_OK;
        }
    }
    return DISP_E_TYPEMISMATCH;
}

// Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
double AsDouble(const Number& n) {
    switch (n.kind) {
        case Number::Kind::Signed:
            return static_cast<double>(n.s);
        case Number::Kind::Unsigned:
            return static_cast<double>(n.u);
        case Number::Kind::Real:
            return n.d;
    }
    return 0.0;
}

// Without a precision argument, to_chars writes the shortest text that reads back as the same
// value, and it always uses a point whatever the locale.
template <typename T>
Bstr DecimalText(T value) {
    std::array<char, 64> buffer{};
    const auto [ptr, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    (void)ec;  // 64 characters hold every integer and the shortest form of every real
    return Bstr(buffer.data(), ptr);
}

Bstr NumberText(const Number& n) {
    switch (n.kind) {
        case Number::Kind::Signed:
            return DecimalText(n.s);
        case Number::Kind::Unsigned:
            return DecimalText(n.u);
        case Number::Kind::Real:
            // A float is written at its own precision: 0.1f held as a double would read
            // 0.10000000149011612, while the cast back, which loses nothing, gives "0.1".
            return n.single ? DecimalText(static_cast<float>(n.d)) : DecimalText(n.d);
    }
    return Bstr();
}

bool IsArrayType(VARTYPE type) {
    return (type & VT_ARRAY) != 0;
}

// The types ChangeType reaches through Number. VT_BOOL belongs here because it converts from and
// to numbers like the rest.
bool IsNumberType(VARTYPE type) {
    switch (type) {
        case VT_I1:
        case VT_UI1:
        case VT_I2:
        case VT_UI2:
        case VT_I4:
        case VT_UI4:
        case VT_I8:
        case VT_UI8:
        case VT_R4:
        case VT_R8:
        case VT_BOOL:
            return true;
        default:
            return false;
    }
}

// VT_EMPTY, VT_NULL and array types are no element types, though an element of a VT_VARIANT array
// may hold such a value.
bool IsElementType(VARTYPE type) {
    return IsNumberType(type) || type == VT_BSTR || type == VT_UNKNOWN || type == VT_DISPATCH ||
           type == VT_VARIANT;
}

}  // namespace

// Null differs from Empty in conversion: Empty turns into 0, false or empty text, whereas Null
// converts only to VT_NULL and VT_EMPTY.
Variant Variant::MakeNull() {
    Variant v;
    v.m_value = Null{};
    return v;
}

Variant Variant::FromVariantBool(VARIANT_BOOL b) {
    Variant v;
    v.m_value = Bool{b};
    return v;
}

Variant Variant::FromBytes(std::span<const std::uint8_t> bytes) {
    return Variant(SafeArray::OfBytes(bytes));
}

VARTYPE Variant::Type() const {
    // Indexed by the position of the held alternative, so the order must match that of Value.
    // SafeArray has no entry and must stay the last alternative. A new alternative needs its entry
    // at the same position; a list that is too short still compiles and leaves zeros at its end.
    static constexpr std::array<VARTYPE, std::variant_size_v<Value> - 1> kTypes = {VT_EMPTY,
                                                                                   VT_NULL,
                                                                                   VT_I1,
                                                                                   VT_UI1,
                                                                                   VT_I2,
                                                                                   VT_UI2,
                                                                                   VT_I4,
                                                                                   VT_UI4,
                                                                                   VT_I8,
                                                                                   VT_UI8,
                                                                                   VT_R4,
                                                                                   VT_R8,
                                                                                   VT_BOOL,
                                                                                   VT_BSTR,
                                                                                   VT_UNKNOWN,
                                                                                   VT_DISPATCH};
    if (const SafeArray* array = std::get_if<SafeArray>(&m_value)) {
        return static_cast<VARTYPE>(VT_ARRAY | array->ElementType());
    }
    return kTypes[m_value.index()];
}

// Writes `out` only on success; on a failure it keeps its former value. The order of the early
// checks decides which error a caller sees.
HRESULT Variant::ChangeType(VARTYPE type, Variant* out) const {
    if (!out) {
        return E_POINTER;
    }
    const VARTYPE from = Type();
    // Comes before the refusals below, so Null to VT_NULL and an array to its own array type are
    // plain copies.
    if (type == from) {
        *out = *this;
        return S_OK;
    }
    if (type == VT_EMPTY) {
        *out = Variant();
        return S_OK;
    }
    // Array targets pass this test on purpose: they are known types that merely cannot be
    // converted to, so they end as a type mismatch below.
    if (!IsNumberType(type) && type != VT_BSTR && type != VT_UNKNOWN && type != VT_DISPATCH &&
        type != VT_NULL && !IsArrayType(type)) {
        return DISP_E_BADVARTYPE;
    }
    if (from == VT_NULL || type == VT_NULL || IsArrayType(from) || IsArrayType(type)) {
        return DISP_E_TYPEMISMATCH;
    }

    if (type == VT_UNKNOWN || type == VT_DISPATCH) {
        const ComPtr<IUnknown>* unknown = std::get_if<ComPtr<IUnknown>>(&m_value);
        const ComPtr<IDispatch>* dispatch = std::get_if<ComPtr<IDispatch>>(&m_value);
        if (!unknown && !dispatch) {
            return DISP_E_TYPEMISMATCH;
        }
        // May be null: a variant can hold an interface type without an object.
        IUnknown* p = unknown ? unknown->Get() : static_cast<IUnknown*>(dispatch->Get());
        // Asks the object for IUnknown instead of using the base pointer, because only the queried
        // pointer is the object's identity.
        if (type == VT_UNKNOWN) {
            *out = Variant(QueryAs<IUnknown>(p));
            return S_OK;
        }
        // A null pointer stays null under the new type and is no mismatch; there is no object to
        // ask.
        if (!p) {
            *out = Variant(ComPtr<IDispatch>());
            return S_OK;
        }
        ComPtr<IDispatch> d = QueryAs<IDispatch>(p);
        if (!d) {
            return DISP_E_TYPEMISMATCH;
        }
        *out = Variant(d);
        return S_OK;
    }

    // Only the two words are handled here. Other text goes on to the number path, so "0" gives
    // false, "2.5" gives true and "yes" ends as a type mismatch.
    if (type == VT_BOOL) {
        if (const Bstr* text = std::get_if<Bstr>(&m_value)) {
            bool word = false;
            if (ParseBoolWord(*text, word)) {
                *out = Variant(word);
                return S_OK;
            }
        }
    }

    Number number;
    const HRESULT hr = std::visit(
        [&number](const auto& v) -> HRESULT {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Empty>) {
                number = Number::Signed(0);
            } else if constexpr (std::is_same_v<T, Bool>) {
                // The stored value is passed on as it is, so VARIANT_TRUE becomes -1 as a VT_I4,
                // not 1.
                number = Number::Signed(v.value);
            } else if constexpr (std::is_same_v<T, float>) {
                number = Number::Real(v, true);
            } else if constexpr (std::is_same_v<T, double>) {
                number = Number::Real(v, false);
            } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
                number = Number::Signed(v);
            } else if constexpr (std::is_integral_v<T>) {
                number = Number::Unsigned(v);
            } else if constexpr (std::is_same_v<T, Bstr>) {
                return ParseNumber(v, &number);
            } else {
                // Reached by interface pointers. Null and arrays have returned earlier, but the
                // visitor must still compile for every alternative.
                return DISP_E_TYPEMISMATCH;
            }
            return S_OK;
        },
        m_value);
    if (FAILED(hr)) {
        return hr;
    }
    // Empty has become the number 0 by now, so the source type is checked again to give empty text
    // instead of "0".
    if (type == VT_BSTR) {
        *out = Variant(from == VT_EMPTY ? Bstr() : NumberText(number));
        return S_OK;
    }
    return [&]() -> HRESULT {
        switch (type) {
            case VT_BOOL:
                *out = Variant(!number.IsZero());
                return S_OK;
            case VT_R8:
                *out = Variant(AsDouble(number));
                return S_OK;
            case VT_R4: {
                const double d = AsDouble(number);
                // Tested before the cast, since converting a finite double outside float's range
                // is undefined. Infinity is refused too; NaN compares false and passes through.
                if (std::fabs(d) > std::numeric_limits<float>::max()) {
                    return DISP_E_OVERFLOW;
                }
                *out = Variant(static_cast<float>(d));
                return S_OK;
            }
            default:
                break;
        }
        // The argument serves only to name the type. `v` must have exactly that type, because it
        // selects the constructor and with it the type tag of the result.
        const auto narrow = [&](auto zero) -> HRESULT {
            decltype(zero) v = zero;
            const HRESULT result = NarrowInteger(number, &v);
            if (SUCCEEDED(result)) {
                *out = Variant(v);
            }
            return result;
        };
        switch (type) {
            case VT_I1:
                return narrow(std::int8_t{});
            case VT_UI1:
                return narrow(std::uint8_t{});
            case VT_I2:
                return narrow(std::int16_t{});
            case VT_UI2:
                return narrow(std::uint16_t{});
            case VT_I4:
                return narrow(std::int32_t{});
            case VT_UI4:
                return narrow(std::uint32_t{});
            case VT_I8:
                return narrow(std::int64_t{});
            case VT_UI8:
                return narrow(std::uint64_t{});
            default:
                return DISP_E_BADVARTYPE;
        }
    }();
}

// Compares type and value without converting: 5 as VT_I4 and 5 as VT_I8 are unequal.
bool operator==(const Variant& a, const Variant& b) {
    return a.m_value == b.m_value;
}

SafeArray::SafeArray() : m_elementType(VT_VARIANT) {}

SafeArray::SafeArray(VARTYPE elementType) : m_elementType(elementType) {}

// Defaulted here, where both classes are complete: a Variant can hold a SafeArray, which in turn
// holds a vector of Variants.
SafeArray::~SafeArray() = default;
SafeArray::SafeArray(const SafeArray&) = default;
SafeArray::SafeArray(SafeArray&&) noexcept = default;
SafeArray& SafeArray::operator=(const SafeArray&) = default;
SafeArray& SafeArray::operator=(SafeArray&&) noexcept = default;

// Refuses a type that cannot be an element; otherwise all elements start with the default that
// Resize gives them.
std::optional<SafeArray> SafeArray::Create(VARTYPE elementType, std::size_t count) {
    if (!IsElementType(elementType)) {
        return std::nullopt;
    }
    SafeArray array(elementType);
    array.Resize(count);
    return array;
}

SafeArray SafeArray::OfBytes(std::span<const std::uint8_t> bytes) {
    SafeArray array(VT_UI1);
    array.m_bytes.assign(bytes.begin(), bytes.end());
    return array;
}

SafeArray SafeArray::OfStrings(std::span<const Bstr> strings) {
    SafeArray array(VT_BSTR);
    array.m_items.reserve(strings.size());
    for (const Bstr& s : strings) {
        array.m_items.emplace_back(s);
    }
    return array;
}

// The items keep their own types; nothing is converted.
SafeArray SafeArray::OfVariants(std::vector<Variant> items) {
    SafeArray array(VT_VARIANT);
    array.m_items = std::move(items);
    return array;
}

// The element type decides which vector is in use: m_bytes for VT_UI1, m_items for all others. The
// unused one stays empty, and every method has to make the same choice.
std::size_t SafeArray::Count() const {
    return m_elementType == VT_UI1 ? m_bytes.size() : m_items.size();
}

HRESULT SafeArray::GetElement(std::size_t index, Variant* value) const {
    if (!value) {
        return E_POINTER;
    }
    if (index >= Count()) {
        return DISP_E_BADINDEX;
    }
    *value = m_elementType == VT_UI1 ? Variant(m_bytes[index]) : m_items[index];
    return S_OK;
}

// Keeps typed arrays uniform by converting to the element type first. Putting the text "300" into
// a VT_UI1 array returns an overflow and leaves the old byte in place; "7" stores the byte 7.
HRESULT SafeArray::PutElement(std::size_t index, const Variant& value) {
    if (index >= Count()) {
        return DISP_E_BADINDEX;
    }
    if (m_elementType == VT_VARIANT) {
        m_items[index] = value;
        return S_OK;
    }
    Variant converted;
    const HRESULT hr = value.ChangeType(m_elementType, &converted);
    if (FAILED(hr)) {
        return hr;
    }
    if (m_elementType == VT_UI1) {
        // The pointer cannot be null: a successful ChangeType to VT_UI1 leaves a std::uint8_t in
        // `converted`.
        m_bytes[index] = *converted.Get<std::uint8_t>();
    } else {
        m_items[index] = std::move(converted);
    }
    return S_OK;
}

void SafeArray::Resize(std::size_t count) {
    if (m_elementType == VT_UI1) {
        m_bytes.resize(count);
        return;
    }
    // The value for added elements; shrinking just drops elements from the end. For a VT_VARIANT
    // array it stays Empty. Interface types need their own branches because ChangeType refuses to
    // turn Empty into an interface.
    Variant element;
    if (m_elementType != VT_VARIANT) {
        // Zero, false and empty text convert from an empty variant; interfaces start null.
        if (m_elementType == VT_UNKNOWN) {
            element = Variant(ComPtr<IUnknown>());
        } else if (m_elementType == VT_DISPATCH) {
            element = Variant(ComPtr<IDispatch>());
        } else {
            Variant().ChangeType(m_elementType, &element);
        }
    }
    m_items.resize(count, element);
}

// Empty for any element type but VT_UI1. The span points into the array, so a Resize or an
// assignment may leave it dangling.
std::span<const std::uint8_t> SafeArray::Bytes() const {
    return m_bytes;
}

std::span<std::uint8_t> SafeArray::MutableBytes() {
    return m_bytes;
}

bool operator==(const SafeArray& a, const SafeArray& b) {
    // The element type counts too, so two arrays without elements are unequal when their types
    // differ.
    return a.m_elementType == b.m_elementType && a.m_bytes == b.m_bytes && a.m_items == b.m_items;
}

}  // namespace com
