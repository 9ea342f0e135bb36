/*
 * Checks the value types that COM calls pass around: what type a Variant takes from its
 * constructor, how ChangeType and To convert between types, and how interface references are
 * counted when values are copied. The SafeArray tests build on the same conversions, since
 * PutElement converts what it is given to the element type of the array. Cat and Goldfish are
 * minimal objects, one with IDispatch and one without, that make the interface cases differ.
 */
#include "platform/com/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/com/object.h"
#include "tests/platform/com/test_interfaces.h"

namespace {

using com::Bstr;
using com::ComPtr;
using com::SafeArray;
using com::Variant;

// Implements ICat, which derives from IDispatch, so a Variant made from it is VT_DISPATCH and its
// IUnknown can be converted back to IDispatch.
class Cat final : public com::Object<com::DispatchImpl<ICat>> {
  public:
    HRESULT Purr() override { return S_OK; }
};

// Implements only IFish over IUnknown, so a Variant made from it is VT_UNKNOWN and converting it
// to IDispatch must fail.
class Goldfish final : public com::Object<IFish> {
  public:
    HRESULT Swim() override { return S_OK; }
};

// The braced fixed-width types pick the constructor: a bare 1 is an int and gives VT_I4, while
// std::int16_t{1} gives VT_I2. Arrays combine VT_ARRAY with the type of their elements.
TEST(Variant_Type, EachConstructor_GivesItsVarType) {
    const std::pair<Variant, VARTYPE> cases[] = {
        {Variant(), VT_EMPTY},
        {Variant::MakeNull(), VT_NULL},
        {Variant(std::int8_t{1}), VT_I1},
        {Variant(std::uint8_t{1}), VT_UI1},
        {Variant(std::int16_t{1}), VT_I2},
        {Variant(std::uint16_t{1}), VT_UI2},
        {Variant(1), VT_I4},
        {Variant(1u), VT_UI4},
        {Variant(std::int64_t{1}), VT_I8},
        {Variant(std::uint64_t{1}), VT_UI8},
        {Variant(1.5f), VT_R4},
        {Variant(1.5), VT_R8},
        {Variant(true), VT_BOOL},
        {Variant(u"text"), VT_BSTR},
        {Variant(com::Make<Cat>()), VT_DISPATCH},
        {Variant(com::Make<Goldfish>()), VT_UNKNOWN},
        {Variant(SafeArray::OfStrings(std::vector<Bstr>{u"a"})), VT_ARRAY | VT_BSTR},
        {Variant::FromBytes(std::vector<std::uint8_t>{1, 2}), VT_ARRAY | VT_UI1},
    };
    for (const auto& [value, type] : cases) {
        EXPECT_EQ(value.Type(), type);
    }
}

TEST(Variant_Bool, TrueIsMinusOne) {
    const Variant t(true);
    ASSERT_TRUE(t.GetVariantBool());
    EXPECT_EQ(*t.GetVariantBool(), VARIANT_TRUE);
    EXPECT_EQ(VARIANT_TRUE, -1);
    EXPECT_EQ(t.Get<std::int16_t>(), nullptr);  // VT_BOOL is not VT_I2
    // The stored 16-bit -1 is widened with its sign, so true becomes -1 as a number, not 1.
    EXPECT_EQ(t.To<std::int32_t>(), -1);
    EXPECT_EQ(Variant(false).To<std::int32_t>(), 0);
    // The getter goes by the stored type, not the value: a VT_I2 holding -1 has the same bits as
    // VARIANT_TRUE and still gives null.
    EXPECT_EQ(Variant(std::int16_t{-1}).GetVariantBool(), nullptr);
    EXPECT_EQ(Variant::FromVariantBool(1).To<bool>(), true);  // any non-zero value converts
    EXPECT_EQ(Variant(2).To<bool>(), true);
    EXPECT_EQ(Variant(0.0).To<bool>(), false);
}

// One row of the conversion table. `expected` is compared only when `result` is a success, so
// failing rows carry an empty Variant there.
struct Conversion {
    const char* name;
    Variant from;
    VARTYPE to;
    HRESULT result;
    Variant expected;
};

TEST(Variant_ChangeType, Conversions_TheSystemReliesOn) {
    // Real numbers round to the nearest integer with ties going to the even one: 2.5 gives 2, 3.5
    // gives 4 and -2.6 gives -3. Text follows the same tie rule, so "12.5" gives 12. A value that
    // is a number but doesn't fit yields DISP_E_OVERFLOW, as "70000" does for VT_I2, whereas text
    // that is no number yields DISP_E_TYPEMISMATCH. Empty converts to zero or to empty text, but
    // null converts to neither number nor text.
    const Conversion cases[] = {
        {"I4 to I2", Variant(-300), VT_I2, S_OK, Variant(std::int16_t{-300})},
        {"I4 to I2 overflow", Variant(40000), VT_I2, DISP_E_OVERFLOW, Variant()},
        {"I4 to I2 lowest", Variant(-32768), VT_I2, S_OK, Variant(std::int16_t{-32768})},
        {"I4 to I2 underflow", Variant(-32769), VT_I2, DISP_E_OVERFLOW, Variant()},
        {"I2 to I4", Variant(std::int16_t{-5}), VT_I4, S_OK, Variant(-5)},
        {"I4 to UI1 negative", Variant(-1), VT_UI1, DISP_E_OVERFLOW, Variant()},
        {"UI4 to I4 too big", Variant(0x80000000u), VT_I4, DISP_E_OVERFLOW, Variant()},
        {"I8 max to UI8",
         Variant(std::numeric_limits<std::int64_t>::max()),
         VT_UI8,
         S_OK,
         Variant(std::uint64_t{0x7FFFFFFFFFFFFFFF})},
        {"R8 to I4 half even down", Variant(2.5), VT_I4, S_OK, Variant(2)},
        {"R8 to I4 half even up", Variant(3.5), VT_I4, S_OK, Variant(4)},
        {"R8 to I4 negative", Variant(-2.6), VT_I4, S_OK, Variant(-3)},
        {"R8 to I4 overflow", Variant(3e9), VT_I4, DISP_E_OVERFLOW, Variant()},
        {"R8 NaN to I4", Variant(std::nan("")), VT_I4, DISP_E_OVERFLOW, Variant()},
        {"R8 to R4 overflow", Variant(1e300), VT_R4, DISP_E_OVERFLOW, Variant()},
        {"I4 to R8", Variant(7), VT_R8, S_OK, Variant(7.0)},
        {"text to I4", Variant(u"  42 "), VT_I4, S_OK, Variant(42)},
        {"text negative to I2", Variant(u"-7"), VT_I2, S_OK, Variant(std::int16_t{-7})},
        {"text with plus", Variant(u"+12"), VT_I4, S_OK, Variant(12)},
        {"text fraction to I4", Variant(u"12.5"), VT_I4, S_OK, Variant(12)},
        {"text to R8", Variant(u"-65.25"), VT_R8, S_OK, Variant(-65.25)},
        {"text exponent to R8", Variant(u"1e3"), VT_R8, S_OK, Variant(1000.0)},
        {"text to I2 overflow", Variant(u"70000"), VT_I2, DISP_E_OVERFLOW, Variant()},
        {"text no number", Variant(u"abc"), VT_I4, DISP_E_TYPEMISMATCH, Variant()},
        {"text empty", Variant(u""), VT_I4, DISP_E_TYPEMISMATCH, Variant()},
        {"text blanks only", Variant(u"   "), VT_R8, DISP_E_TYPEMISMATCH, Variant()},
        {"text trailing junk", Variant(u"12x"), VT_I4, DISP_E_TYPEMISMATCH, Variant()},
        {"text infinity", Variant(u"inf"), VT_R8, DISP_E_TYPEMISMATCH, Variant()},
        {"text non-ascii digit", Variant(u"\u0661"), VT_I4, DISP_E_TYPEMISMATCH, Variant()},
        {"text true", Variant(u"True"), VT_BOOL, S_OK, Variant(true)},
        {"text FALSE", Variant(u"FALSE"), VT_BOOL, S_OK, Variant(false)},
        {"text number to bool", Variant(u"0"), VT_BOOL, S_OK, Variant(false)},
        {"I4 to text", Variant(-12), VT_BSTR, S_OK, Variant(u"-12")},
        {"UI8 to text",
         Variant(std::uint64_t{18446744073709551615u}),
         VT_BSTR,
         S_OK,
         Variant(u"18446744073709551615")},
        {"R8 to text", Variant(0.5), VT_BSTR, S_OK, Variant(u"0.5")},
        {"R4 to text", Variant(0.1f), VT_BSTR, S_OK, Variant(u"0.1")},
        {"bool to text", Variant(true), VT_BSTR, S_OK, Variant(u"-1")},
        {"empty to I4", Variant(), VT_I4, S_OK, Variant(0)},
        {"empty to text", Variant(), VT_BSTR, S_OK, Variant(u"")},
        {"null to I4", Variant::MakeNull(), VT_I4, DISP_E_TYPEMISMATCH, Variant()},
        {"I4 to null", Variant(1), VT_NULL, DISP_E_TYPEMISMATCH, Variant()},
        {"anything to empty", Variant(u"x"), VT_EMPTY, S_OK, Variant()},
        {"unknown target", Variant(1), 99, DISP_E_BADVARTYPE, Variant()},
        {"array to I4",
         Variant::FromBytes(std::vector<std::uint8_t>{1}),
         VT_I4,
         DISP_E_TYPEMISMATCH,
         Variant()},
    };
    for (const Conversion& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh result for each row, so that no value from an earlier conversion can pass for
        // this one's.
        Variant out;
        EXPECT_EQ(c.from.ChangeType(c.to, &out), c.result);
        if (SUCCEEDED(c.result)) {
            // Checked apart from equality, so a result of the wrong type is reported by its type.
            EXPECT_EQ(out.Type(), c.expected.Type());
            EXPECT_EQ(out, c.expected);
        }
    }
}

TEST(Variant_ChangeType, Interfaces_ConvertThroughQueryInterface) {
    ComPtr<Cat> cat = com::Make<Cat>();
    const Variant dispatch(cat.As<ICat>());
    ASSERT_EQ(dispatch.Type(), VT_DISPATCH);
    const std::optional<ComPtr<IUnknown>> unknown = dispatch.To<ComPtr<IUnknown>>();
    ASSERT_TRUE(unknown);
    // COM identity is settled by asking both pointers for IUnknown; pointers to different
    // interfaces of one object need not be equal as addresses.
    EXPECT_TRUE(com::IsSameObject(unknown->Get(), cat.As<ICat>().Get()));
    EXPECT_TRUE(Variant(*unknown).To<ComPtr<IDispatch>>());
    // An object without IDispatch cannot become VT_DISPATCH.
    EXPECT_FALSE(Variant(com::Make<Goldfish>()).To<ComPtr<IDispatch>>());
    EXPECT_FALSE(Variant(1).To<ComPtr<IUnknown>>());
}

TEST(Variant_Copy, InterfaceValues_HoldTheirOwnReference) {
    ComPtr<Cat> cat = com::Make<Cat>();
    // AddRef returns the new count, which makes it a probe: 1 held by `cat` plus 1 for this call.
    // The Release after it must follow, or the later counts would be off by one.
    EXPECT_EQ(cat->AddRef(), 2u);
    cat->Release();
    {
        // The temporary pointer from As releases its reference at the end of this statement, so
        // only the one held by `a` remains.
        Variant a(cat.As<ICat>());
        Variant b = a;
        EXPECT_EQ(cat->AddRef(), 4u);  // cat, a, b and this call
        cat->Release();
        EXPECT_EQ(a, b);
    }
    // Both variants have left their scope and given back their references, so the count is that of
    // the start again.
    EXPECT_EQ(cat->AddRef(), 2u);
    cat->Release();
}

TEST(SafeArray, Bytes_KeepTheirValuesAndBounds) {
    const std::vector<std::uint8_t> image = {0x40, 0x00, 0xFF, 0x7F};
    SafeArray array = SafeArray::OfBytes(image);
    EXPECT_EQ(array.ElementType(), VT_UI1);
    EXPECT_EQ(array.Count(), 4u);
    EXPECT_TRUE(std::equal(array.Bytes().begin(), array.Bytes().end(), image.begin()));
    Variant element;
    // Indexes start at zero: index 2 is the third byte, 0xFF, and index 4, equal to the count, is
    // the first one refused.
    EXPECT_EQ(array.GetElement(2, &element), S_OK);
    EXPECT_EQ(element, Variant(std::uint8_t{0xFF}));
    EXPECT_EQ(array.GetElement(4, &element), DISP_E_BADINDEX);
    // The int 200 is converted to the array's VT_UI1 and fits. The 300 below exceeds 255, so that
    // put fails and the byte keeps its 200.
    EXPECT_EQ(array.PutElement(1, Variant(200)), S_OK);
    EXPECT_EQ(array.Bytes()[1], 200);
    EXPECT_EQ(array.PutElement(1, Variant(300)), DISP_E_OVERFLOW);
    EXPECT_EQ(array.Bytes()[1], 200);
    array.MutableBytes()[0] = 1;
    EXPECT_EQ(array.Bytes()[0], 1);
}

TEST(SafeArray, Strings_ConvertWhatIsPut) {
    std::optional<SafeArray> array = SafeArray::Create(VT_BSTR, 2);
    ASSERT_TRUE(array);
    Variant element;
    // Elements of a new string array read as empty text, not as VT_EMPTY.
    EXPECT_EQ(array->GetElement(0, &element), S_OK);
    EXPECT_EQ(element, Variant(u""));
    EXPECT_EQ(array->PutElement(1, Variant(17)), S_OK);
    EXPECT_EQ(array->GetElement(1, &element), S_OK);
    EXPECT_EQ(element, Variant(u"17"));
    // Null has no text form, so the conversion inside the put fails.
    EXPECT_EQ(array->PutElement(0, Variant::MakeNull()), DISP_E_TYPEMISMATCH);
    // With three elements the valid indexes are 0 to 2, so a put at 3 is still out of bounds.
    array->Resize(3);
    EXPECT_EQ(array->Count(), 3u);
    EXPECT_EQ(array->PutElement(3, Variant(u"x")), DISP_E_BADINDEX);
}

TEST(SafeArray, Variants_HoldMixedValuesAndNest) {
    SafeArray inner = SafeArray::OfStrings(std::vector<Bstr>{u"-65.0", u"20.0"});
    // Each element keeps its own type in a VT_VARIANT array, including one that is itself an
    // array.
    SafeArray outer = SafeArray::OfVariants({Variant(1), Variant(u"two"), Variant(inner)});
    EXPECT_EQ(outer.ElementType(), VT_VARIANT);
    Variant element;
    EXPECT_EQ(outer.GetElement(2, &element), S_OK);
    ASSERT_TRUE(element.Get<SafeArray>());
    EXPECT_EQ(*element.Get<SafeArray>(), inner);
    // No conversion takes place here: the element was VT_I4 and becomes VT_R8, the type of the new
    // value.
    EXPECT_EQ(outer.PutElement(0, Variant(2.5)), S_OK);
    EXPECT_EQ(outer.GetElement(0, &element), S_OK);
    EXPECT_EQ(element.Type(), VT_R8);
    Variant copy(outer);
    EXPECT_EQ(copy, Variant(outer));
}

// A refused type gives an empty optional. Empty, null and an array type cannot be element types;
// nesting goes through VT_VARIANT elements instead.
TEST(SafeArray, Create_RefusesUnknownElementTypes) {
    EXPECT_FALSE(SafeArray::Create(VT_EMPTY, 1));
    EXPECT_FALSE(SafeArray::Create(VT_NULL, 1));
    EXPECT_FALSE(SafeArray::Create(VT_ARRAY | VT_I4, 1));
    std::optional<SafeArray> interfaces = SafeArray::Create(VT_DISPATCH, 1);
    ASSERT_TRUE(interfaces);
    Variant element;
    EXPECT_EQ(interfaces->GetElement(0, &element), S_OK);
    // The element reports the array's type even though no object was ever put there.
    EXPECT_EQ(element.Type(), VT_DISPATCH);
}

}  // namespace
