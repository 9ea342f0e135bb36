/*
 * Compares names without regard to ASCII case and builds the lookup and editing of a key tree on
 * that rule. The order of the subkey map and the linear search through the values both use Fold,
 * so they agree on which names are equal. Find and Create go down one map level for each path
 * part, starting at the node they are called on.
 */
#include "platform/registry/key_node.h"

#include <algorithm>

namespace platform::registry {

namespace {

unsigned char Fold(char c) {
    // Makes bytes from 0x80 up sort after ASCII whether or not char is signed.
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

}  // namespace

bool NameLess::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return Fold(x) < Fold(y); });
}

bool NamesEqual(std::string_view a, std::string_view b) {
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return Fold(x) == Fold(y); });
}

KeyNode* KeyNode::Find(const std::vector<std::string>& path, std::vector<std::string>* spelling) {
    KeyNode* node = this;
    for (const std::string& part : path) {
        const auto it = node->subkeys.find(part);
        if (it == node->subkeys.end()) {
            return nullptr;
        }
        if (spelling) {
            spelling->push_back(it->first);
        }
        node = it->second.get();
    }
    return node;
}

KeyNode& KeyNode::Create(const std::vector<std::string>& path, std::vector<std::string>* spelling) {
    KeyNode* node = this;
    for (const std::string& part : path) {
        auto it = node->subkeys.find(part);
        if (it == node->subkeys.end()) {
            it = node->subkeys.emplace(part, std::make_unique<KeyNode>()).first;
        }
        if (spelling) {
            // Reports the stored name: creating "SOFTWARE" where "Software" exists gives
            // "Software".
            spelling->push_back(it->first);
        }
        node = it->second.get();
    }
    return *node;
}

Value* KeyNode::FindValue(std::string_view name) {
    const auto it = std::find_if(values.begin(), values.end(), [&](const auto& entry) {
        return NamesEqual(entry.first, name);
    });
    return it == values.end() ? nullptr : &it->second;
}

void KeyNode::SetValue(std::string_view name, Value value) {
    if (Value* existing = FindValue(name)) {
        *existing = std::move(value);
    } else {
        // May move the other values, so pointers from an earlier FindValue must not be used
        // afterwards.
        values.emplace_back(std::string(name), std::move(value));
    }
}

bool KeyNode::DeleteValue(std::string_view name) {
    const auto it = std::find_if(values.begin(), values.end(), [&](const auto& entry) {
        return NamesEqual(entry.first, name);
    });
    if (it == values.end()) {
        return false;
    }
    // Later values move up one place and keep their order.
    values.erase(it);
    return true;
}

}  // namespace platform::registry
