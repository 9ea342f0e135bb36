/*
 * Pairs a type tag with the matching variant alternative in each factory, and reads a value back
 * by asking which alternative it holds.
 */
#include "platform/registry/value.h"

namespace platform::registry {

Value Value::String(std::string text) {
    return Value(ValueType::String, std::move(text));
}

Value Value::ExpandString(std::string text) {
    return Value(ValueType::ExpandString, std::move(text));
}

Value Value::Number(std::uint32_t number) {
    return Value(ValueType::Number, number);
}

Value Value::Binary(std::vector<std::uint8_t> bytes) {
    return Value(ValueType::Binary, std::move(bytes));
}

// Both text types share the std::string alternative, so this succeeds for either and only Type()
// tells them apart.
const std::string* Value::AsText() const {
    return std::get_if<std::string>(&m_data);
}

std::optional<std::uint32_t> Value::AsNumber() const {
    if (const auto* number = std::get_if<std::uint32_t>(&m_data)) {
        return *number;
    }
    return std::nullopt;
}

const std::vector<std::uint8_t>* Value::AsBytes() const {
    return std::get_if<std::vector<std::uint8_t>>(&m_data);
}

}  // namespace platform::registry
