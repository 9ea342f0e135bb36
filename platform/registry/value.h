#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform::registry {

// The value types the suite stores: REG_SZ, REG_EXPAND_SZ, REG_DWORD and REG_BINARY.
enum class ValueType { String, ExpandString, Number, Binary };

// One typed registry value. Texts are UTF-8 (any bytes are kept as they are); an expandable
// string is stored and returned unexpanded.
class Value {
  public:
    static Value String(std::string text);
    static Value ExpandString(std::string text);
    static Value Number(std::uint32_t number);
    static Value Binary(std::vector<std::uint8_t> bytes);

    ValueType Type() const { return m_type; }

    // The text of a String or ExpandString value; nullptr for the other types.
    const std::string* AsText() const;

    std::optional<std::uint32_t> AsNumber() const;

    // The bytes of a Binary value; nullptr for the other types.
    const std::vector<std::uint8_t>* AsBytes() const;

    bool operator==(const Value&) const = default;

  private:
    using Data = std::variant<std::string, std::uint32_t, std::vector<std::uint8_t>>;

    Value(ValueType type, Data data) : m_type(type), m_data(std::move(data)) {}

    ValueType m_type;
    Data m_data;
};

}  // namespace platform::registry
