#pragma once

#include <string>
#include <string_view>

#include "platform/registry/key_node.h"
#include "platform/registry/result.h"

namespace platform::registry {

// The text form of one hive: a readable file that any key and value survive unchanged.
//
//   # comment
//   tessaryn-registry 1
//
//   [Software\Tessaryn\Pannora]
//   @ = string "default value"
//   "ComPort" = string "COM1"
//   "Path" = expand "%HOME%\\bin"
//   "FlowControl" = number 0
//   "Blob" = binary 0a ff
//
// A key line holds the key's path from the hive root ("[]" is the root itself), its names
// separated by '\'; inside a name '%', '\', '[', ']', control bytes and bytes that are not UTF-8
// are written %XX, so that every name reads back as it was. Names and texts are
// quoted with \\, \", \n, \r, \t and \xXX escapes for the same bytes. UTF-8 text stays as it is.
// Keys without values are written only when they have no subkeys (a subkey implies its parents).
std::string FormatHive(const KeyNode& root, std::string_view title);

// Reads the text form back; an empty text is an empty hive. On failure the error is Damaged and
// its message says which line is wrong and how.
Result<KeyNode> ParseHive(std::string_view text);

}  // namespace platform::registry
