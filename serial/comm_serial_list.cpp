/*
 * Keeps an ordered list of texts that is walked with one shared cursor, filled from a cut text and
 * put together again with a separator. The cursor runs from 0 to the item count, and the count
 * itself means the end. Remove and Join first move that cursor to the front, so calling either in
 * the middle of a walk loses the caller's place.
 */
#include "serial/comm_serial_list.h"

namespace serial {

CQVXCommSerialList::CQVXCommSerialList(std::string separator) : m_separator(std::move(separator)) {}

void CQVXCommSerialList::Add(std::string_view text) {
    m_items.emplace_back(text);
}

bool CQVXCommSerialList::RemoveCurrent() {
    if (m_cursor >= m_items.size()) {
        return false;
    }
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(m_cursor));
    return true;
}

bool CQVXCommSerialList::Remove(std::string_view text) {
    for (Reset(); m_cursor < m_items.size(); ++m_cursor) {
        if (m_items[m_cursor] == text) {
            return RemoveCurrent();
        }
    }
    return false;
}

void CQVXCommSerialList::RemoveAll() {
    m_items.clear();
    m_cursor = 0;
}

std::string CQVXCommSerialList::Current() const {
    return m_cursor < m_items.size() ? m_items[m_cursor] : std::string();
}

bool CQVXCommSerialList::Next() {
    if (m_cursor < m_items.size()) {
        ++m_cursor;
    }
    return m_cursor < m_items.size();
}

std::string CQVXCommSerialList::GetNext() {
    std::string item = Current();
    Next();
    return item;
}

std::size_t CQVXCommSerialList::Parse(std::string_view text, std::string_view separators) {
    std::size_t pieces = 0;
    std::size_t start = text.find_first_not_of(separators);
    while (start != std::string_view::npos) {
        const std::size_t end = text.find_first_of(separators, start);
        Add(text.substr(start, end == std::string_view::npos ? end : end - start));
        ++pieces;
        // With "a  b" cut at blanks the pieces are "a" and "b". After the last piece `end` is
        // npos, and a search from npos finds nothing, which ends the loop.
        start = text.find_first_not_of(separators, end);
    }
    return pieces;
}

std::string CQVXCommSerialList::Join(std::string_view separator) {
    std::string joined;
    Reset();
    for (std::string item = GetNext(); !item.empty(); item = GetNext()) {
        if (!joined.empty()) {
            joined += separator;
        }
        joined += item;
    }
    return joined;
}

}  // namespace serial
