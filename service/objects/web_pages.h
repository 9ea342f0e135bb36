#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "service/store/simple_stream.h"

// The units' web pages: named pages of key/value pairs (narrow texts, compared with case), and
// the page image they travel in: big-endian numbers, texts as a u16 length and their bytes:
//   page count (u16); per page: pair count (u32), name, then key and value of each pair.

// One page: a name and up to 148 pairs in insertion order, no two keys equal. Guarded by its own
// lock; any thread.
class CWebPageValues {
  public:
    static constexpr std::size_t kMaxPairs = 148;
    static constexpr std::size_t kMaxName = 127;
    static constexpr std::size_t kMaxText = 256;

    CWebPageValues() = default;
    CWebPageValues(const CWebPageValues& other);
    CWebPageValues& operator=(const CWebPageValues&) = delete;

    std::string GetName() const;
    void SetName(std::string_view name);
    // The value of a key; none when absent.
    std::optional<std::string> GetValue(std::string_view key) const;
    // Replaces the value of a key, else appends the pair; false (nothing stored) when the page
    // already holds 148 pairs.
    bool SetValue(std::string_view key, std::string_view value);
    // Whether the key was there.
    bool Remove(std::string_view key);
    // Whether there was a pair.
    bool Clear();
    std::size_t GetCount() const;
    // The pairs in order.
    std::vector<std::pair<std::string, std::string>> GetPairs() const;

    // One page in the image format.
    bool Write(vt::CVSimpleStream& stream) const;
    // Reads one page, the set emptied first: the name to at most 127 bytes, keys and values to at
    // most 256. False when the stream ends early or the pairs do not fit.
    bool Read(vt::CVSimpleStream& stream);

  private:
    mutable std::mutex m_mutex;
    std::string m_name;
    std::vector<std::pair<std::string, std::string>> m_pairs;
};

// The pages of a designer: up to 10, in insertion order, no two names equal. Guarded by its own
// lock; any thread.
class CWebPageSet {
  public:
    static constexpr std::size_t kMaxPages = 10;

    bool Contains(std::string_view name) const;
    // A copy of the named page; none when absent.
    std::unique_ptr<CWebPageValues> CopyPage(std::string_view name) const;
    // Replaces the page of the same name in its place, else appends it; false (not stored) when
    // 10 pages exist.
    bool AddOrReplace(std::unique_ptr<CWebPageValues> page);
    bool Remove(std::string_view name);
    void Clear();
    std::size_t GetCount() const;

    // The page image.
    std::vector<std::uint8_t> Serialize() const;
    // Replaces the pages with those of an image; a page that cannot be read ends the reading
    // with false, keeping the pages read before it. Counts from the image never size anything.
    bool Deserialize(const std::vector<std::uint8_t>& image);

  private:
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<CWebPageValues>> m_pages;
};
