/*
 * Keeps the pages in memory and converts them to and from the image. The set owns its page
 * objects: CopyPage hands out copies and AddOrReplace takes ownership of what it gets, so callers
 * work on pages of their own. Methods of the set hold its lock while they call into a page, which
 * takes its own lock; a page never calls the set, so the order is set first, then page. Serialize
 * and Deserialize handle the page count and leave each page to Write and Read.
 */
#include "service/objects/web_pages.h"

#include <algorithm>

namespace {

// A text of the image, cut to `limit` bytes; false when its length runs past the image.
bool ReadText(vt::CVSimpleStream& stream, std::size_t limit, std::string& text) {
    std::uint16_t length = 0;
    // The length is checked before the buffer is made, so a wrong one cannot allocate more than
    // the image still holds.
    if (!stream.ReadU16(length) || length > stream.GetRemaining()) {
        return false;
    }
    std::vector<std::uint8_t> bytes(length);
    if (length > 0 && !stream.ReadExact(bytes.data(), length)) {
        return false;
    }
    // All `length` bytes have been consumed even when fewer are kept, so the stream stands at the
    // next text: of a 300-byte value the first 256 stay and 44 are dropped.
    text.assign(bytes.begin(),
                bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(length, limit)));
    return true;
}

}  // namespace

// Written out because a mutex cannot be copied. Only the source is locked, since no other thread
// can know the new object yet.
CWebPageValues::CWebPageValues(const CWebPageValues& other) {
    std::lock_guard lock(other.m_mutex);
    m_name = other.m_name;
    m_pairs = other.m_pairs;
}

std::string CWebPageValues::GetName() const {
    std::lock_guard lock(m_mutex);
    return m_name;
}

void CWebPageValues::SetName(std::string_view name) {
    std::lock_guard lock(m_mutex);
    m_name = name;
}

std::optional<std::string> CWebPageValues::GetValue(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    for (const auto& [k, v] : m_pairs) {
        if (k == key) {
            return v;
        }
    }
    return std::nullopt;
}

bool CWebPageValues::SetValue(std::string_view key, std::string_view value) {
    std::lock_guard lock(m_mutex);
    for (auto& [k, v] : m_pairs) {
        if (k == key) {
            v = value;
            return true;
        }
    }
    // Tested after the search, so a full page still takes new values for the keys it has.
    if (m_pairs.size() >= kMaxPairs) {
        return false;
    }
    m_pairs.emplace_back(key, value);
    return true;
}

bool CWebPageValues::Remove(std::string_view key) {
    std::lock_guard lock(m_mutex);
    const auto it = std::find_if(
        m_pairs.begin(), m_pairs.end(), [key](const auto& p) { return p.first == key; });
    if (it == m_pairs.end()) {
        return false;
    }
    m_pairs.erase(it);
    return true;
}

bool CWebPageValues::Clear() {
    std::lock_guard lock(m_mutex);
    const bool had = !m_pairs.empty();
    m_pairs.clear();
    return had;
}

std::size_t CWebPageValues::GetCount() const {
    std::lock_guard lock(m_mutex);
    return m_pairs.size();
}

std::vector<std::pair<std::string, std::string>> CWebPageValues::GetPairs() const {
    std::lock_guard lock(m_mutex);
    return m_pairs;
}

bool CWebPageValues::Write(vt::CVSimpleStream& stream) const {
    std::lock_guard lock(m_mutex);
    bool ok =
        stream.WriteU32(static_cast<std::uint32_t>(m_pairs.size())) && stream.WriteString(m_name);
    // After a failed write `ok` skips the rest. The stream may then hold part of a page, which
    // Serialize discards.
    for (const auto& [key, value] : m_pairs) {
        ok = ok && stream.WriteString(key) && stream.WriteString(value);
    }
    return ok;
}

bool CWebPageValues::Read(vt::CVSimpleStream& stream) {
    std::lock_guard lock(m_mutex);
    m_pairs.clear();
    std::uint32_t count = 0;
    // After a false return the page may be partly filled; Deserialize drops such a page.
    if (!stream.ReadU32(count) || !ReadText(stream, kMaxName, m_name)) {
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string key;
        std::string value;
        if (!ReadText(stream, kMaxText, key) || !ReadText(stream, kMaxText, value)) {
            return false;
        }
        // A repeated key, compared after the cut, takes the later value in the place of the first:
        // a=1, b=2, a=3 is kept as a=3, b=2. Repeats do not count towards the limit; the 149th
        // different key fails the page.
        const auto it = std::find_if(
            m_pairs.begin(), m_pairs.end(), [&key](const auto& p) { return p.first == key; });
        if (it != m_pairs.end()) {
            it->second = std::move(value);
        } else if (m_pairs.size() < kMaxPairs) {
            m_pairs.emplace_back(std::move(key), std::move(value));
        } else {
            return false;
        }
    }
    return true;
}

bool CWebPageSet::Contains(std::string_view name) const {
    std::lock_guard lock(m_mutex);
    return std::any_of(m_pages.begin(), m_pages.end(), [name](const auto& page) {
        return page->GetName() == name;
    });
}

std::unique_ptr<CWebPageValues> CWebPageSet::CopyPage(std::string_view name) const {
    std::lock_guard lock(m_mutex);
    for (const auto& page : m_pages) {
        if (page->GetName() == name) {
            return std::make_unique<CWebPageValues>(*page);
        }
    }
    return nullptr;
}

bool CWebPageSet::AddOrReplace(std::unique_ptr<CWebPageValues> page) {
    if (!page) {
        return false;
    }
    std::lock_guard lock(m_mutex);
    const std::string name = page->GetName();
    for (auto& held : m_pages) {
        if (held->GetName() == name) {
            // The old page is destroyed here; copies made of it earlier are independent and stay
            // valid.
            held = std::move(page);
            return true;
        }
    }
    if (m_pages.size() >= kMaxPages) {
        // A refused page is destroyed with the parameter, so the caller does not get it back.
        return false;
    }
    m_pages.push_back(std::move(page));
    return true;
}

bool CWebPageSet::Remove(std::string_view name) {
    std::lock_guard lock(m_mutex);
    const auto it = std::find_if(m_pages.begin(), m_pages.end(), [name](const auto& page) {
        return page->GetName() == name;
    });
    if (it == m_pages.end()) {
        return false;
    }
    m_pages.erase(it);
    return true;
}

void CWebPageSet::Clear() {
    std::lock_guard lock(m_mutex);
    m_pages.clear();
}

std::size_t CWebPageSet::GetCount() const {
    std::lock_guard lock(m_mutex);
    return m_pages.size();
}

std::vector<std::uint8_t> CWebPageSet::Serialize() const {
    std::lock_guard lock(m_mutex);
    vt::CVSimpleStream stream;
    // One page "A" with the pair k=v takes 2 + 4 + 3 + 3 + 3 = 15 bytes: page count, pair count
    // and three texts of a 2-byte length and one character.
    bool ok = stream.WriteU16(static_cast<std::uint16_t>(m_pages.size()));
    for (const auto& page : m_pages) {
        ok = ok && page->Write(stream);
    }
    // The result is a whole image or an empty vector, which differs from the 2 bytes of an empty
    // set.
    if (!ok) {
        return {};
    }
    return {stream.GetData(), stream.GetData() + stream.GetSize()};
}

bool CWebPageSet::Deserialize(const std::vector<std::uint8_t>& image) {
    std::lock_guard lock(m_mutex);
    m_pages.clear();
    vt::CVSimpleStream stream;
    std::uint16_t count = 0;
    if (!stream.CopyFrom(image.data(), static_cast<std::uint32_t>(image.size())) ||
        !stream.ReadU16(count)) {
        return false;
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        auto page = std::make_unique<CWebPageValues>();
        // The limit is tested before the read, so an eleventh page ends the reading with the first
        // ten kept.
        if (m_pages.size() >= kMaxPages || !page->Read(stream)) {
            return false;
        }
        m_pages.push_back(std::move(page));
    }
    return true;
}
