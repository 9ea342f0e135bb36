#pragma once

#include <cstdint>
#include <type_traits>

// The common base of every object of the settings tree, and the base of every object that
// wraps one packed device record. Settings objects are values: copying one copies its key, its
// record and every member. Each class written to the settings document declares
// serialize(CXmlArchive&, unsigned int), which names its elements in the document's order; they
// are defined in the *_elements.cpp files, the only ones that see the archive.
namespace Settings {

class CSerializeBase {
  public:
    CSerializeBase() = default;
    CSerializeBase(const CSerializeBase&) = default;
    CSerializeBase& operator=(const CSerializeBase&) = default;
    CSerializeBase(CSerializeBase&&) = default;
    CSerializeBase& operator=(CSerializeBase&&) = default;
    virtual ~CSerializeBase() = default;

    // The object key (object_key.h); 0 until the object is placed in the tree.
    std::uint64_t key = 0;
};

// An object over one packed device record R, held in host order. A class derived from it
// exposes the record's fields as members under their element names (views of Record), gives
// its default record in SetDefaults (from Index and UnitType where the model or the number
// matter) and its rule in IsValid. Its own constructor applies its defaults: a base constructor
// cannot reach the derived SetDefaults.
template <typename R>
class CSerialize : public CSerializeBase {
    static_assert(std::is_trivially_copyable_v<R>);

  public:
    R Record{};
    // The object's number within its unit (used in default names).
    std::uint8_t Index = 0;
    // The record unit type code of the unit that holds the object.
    std::int32_t UnitType = 0;

    virtual void SetDefaults() { Record = R{}; }

    virtual bool IsValid() const = 0;

    // The members are views of Record, so both directions are plain copies.
    void ToRecord(R& record) const { record = Record; }

    void FromRecord(const R& record) { Record = record; }
};

}  // namespace Settings
