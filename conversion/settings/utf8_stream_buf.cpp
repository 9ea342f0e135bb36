/*
 * Encodes wide characters as UTF-8 and passes them on in blocks. Characters gather in m_chars
 * until overflow, sync or Finish calls Drain, which encodes them into m_bytes, calls the sink and
 * empties both. Once the sink has refused a block, m_failed stays set and every later overflow,
 * sync or Finish fails. Finish ends the output and must come last.
 */
#include "conversion/settings/utf8_stream_buf.h"

#include <utility>

namespace Settings {

namespace {

void AppendUtf8(std::string& out, char32_t c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        c = 0xFFFD;
    }
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC, for example, becomes E2 82 AC: 4, 6 and 6 bits, taken from the top.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

CUtf8StreamBuf::CUtf8StreamBuf(Sink sink) : m_sink(std::move(sink)) {
    setp(m_chars.data(), m_chars.data() + m_chars.size());
}

CUtf8StreamBuf::int_type CUtf8StreamBuf::overflow(int_type c) {
    if (!Drain()) {
        return traits_type::eof();
    }
    // Drain has just emptied the put area, so there is room for c; with eof there is no character
    // to store.
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int CUtf8StreamBuf::sync() {
    return Drain() ? 0 : -1;
}

bool CUtf8StreamBuf::Finish(std::string_view tail) {
    if (!Drain()) {
        return false;
    }
    m_heldLineFeed = false;
    m_bytes += tail;
    m_failed = !m_sink(m_bytes);
    m_bytes.clear();
    return !m_failed;
}

// Encodes the put area and hands it to the sink, all but a final LF.
bool CUtf8StreamBuf::Drain() {
    if (m_failed) {
        return false;
    }
    const wchar_t* end = pptr();
    if (end == pbase()) {
        return true;
    }
    // More text has arrived, so the LF held from the last block was not the final one and goes out
    // first.
    if (m_heldLineFeed) {
        m_bytes += '\n';
        m_heldLineFeed = false;
    }
    if (end[-1] == L'\n') {
        m_heldLineFeed = true;
        --end;
    }
    for (const wchar_t* p = pbase(); p != end; ++p) {
        AppendUtf8(m_bytes, static_cast<char32_t>(*p));
    }
    setp(m_chars.data(), m_chars.data() + m_chars.size());
    // A block of a single LF with none held before it leaves no bytes, and the sink is not called.
    m_failed = !m_bytes.empty() && !m_sink(m_bytes);
    m_bytes.clear();
    return !m_failed;
}

}  // namespace Settings
