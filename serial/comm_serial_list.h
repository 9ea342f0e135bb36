#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace serial {

// A list of texts with a cursor and a separator: open texts, port and baud-rate lists, received
// lines. Not thread-safe: one thread at a time.
class CQVXCommSerialList {
  public:
    explicit CQVXCommSerialList(std::string separator = " ");

    const std::string& GetSeparator() const { return m_separator; }

    void SetSeparator(std::string separator) { m_separator = std::move(separator); }

    std::size_t Count() const { return m_items.size(); }

    // Puts the cursor on the first item (the end when the list is empty).
    void Reset() { m_cursor = 0; }

    // Appends a copy; the cursor does not move.
    void Add(std::string_view text);
    // Removes the item at the cursor, which then stands on the item that followed; true when
    // one was removed.
    bool RemoveCurrent();
    // Removes the first item equal to `text` (case matters), walking with the cursor from the
    // first item; the cursor stays just after it, or at the end when none was found.
    bool Remove(std::string_view text);
    void RemoveAll();

    // The item at the cursor; empty at the end.
    std::string Current() const;
    // Moves the cursor one item on (never past the end); true while it stands on an item.
    bool Next();
    // Current, then Next.
    std::string GetNext();

    // Cuts `text` at every character of `separators` (runs count as one, empty pieces are
    // dropped) and appends the pieces; returns how many.
    std::size_t Parse(std::string_view text, std::string_view separators);

    std::size_t Parse(std::string_view text) { return Parse(text, m_separator); }

    // The items from the first on, up to the end or the first empty item, with `separator`
    // between them; leaves the cursor behind the last item taken.
    std::string Join(std::string_view separator);

    std::string Join() { return Join(m_separator); }

  private:
    std::vector<std::string> m_items;
    std::size_t m_cursor = 0;
    std::string m_separator;
};

}  // namespace serial
