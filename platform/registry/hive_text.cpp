/*
 * Turns a tree of KeyNode objects into line-based text and back. FormatHive writes a comment and
 * the magic line, then walks the tree depth first with one path string shared by the whole
 * recursion. ParseHive cuts the text into lines, reads them through LineReader, and remembers the
 * key of the latest key line as the place for the value lines after it. Both directions rely on
 * the same escapes and type names, so a change to what the Append functions write needs its match
 * in Quoted, DecodeKeyPart or ReadValueLine. The first error ends the parse and drops the tree
 * built so far.
 */
#include "platform/registry/hive_text.h"

#include <charconv>
#include <cstdint>
#include <optional>

#include "platform/text/ascii.h"
#include "platform/text/hex.h"

namespace platform::registry {

namespace {

// ParseHive spells out this word and the version again in its error message, which has to change
// with them.
constexpr std::string_view kMagic = "tessaryn-registry";
constexpr std::string_view kVersion = "1";
constexpr char kHex[] = "0123456789abcdef";

struct TypeName {
    ValueType type;
    std::string_view name;
};

// Serves writing only: ReadValueLine compares with the same words as literals, so a new type has
// to be added in both places.
constexpr TypeName kTypeNames[] = {
    {ValueType::String, "string"},
    {ValueType::ExpandString, "expand"},
    {ValueType::Number, "number"},
    {ValueType::Binary, "binary"},
};

// The length of the well-formed UTF-8 sequence at text[i] (overlong forms, surrogates and
// code points above U+10FFFF are not well-formed), or 0.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
    // The cast matters where char is signed: a lead byte such as 0xC3 would otherwise be negative
    // and fail the range tests.
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = at(i);
    std::size_t length = 0;
    // These bounds apply to the second byte alone, the one place where overlong forms, surrogates
    // and too large code points show. Later bytes may be anything from 0x80 to 0xBF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 could only begin overlong forms, and 0x80 to 0xBF are continuation bytes, so
    // none of them may lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        // ED A0 80 would encode the surrogate U+D800; its second byte A0 is above 9F, so the
        // result is 0.
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length is tested first, so that a sequence cut off by the end of the text is refused
    // before at(i + 1) reads past it.
    if (i + length > text.size() || at(i + 1) < low || at(i + 1) > high) {
        return 0;
    }
    for (std::size_t k = 2; k < length; ++k) {
        if (at(i + k) < 0x80 || at(i + k) > 0xBF) {
            return 0;
        }
    }
    return length;
}

void AppendHexByte(std::string& out, unsigned char byte) {
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

// Copies `text` to `out`, passing printable ASCII and well-formed UTF-8 through and writing
// every other byte, and every byte that `special` names, with `escapeByte`.
template <typename Escape>
void AppendEscaped(std::string& out,
                   std::string_view text,
                   std::string_view special,
                   Escape escapeByte) {
    // The loop has no step of its own, because a pass consumes either one byte or a whole UTF-8
    // sequence.
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80) {
            // A malformed sequence costs only its first byte, and the next one is judged afresh:
            // in C3 28, C3 is escaped and 28 is copied as '('.
            if (const std::size_t length = Utf8Length(text, i); length > 0) {
                out.append(text.substr(i, length));
                i += length;
                continue;
            }
        } else if (byte >= 0x20 && byte != 0x7F &&
                   special.find(text[i]) == std::string_view::npos) {
            out += text[i];
            ++i;
            continue;
        }
        escapeByte(out, byte);
        ++i;
    }
}

// Escaping line breaks keeps a value on one line; ParseHive cuts at every '\n' before it looks at
// quotes. A text of a, quote, b, newline is written as "a\"b\n".
void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    AppendEscaped(out, text, "\\\"", [](std::string& o, unsigned char byte) {
        switch (byte) {
            case '\\':
            case '"':
                o += '\\';
                o += static_cast<char>(byte);
                break;
            case '\n':
                o += "\\n";
                break;
            case '\r':
                o += "\\r";
                break;
            case '\t':
                o += "\\t";
                break;
            default:
                // Reached by the other control bytes, 0x7F and bytes that are not UTF-8. Two
                // digits are always written because Quoted takes exactly two: byte 0x01 becomes
                // \x01.
                o += "\\x";
                AppendHexByte(o, byte);
        }
    });
    out += '"';
}

// A '\' in a name is escaped as well: the reader splits a key path at every one it sees.
void AppendKeyPart(std::string& out, std::string_view part) {
    // '%' has to be escaped because DecodeKeyPart takes every one as the start of an escape: the
    // name 50% is written as 50%25.
    AppendEscaped(out, part, "%[]\\", [](std::string& o, unsigned char byte) {
        o += '%';
        AppendHexByte(o, byte);
    });
}

void AppendValue(std::string& out, const std::string& name, const Value& value) {
    // The default value has the empty name. The reader also accepts "" for it, so '@' is only the
    // written form.
    if (name.empty()) {
        out += '@';
    } else {
        AppendQuoted(out, name);
    }
    out += " = ";
    for (const TypeName& entry : kTypeNames) {
        if (entry.type == value.Type()) {
            out += entry.name;
        }
    }
    if (const std::string* text = value.AsText()) {
        out += ' ';
        AppendQuoted(out, *text);
    } else if (const auto number = value.AsNumber()) {
        out += ' ';
        out += std::to_string(*number);
    } else if (const auto* bytes = value.AsBytes()) {
        // Without bytes nothing follows the type name, and LineReader::Bytes reads that back as an
        // empty vector.
        for (const std::uint8_t byte : *bytes) {
            out += ' ';
            AppendHexByte(out, byte);
        }
    }
    out += '\n';
}

void AppendKey(std::string& out, const KeyNode& node, std::string& path, bool isRoot) {
    // A key without values is implied by its subkeys' paths, but an empty leaf would vanish
    // without a line of its own. With A holding only an empty B, the single line [A\B] is enough.
    if (!node.values.empty() || (node.subkeys.empty() && !isRoot)) {
        out += "\n[";
        out += path;
        out += "]\n";
        // Values come before subkeys because a value line belongs to the latest key line; written
        // after the recursion they would land in the last subkey.
        for (const auto& [name, value] : node.values) {
            AppendValue(out, name, value);
        }
    }
    for (const auto& [name, child] : node.subkeys) {
        const std::size_t length = path.size();
        // Names directly below the root get no separator, so paths start with "A" and not "\A".
        if (!isRoot) {
            path += '\\';
        }
        AppendKeyPart(path, name);
        AppendKey(out, *child, path, false);
        // Restores the shared buffer for the next sibling: "A" grows to "A\B" for the child and is
        // cut back to length 1.
        path.resize(length);
    }
}

// ---- reading ----

std::optional<unsigned char> HexByte(std::string_view two) {
    // Looks at the first two characters and ignores the rest, so callers may pass the whole
    // remaining line; they must skip the two digits themselves.
    if (two.size() < 2) {
        return std::nullopt;
    }
    const std::optional<std::uint32_t> byte = text::ParseHexDigits(two.substr(0, 2));
    if (!byte) {
        return std::nullopt;
    }
    return static_cast<unsigned char>(*byte);
}

// Reads one line of the file from left to right; every Read... takes what it reads off the
// front of `rest` and sets `error` when the line is not as expected.
class LineReader {
  public:
    explicit LineReader(std::string_view line) : m_rest(line) {}

    const std::string& Error() const { return m_error; }

    // Also strips the blanks before the next item, which Bytes relies on to step from one pair to
    // the next.
    bool AtEnd() {
        m_rest = text::TrimBlanks(m_rest);
        return m_rest.empty();
    }

    bool Fail(std::string message) {
        // The first message wins, since a later one may only be a consequence of it. Returning
        // false lets callers write `return Fail(...)`.
        if (m_error.empty()) {
            m_error = std::move(message);
        }
        return false;
    }

    bool Expect(char c, std::string_view what) {
        m_rest = text::TrimBlanks(m_rest);
        if (m_rest.empty() || m_rest.front() != c) {
            return Fail("expected " + std::string(what));
        }
        m_rest.remove_prefix(1);
        return true;
    }

    // Ends only at a blank, so string"COM1" is one word and an unknown type. At the end of the
    // line the word is empty, which the callers reject.
    std::string_view Word() {
        m_rest = text::TrimBlanks(m_rest);
        std::size_t end = 0;
        while (end < m_rest.size() && !text::IsBlank(m_rest[end])) {
            ++end;
        }
        const std::string_view word = m_rest.substr(0, end);
        m_rest.remove_prefix(end);
        return word;
    }

    std::optional<std::string> Quoted() {
        if (!Expect('"', "a quoted text")) {
            return std::nullopt;
        }
        std::string text;
        while (!m_rest.empty()) {
            const char c = m_rest.front();
            m_rest.remove_prefix(1);
            if (c == '"') {
                return text;
            }
            // Reading is more lenient than writing: a raw tab or a byte that is not UTF-8 is taken
            // as it stands.
            if (c != '\\') {
                text += c;
                continue;
            }
            // A '\' as the last character leaves the loop and is reported as unterminated text.
            if (m_rest.empty()) {
                break;
            }
            const char escape = m_rest.front();
            m_rest.remove_prefix(1);
            switch (escape) {
                case '\\':
                case '"':
                    text += escape;
                    break;
                case 'n':
                    text += '\n';
                    break;
                case 'r':
                    text += '\r';
                    break;
                case 't':
                    text += '\t';
                    break;
                case 'x':
                    // The digits are removed only once they have proved valid. Exactly two are
                    // taken, so \x414 gives 'A' followed by '4'.
                    if (const auto byte = HexByte(m_rest)) {
                        text += static_cast<char>(*byte);
                        m_rest.remove_prefix(2);
                        break;
                    }
                    Fail("\\x needs two hexadecimal digits");
                    return std::nullopt;
                default:
                    Fail(std::string("unknown escape \\") + escape);
                    return std::nullopt;
            }
        }
        Fail("unterminated quoted text");
        return std::nullopt;
    }

    std::optional<std::uint32_t> Number() {
        std::string_view word = Word();
        int base = 10;
        // std::from_chars does not accept a 0x prefix, so it is cut off here. A bare "0x" stays
        // decimal and fails below, where parsing stops at the 'x'.
        if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
            word.remove_prefix(2);
            base = 16;
        }
        std::uint32_t number = 0;
        const auto [end, ec] =
            std::from_chars(word.data(), word.data() + word.size(), number, base);
        // from_chars stops quietly at the first character that does not fit, so the end is
        // compared to refuse "12ab". 4294967296 sets ec for being out of range, and "-1" fails
        // because the type is unsigned.
        if (word.empty() || ec != std::errc() || end != word.data() + word.size()) {
            Fail("expected a number from 0 to 4294967295");
            return std::nullopt;
        }
        return number;
    }

    std::optional<std::vector<std::uint8_t>> Bytes() {
        std::vector<std::uint8_t> bytes;
        while (!AtEnd()) {
            const auto byte = HexByte(m_rest);
            // The third character must be a blank, so "0a ff" gives two bytes while "0aff" is an
            // error.
            if (!byte || (m_rest.size() > 2 && !text::IsBlank(m_rest[2]))) {
                Fail("expected bytes as pairs of hexadecimal digits separated by blanks");
                return std::nullopt;
            }
            bytes.push_back(*byte);
            m_rest.remove_prefix(2);
        }
        return bytes;
    }

  private:
    // A view of the caller's line, shortened from the front as items are read; the line must
    // outlive the reader.
    std::string_view m_rest;
    std::string m_error;
};

// Must run on parts that are already split: %5c then becomes a '\' inside the name and not a
// separator.
std::optional<std::string> DecodeKeyPart(std::string_view part) {
    std::string name;
    for (std::size_t i = 0; i < part.size(); ++i) {
        if (part[i] != '%') {
            name += part[i];
            continue;
        }
        // When '%' is the last character, i + 1 equals the size; substr then gives an empty view
        // and HexByte refuses it.
        const auto byte = HexByte(part.substr(i + 1));
        if (!byte) {
            return std::nullopt;
        }
        name += static_cast<char>(*byte);
        i += 2;
    }
    return name;
}

// The key named by the text between the brackets of a key line, created when missing.
KeyNode* KeyFromLine(KeyNode& root, std::string_view path, std::string& error) {
    // As in the programs' own calls, one leading and one trailing '\' say nothing.
    if (!path.empty() && path.front() == '\\') {
        path.remove_prefix(1);
    }
    if (!path.empty() && path.back() == '\\') {
        path.remove_suffix(1);
    }
    std::vector<std::string> parts;
    if (!path.empty()) {
        std::size_t start = 0;
        while (true) {
            const std::size_t end = path.find('\\', start);
            // At the last part `end` is npos, and substr cuts the oversized count to what is left.
            const std::string_view part = path.substr(start, end - start);
            auto name = DecodeKeyPart(part);
            if (part.empty() || !name) {
                error = part.empty() ? "empty key name in the key path"
                                     : "% must be followed by two hexadecimal digits";
                return nullptr;
            }
            parts.push_back(std::move(*name));
            if (end == std::string_view::npos) {
                break;
            }
            start = end + 1;
        }
    }
    // Create returns an existing key, so a repeated key line continues that key, and a parent may
    // follow its child. No parts at all means the root.
    return &root.Create(parts);
}

// On every false return the reader already holds the message, which ParseHive then picks up.
bool ReadValueLine(LineReader& reader, std::string_view line, KeyNode& key) {
    std::string name;
    // front() needs a line that is not blank; ParseHive skips blank lines before calling.
    if (text::TrimBlanks(line).front() == '@') {
        reader.Expect('@', "@");
    } else if (auto quoted = reader.Quoted()) {
        name = std::move(*quoted);
    } else {
        return false;
    }
    if (!reader.Expect('=', "'=' after the value name")) {
        return false;
    }
    const std::string_view typeName = reader.Word();
    std::optional<Value> value;
    if (typeName == "string" || typeName == "expand") {
        if (auto text = reader.Quoted()) {
            value = typeName == "string" ? Value::String(std::move(*text))
                                         : Value::ExpandString(std::move(*text));
        }
    } else if (typeName == "number") {
        if (const auto number = reader.Number()) {
            value = Value::Number(*number);
        }
    } else if (typeName == "binary") {
        if (auto bytes = reader.Bytes()) {
            value = Value::Binary(std::move(*bytes));
        }
    } else {
        return reader.Fail("unknown value type '" + std::string(typeName) + "'");
    }
    if (!value) {
        return false;
    }
    if (!reader.AtEnd()) {
        return reader.Fail("unexpected text after the value");
    }
    // FindValue ignores ASCII case, so "Path" and "PATH" in one key count as the same name.
    if (key.FindValue(name)) {
        return reader.Fail("value \"" + name + "\" appears twice in its key");
    }
    // Appending keeps the order of the file, so values are written back in the order they were
    // read.
    key.values.emplace_back(std::move(name), std::move(*value));
    return true;
}

}  // namespace

std::string FormatHive(const KeyNode& root, std::string_view title) {
    std::string out = "# ";
    out += title;
    out += '\n';
    out += kMagic;
    out += ' ';
    out += kVersion;
    out += '\n';
    std::string path;
    AppendKey(out, root, path, true);
    return out;
}

Result<KeyNode> ParseHive(std::string_view text) {
    KeyNode root;
    // Stays valid while other keys are added, because subkeys are held through unique_ptr and do
    // not move when the map grows.
    KeyNode* key = nullptr;
    bool sawMagic = false;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Lines ending in CR LF are accepted; only one '\r' is dropped.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const std::string_view trimmed = text::TrimBlanks(line);
        if (trimmed.empty() || trimmed.front() == '#') {
            continue;
        }
        LineReader reader(line);
        std::string error;
        if (!sawMagic) {
            const std::string_view magic = reader.Word();
            const std::string_view version = reader.Word();
            if (magic != kMagic) {
                error =
                    "not a registry hive (the first line that is neither blank nor a comment "
                    "must be \"tessaryn-registry 1\")";
            } else if (version != kVersion || !reader.AtEnd()) {
                error = "unsupported hive format \"" + std::string(trimmed) + "\"";
            }
            sawMagic = true;
        } else if (trimmed.front() == '[') {
            // Also refuses a lone "[", so at least two characters are left and the size minus 2
            // below cannot wrap around.
            if (trimmed.back() != ']') {
                error = "a key line must end with ']'";
            } else {
                // Blanks inside the brackets are kept, as they may be part of a key name.
                key = KeyFromLine(root, trimmed.substr(1, trimmed.size() - 2), error);
            }
        } else if (!key) {
            error = "value before the first key line";
        } else if (!ReadValueLine(reader, line, *key)) {
            error = reader.Error();
        }
        if (!error.empty()) {
            // Skipped blank and comment lines were counted too, so the number matches the line in
            // a text editor.
            return Status(Error::Damaged, "line " + std::to_string(lineNumber) + ": " + error);
        }
    }
    // A text of nothing but blank lines and comments gets here without a magic line and gives an
    // empty hive.
    return root;
}

}  // namespace platform::registry
