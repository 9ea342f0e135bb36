#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "service/store/mem_obj.h"

namespace mem {

// A given lookup index of this value matches any stored index.
inline constexpr std::uint32_t kAnyIndex = 0xFFFF;

// The object store: records keyed by object type and four address indexes, with the binary
// image that documents, the clipboard and single-object files are made of.
//
// Records keep the order of a list, newest first (the head); lookups that several records answer
// return the first one met when walking that list cyclically from the cursor, the record of the
// last lookup that moved it. Lookups go through an index on (type, indexes from each level down),
// so a lookup costs O(log n) however large the store is; the order rules are applied on top.
//
// Thread safety: every operation takes the store's lock for its whole run, so each is atomic
// with respect to every other. Records handed out are immutable shared copies: they stay valid
// after the store replaces, removes or clears them.
class CMemObjCollection {
  public:
    using Record = std::shared_ptr<const CMemObj>;

    static constexpr std::uint32_t kMagic = 0xFF88FF88;
    static constexpr std::size_t kImageHeaderSize = 8;

    CMemObjCollection() = default;
    CMemObjCollection(const CMemObjCollection&) = delete;
    CMemObjCollection& operator=(const CMemObjCollection&) = delete;

    // Drops every record and the cursor, clears the in-use flag and starts a new import (the
    // older-document GPIO pin counter goes back to its start).
    void Clear();

    // Puts the record at the head; the store keeps it. Returns the stored copy.
    Record Add(CMemObj record);

    // Unlinks the first record from the head whose type and four indexes match (kAnyIndex
    // matches any); the cursor is cleared when it pointed there. False when none matched.
    bool Remove(std::uint32_t type,
                std::uint32_t index0,
                std::uint32_t index1,
                std::uint32_t index2,
                std::uint32_t index3);

    // The record of type whose indexes from level down equal the given ones (level -1 or 0
    // compares all four, 1 ignores index 0, 2 ignores indexes 0 and 1, 3 compares index 3 only,
    // 4 none); a given kAnyIndex matches any value. Nothing while the store is not in use.
    // convert applies the lookup rules of documents in the older format (see the .cpp file).
    Record Find(std::uint32_t type,
                int level,
                std::uint32_t index0,
                std::uint32_t index1,
                std::uint32_t index2,
                std::uint32_t index3,
                bool convert = false);

    // As Find without convert, among the records whose tag is tag.
    Record FindTagged(std::uint32_t tag,
                      std::uint32_t type,
                      int level,
                      std::uint32_t index0,
                      std::uint32_t index1,
                      std::uint32_t index2,
                      std::uint32_t index3);

    bool Contains(std::uint32_t type,
                  int level,
                  std::uint32_t index0,
                  std::uint32_t index1,
                  std::uint32_t index2,
                  std::uint32_t index3);

    bool ContainsTagged(std::uint32_t tag,
                        std::uint32_t type,
                        int level,
                        std::uint32_t index0,
                        std::uint32_t index1,
                        std::uint32_t index2,
                        std::uint32_t index3);

    // In one lock section: Find of the record's type at level with the record's own indexes;
    // a record found is replaced in place by this one (type, indexes, tag and data), otherwise
    // this one is added at the head. How objects save into a document store or the clipboard.
    Record AddOrReplace(int level, CMemObj record);

    // Replaces a record handed out earlier, in its place in the list. False when that record is
    // no longer in the store.
    bool Replace(const Record& old, CMemObj record);

    // 8 + the image size of every record, in bytes.
    std::size_t GetSerializedSize() const;

    std::size_t GetCount() const;

    // Writes the image (magic, count, records from the head) into buffer. False when capacity is
    // below 8 or a record does not fit in what is left.
    bool Serialize(std::uint8_t* buffer, std::size_t capacity) const;

    // The whole image, measured and written in one lock section.
    std::vector<std::uint8_t> Serialize() const;

    // Reads an image: each record in turn, added at the head or, while the store is in use,
    // replacing the data of a record with the same type and four indexes. False on a short
    // image, a wrong magic, a record that does not lie within the image or a wrong byte sum;
    // the records read before the damaged one stay. telcoRxSeen, when given, is set when a
    // telephone receive record (type 21) was read.
    bool Deserialize(const std::uint8_t* image, std::size_t size, bool* telcoRxSeen = nullptr);

    // Sets the in-use flag when set is true; returns the flag.
    bool SetModified(bool set);

  private:
    using Position = std::uint32_t;

    // Address levels 0 to 3 and the type alone.
    static constexpr int kLevels = 5;
    // Older documents number GPIO pins differently; the lookup rules walk this counter.
    static constexpr int kGpioCounterStart = 4;

    struct Query {
        std::uint32_t type;
        int level;
        std::array<std::uint32_t, 4> index;
        std::optional<std::uint32_t> tag;
    };

    struct IndexKey {
        std::uint32_t type;
        std::uint32_t level;
        std::array<std::uint32_t, 4> index;
        bool operator==(const IndexKey&) const = default;
    };

    struct IndexKeyHash {
        std::size_t operator()(const IndexKey& key) const;
    };

    // Positions of records, ascending (the head is the highest position).
    using Bucket = std::vector<Position>;

    static IndexKey MakeKey(std::uint32_t type,
                            int level,
                            const std::array<std::uint32_t, 4>& index);
    static bool Matches(const CMemObj& record, const Query& query);

    Position Head() const { return static_cast<Position>(m_slots.size() - 1); }

    const Bucket* FindBucket(const IndexKey& key);
    void BuildLevel(int level);
    void IndexRecord(Position position);
    void UnindexRecord(Position position);
    Position Insert(CMemObj record);
    void ReplaceAt(Position position, CMemObj record);
    void Unlink(Position position);
    void Compact();
    void ResetLocked();

    std::optional<Position> Locate(const Query& query, Position start);
    std::optional<Position> LocateConverted(const Query& query);
    std::optional<Position> LocateExact(const CMemObj& record, Position start);
    std::size_t Distance(Position position, Position start) const;
    std::optional<Position> NextUnitRecord(Position start);
    bool MatchesConverted(const CMemObj& record, const Query& query);
    Record FindLocked(const Query& query, bool convert);
    bool WriteImageLocked(std::uint8_t* buffer, std::size_t capacity) const;

    mutable std::mutex m_lock;
    // A record's position is its place in the list counted from the tail; removed records leave
    // an empty slot (none at the end).
    std::vector<Record> m_slots;
    // One index per level, each built on the first lookup that needs it and kept up to date
    // from then on, so that reading a document costs no index work the lookups do not use.
    std::array<std::unordered_map<IndexKey, Bucket, IndexKeyHash>, kLevels> m_index;
    std::array<bool, kLevels> m_indexBuilt{};
    std::optional<Position> m_cursor;
    std::size_t m_count = 0;
    std::size_t m_imageSize = kImageHeaderSize;
    bool m_inUse = false;
    int m_gpioCounter = kGpioCounterStart;
};

}  // namespace mem
