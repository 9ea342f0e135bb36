/*
 * Keeps object records in a slot vector whose list order runs from the highest position down, and
 * finds them through hash indexes, one per compare level, each built on first use. Ordinary
 * lookups walk the list cyclically from the cursor, the record found last, and a hit moves it.
 * Changes to records go through Insert, ReplaceAt and Unlink, which keep slots, indexes, count and
 * image size in step. The private helpers expect m_lock to be held by the public method that calls
 * them. Finds return nothing until SetModified(true) has put the store in use.
 */
#include "service/store/mem_obj_collection.h"

#include <algorithm>
#include <limits>

#include "service/store/byte_order.h"

namespace mem {

namespace {

// Object types the store itself knows: the lookup rules of older documents and the telephone
// receive record that opening such a document reports.
constexpr std::uint32_t kTypeOldSite = 5;
constexpr std::array<std::uint32_t, 4> kOldUnitKinds = {6, 22, 25, 28};
constexpr std::uint32_t kTypeOldGpio = 15;
// For these types MatchesConverted accepts a record even when its index 1 differs from the one
// asked for.
constexpr std::array<std::uint32_t, 5> kIndexOneFree = {7, 18, 20, 27, 31};
constexpr std::uint32_t kTypeTelcoRx = 21;

// Older documents number the pins of a GPIO port from the other end for the first four of every
// sixteen lookups.
constexpr std::uint32_t kGpioPinShift = 12;
// The values 0 down to -11 are the twelve comparisons without the shift; on reaching -12 the
// counter goes back to its start value.
constexpr int kGpioCounterWrap = -12;

// Empty slots tolerated beyond one per record before the list closes up.
constexpr std::size_t kCompactSlack = 64;

bool IsOldUnitKind(std::uint32_t type) {
    return std::find(kOldUnitKinds.begin(), kOldUnitKinds.end(), type) != kOldUnitKinds.end();
}

bool IsIndexOneFree(std::uint32_t type) {
    return std::find(kIndexOneFree.begin(), kIndexOneFree.end(), type) != kIndexOneFree.end();
}

// Level -1 compares as level 0; levels above 3 compare the type only.
int ClampLevel(int level) {
    return std::clamp(level, 0, 4);
}

// The wildcard counts on the query's side only; a stored index equal to kAnyIndex is compared like
// any other value.
bool IndexMatches(std::uint32_t given, std::uint32_t stored) {
    return given == kAnyIndex || given == stored;
}

enum class Scan { Next, Take, Stop };

// Walks the positions of bucket (ascending) in list order starting at start: start and below
// downwards, then wrapping from the highest down to just above start. Returns the first
// position that accept takes.
template <typename Accept>
std::optional<std::uint32_t> FirstCyclic(const std::vector<std::uint32_t>& bucket,
                                         std::uint32_t start,
                                         Accept accept) {
    // With bucket {2, 5, 9} and start 5 the split falls before 9, so the visiting order is 5, 2,
    // 9.
    const auto split = std::upper_bound(bucket.begin(), bucket.end(), start);
    for (auto range : {std::pair{bucket.begin(), split}, std::pair{split, bucket.end()}}) {
        for (auto it = range.second; it != range.first;) {
            --it;
            switch (accept(*it)) {
                case Scan::Take:
                    return *it;
                case Scan::Stop:
                    return std::nullopt;
                case Scan::Next:
                    // Leaves only the switch; the walk goes on with the next position.
                    break;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::size_t CMemObjCollection::IndexKeyHash::operator()(const IndexKey& key) const {
    std::uint64_t h = (std::uint64_t{key.type} << 8) | key.level;
    for (std::uint32_t v : key.index) {
        // Multiplying carries differences towards the high bits only; the shift below brings them
        // back down, as a hash table may choose its bucket by the low bits.
        h = (h ^ v) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    return static_cast<std::size_t>(h);
}

CMemObjCollection::IndexKey CMemObjCollection::MakeKey(std::uint32_t type,
                                                       int level,
                                                       const std::array<std::uint32_t, 4>& index) {
    IndexKey key{type, static_cast<std::uint32_t>(level), index};
    // Indexes that are not compared are zeroed, so records that differ only there share a key:
    // level 2 turns {7, 3, 1, 4} into {0, 0, 1, 4}, and level 4 leaves just the type. The level
    // must be 0 to 4.
    std::fill(key.index.begin(), key.index.begin() + level, 0u);
    return key;
}

bool CMemObjCollection::Matches(const CMemObj& record, const Query& query) {
    if (record.GetType() != query.type || (query.tag && record.GetTag() != *query.tag)) {
        return false;
    }
    // At level 4 the loop does not run, and type and tag alone decide.
    for (int level = ClampLevel(query.level); level < 4; ++level) {
        if (!IndexMatches(query.index[level], record.GetIndex(level))) {
            return false;
        }
    }
    return true;
}

// The pointer leads into the index, so it must not be used after records have been added, removed
// or moved. Null means that no record has the key, since UnindexRecord drops buckets that become
// empty.
const CMemObjCollection::Bucket* CMemObjCollection::FindBucket(const IndexKey& key) {
    BuildLevel(static_cast<int>(key.level));
    const auto& index = m_index[key.level];
    const auto it = index.find(key);
    return it == index.end() ? nullptr : &it->second;
}

void CMemObjCollection::BuildLevel(int level) {
    if (m_indexBuilt[level]) {
        return;
    }
    auto& index = m_index[level];
    index.reserve(level == 0 ? m_count : m_count / 8);
    // Going up through the positions leaves every bucket sorted, which the binary searches in
    // FirstCyclic, IndexRecord and UnindexRecord rely on.
    for (Position position = 0; position < m_slots.size(); ++position) {
        if (const Record& record = m_slots[position]) {
            index[MakeKey(record->GetType(), level, record->GetIndexes())].push_back(position);
        }
    }
    m_indexBuilt[level] = true;
}

void CMemObjCollection::IndexRecord(Position position) {
    const CMemObj& record = *m_slots[position];
    for (int level = 0; level < kLevels; ++level) {
        // A level not built yet is skipped, because BuildLevel will pick the record up from its
        // slot.
        if (!m_indexBuilt[level]) {
            continue;
        }
        Bucket& bucket = m_index[level][MakeKey(record.GetType(), level, record.GetIndexes())];
        // A position from Insert is the highest and is appended; one reindexed by ReplaceAt can
        // lie in the middle and needs the sorted insert.
        if (bucket.empty() || bucket.back() < position) {
            bucket.push_back(position);
        } else {
            bucket.insert(std::lower_bound(bucket.begin(), bucket.end(), position), position);
        }
    }
}

// Must run while the slot still holds the old record, whose key leads to the bucket. The searches
// are not checked for failure: the position has to be present in every level that is built.
void CMemObjCollection::UnindexRecord(Position position) {
    const CMemObj& record = *m_slots[position];
    for (int level = 0; level < kLevels; ++level) {
        if (!m_indexBuilt[level]) {
            continue;
        }
        auto& index = m_index[level];
        const auto it = index.find(MakeKey(record.GetType(), level, record.GetIndexes()));
        Bucket& bucket = it->second;
        bucket.erase(std::lower_bound(bucket.begin(), bucket.end(), position));
        if (bucket.empty()) {
            index.erase(it);
        }
    }
}

// Does not look for an equal key, so duplicates can stand in the list together. The new record
// takes the highest position and so comes first in list order; the cursor stays where it is.
CMemObjCollection::Position CMemObjCollection::Insert(CMemObj record) {
    const auto position = static_cast<Position>(m_slots.size());
    // Taken before the move below empties the record.
    m_imageSize += record.GetImageSize();
    m_slots.push_back(std::make_shared<const CMemObj>(std::move(record)));
    IndexRecord(position);
    ++m_count;
    return position;
}

void CMemObjCollection::ReplaceAt(Position position, CMemObj record) {
    const CMemObj& old = *m_slots[position];
    // The key can change, as AddOrReplace at level 2 may hit a record with other indexes 0 and 1.
    // With an equal key the position already sits in the right buckets, and the indexes are left
    // alone.
    const bool sameKey =
        old.GetType() == record.GetType() && old.GetIndexes() == record.GetIndexes();
    m_imageSize = m_imageSize - old.GetImageSize() + record.GetImageSize();
    if (!sameKey) {
        UnindexRecord(position);
    }
    // A new object takes the slot and the old one is not altered, so a Record that a caller still
    // holds keeps its contents.
    m_slots[position] = std::make_shared<const CMemObj>(std::move(record));
    if (!sameKey) {
        IndexRecord(position);
    }
}

// Index entry and image size are both worked out from the record, so they go before the slot is
// emptied. Slots may be dropped or renumbered here, so positions found earlier are no good
// afterwards.
void CMemObjCollection::Unlink(Position position) {
    UnindexRecord(position);
    m_imageSize -= m_slots[position]->GetImageSize();
    m_slots[position].reset();
    --m_count;
    if (m_cursor == position) {
        m_cursor.reset();
    }
    while (!m_slots.empty() && !m_slots.back()) {
        m_slots.pop_back();
    }
    // A long-lived store (the clipboard) that keeps removing and adding must not grow without
    // bound: once most slots are empty, the records close up and the indexes are rebuilt.
    if (m_slots.size() > 2 * m_count + kCompactSlack) {
        Compact();
    }
}

// Closes the gaps without changing the order of the records, and carries the cursor over to its
// record's new position. The indexes still hold old positions, so they are thrown away, and
// FindBucket rebuilds each level when it is next needed.
void CMemObjCollection::Compact() {
    std::vector<Record> live;
    live.reserve(m_count);
    std::optional<Position> cursor;
    for (Position position = 0; position < m_slots.size(); ++position) {
        if (m_slots[position]) {
            if (m_cursor == position) {
                cursor = static_cast<Position>(live.size());
            }
            live.push_back(std::move(m_slots[position]));
        }
    }
    m_slots = std::move(live);
    m_cursor = cursor;
    for (auto& index : m_index) {
        index.clear();
    }
    m_indexBuilt = {};
}

// Also takes the store out of use: after Clear, finds return nothing until SetModified(true), even
// if records have been added. The image size restarts at the header's, which the image of an empty
// store still has.
void CMemObjCollection::ResetLocked() {
    m_slots.clear();
    for (auto& index : m_index) {
        index.clear();
    }
    m_indexBuilt = {};
    m_cursor.reset();
    m_count = 0;
    m_imageSize = kImageHeaderSize;
    m_inUse = false;
    m_gpioCounter = kGpioCounterStart;
}

std::optional<CMemObjCollection::Position> CMemObjCollection::Locate(const Query& query,
                                                                     Position start) {
    // The deepest run of compared indexes without a wildcard selects the bucket; the levels
    // above it, and the tag, are tested record by record.
    const int level = ClampLevel(query.level);
    // For level 0 and indexes {1, any, 2, 3} the key level becomes 2: the bucket is chosen by 2
    // and 3, and Matches tests index 0. A wildcard in index 3 leaves only the type to choose by.
    int keyLevel = level;
    for (int i = level; i < 4; ++i) {
        if (query.index[i] == kAnyIndex) {
            keyLevel = i + 1;
        }
    }
    const Bucket* bucket = FindBucket(MakeKey(query.type, keyLevel, query.index));
    if (bucket == nullptr) {
        return std::nullopt;
    }
    // Without wildcard or tag the bucket's key has covered the whole query, so its records need no
    // further test.
    const bool exact = keyLevel == level && !query.tag;
    return FirstCyclic(*bucket, start, [&](Position position) {
        return exact || Matches(*m_slots[position], query) ? Scan::Take : Scan::Next;
    });
}

std::optional<CMemObjCollection::Position> CMemObjCollection::LocateExact(const CMemObj& record,
                                                                          Position start) {
    const Bucket* bucket = FindBucket(MakeKey(record.GetType(), 0, record.GetIndexes()));
    if (bucket == nullptr) {
        return std::nullopt;
    }
    // The key covers the type and all four indexes, so the first position reached is the answer.
    // Unlike in Locate, kAnyIndex is an ordinary value here.
    return FirstCyclic(*bucket, start, [](Position) { return Scan::Take; });
}

// Steps from start to position walking the list cyclically.
std::size_t CMemObjCollection::Distance(Position position, Position start) const {
    // In 10 slots with start 3, position 1 is 2 steps away, position 9 is 4 and position 4, the
    // last one reached, is 9.
    return position <= start ? std::size_t{start} - position
                             : std::size_t{start} + (m_slots.size() - position);
}

std::optional<CMemObjCollection::Position> CMemObjCollection::NextUnitRecord(Position start) {
    std::optional<Position> next;
    for (std::uint32_t kind : kOldUnitKinds) {
        const Bucket* bucket = FindBucket(MakeKey(kind, kLevels - 1, {}));
        if (bucket == nullptr) {
            continue;
        }
        // A unit at start itself is passed over, since the search is for the end of its stretch.
        // If there is no other unit, LocateConverted gets no boundary and walks the full circle.
        const auto found = FirstCyclic(
            *bucket, start, [&](Position p) { return p == start ? Scan::Next : Scan::Take; });
        if (found && (!next || Distance(*found, start) < Distance(*next, start))) {
            next = found;
        }
    }
    return next;
}

// Match with the rules of older documents. Applied record by record in list order, as the GPIO
// counter moves with every record that gets past index 1.
bool CMemObjCollection::MatchesConverted(const CMemObj& record, const Query& query) {
    const int level = ClampLevel(query.level);
    if (record.GetType() != query.type ||
        (level <= 0 && !IndexMatches(query.index[0], record.GetIndex(0)))) {
        return false;
    }
    if (level <= 1) {
        std::uint32_t given = query.index[1];
        // While the counter is positive, an index 1 of 1 is looked up as 13; a wildcard is not
        // shifted.
        if (query.type == kTypeOldGpio && m_gpioCounter > 0 && given != kAnyIndex) {
            given += kGpioPinShift;
        }
        if (!IndexMatches(given, record.GetIndex(1)) && !IsIndexOneFree(query.type)) {
            return false;
        }
    }
    // Counted before indexes 2 and 3 are compared, so a record they reject still moves the
    // counter, while one rejected further up does not. Queries for other types never reach the
    // decrement.
    if (query.type == kTypeOldGpio && --m_gpioCounter == kGpioCounterWrap) {
        m_gpioCounter = kGpioCounterStart;
    }
    for (int i = std::max(level, 2); i < 4; ++i) {
        if (!IndexMatches(query.index[i], record.GetIndex(i))) {
            return false;
        }
    }
    return true;
}

// Older documents list each unit's records after the unit's own record once loaded, so a
// lookup walks from the unit that was found last (the cursor) and ends at the next unit record,
// unless it looks for a unit. The older site record is looked for from the head.
std::optional<CMemObjCollection::Position> CMemObjCollection::LocateConverted(const Query& query) {
    const Position start = query.type == kTypeOldSite || !m_cursor ? Head() : *m_cursor;
    // The bucket is chosen by type alone, as index 1 may be shifted or ignored and so cannot be
    // part of a key.
    const Bucket* bucket = FindBucket(MakeKey(query.type, kLevels - 1, {}));
    if (bucket == nullptr) {
        return std::nullopt;
    }
    std::size_t end = std::numeric_limits<std::size_t>::max();
    if (!IsOldUnitKind(query.type)) {
        // In 10 slots with start 6 and the next unit at 3, the end is 3 and positions 6, 5 and 4
        // are tried. The lookups in here use the level built just above, so `bucket` stays valid.
        if (const auto boundary = NextUnitRecord(start)) {
            end = Distance(*boundary, start);
        }
    }
    return FirstCyclic(*bucket, start, [&](Position position) {
        if (Distance(position, start) >= end) {
            // Candidates come in order of growing distance, so all that follow lie beyond the
            // boundary too.
            return Scan::Stop;
        }
        return MatchesConverted(*m_slots[position], query) ? Scan::Take : Scan::Next;
    });
}

CMemObjCollection::Record CMemObjCollection::FindLocked(const Query& query, bool convert) {
    if (!m_inUse || m_count == 0) {
        return nullptr;
    }
    // The walk includes its start, so repeating an ordinary lookup gives the same record again,
    // not the next one.
    const auto found = convert ? LocateConverted(query) : Locate(query, m_cursor.value_or(Head()));
    if (!found) {
        return nullptr;
    }
    // A lookup with the older rules moves the cursor only to a unit, which its children follow.
    if (!convert || IsOldUnitKind(query.type)) {
        m_cursor = found;
    }
    return m_slots[*found];
}

void CMemObjCollection::Clear() {
    std::lock_guard lock(m_lock);
    ResetLocked();
}

CMemObjCollection::Record CMemObjCollection::Add(CMemObj record) {
    std::lock_guard lock(m_lock);
    return m_slots[Insert(std::move(record))];
}

bool CMemObjCollection::Remove(std::uint32_t type,
                               std::uint32_t index0,
                               std::uint32_t index1,
                               std::uint32_t index2,
                               std::uint32_t index3) {
    std::lock_guard lock(m_lock);
    if (m_count == 0) {
        return false;
    }
    // Level -1 compares all four indexes, with wildcards allowed. The search starts at the head
    // and not at the cursor, so of several matches the first in list order goes. The store need
    // not be in use.
    const auto found = Locate({type, -1, {index0, index1, index2, index3}, {}}, Head());
    if (!found) {
        return false;
    }
    Unlink(*found);
    return true;
}

CMemObjCollection::Record CMemObjCollection::Find(std::uint32_t type,
                                                  int level,
                                                  std::uint32_t index0,
                                                  std::uint32_t index1,
                                                  std::uint32_t index2,
                                                  std::uint32_t index3,
                                                  bool convert) {
    std::lock_guard lock(m_lock);
    return FindLocked({type, level, {index0, index1, index2, index3}, {}}, convert);
}

CMemObjCollection::Record CMemObjCollection::FindTagged(std::uint32_t tag,
                                                        std::uint32_t type,
                                                        int level,
                                                        std::uint32_t index0,
                                                        std::uint32_t index1,
                                                        std::uint32_t index2,
                                                        std::uint32_t index3) {
    std::lock_guard lock(m_lock);
    return FindLocked({type, level, {index0, index1, index2, index3}, tag}, false);
}

bool CMemObjCollection::Contains(std::uint32_t type,
                                 int level,
                                 std::uint32_t index0,
                                 std::uint32_t index1,
                                 std::uint32_t index2,
                                 std::uint32_t index3) {
    // A hit moves the cursor as any Find does, so asking for presence changes where the next
    // search starts.
    return Find(type, level, index0, index1, index2, index3) != nullptr;
}

bool CMemObjCollection::ContainsTagged(std::uint32_t tag,
                                       std::uint32_t type,
                                       int level,
                                       std::uint32_t index0,
                                       std::uint32_t index1,
                                       std::uint32_t index2,
                                       std::uint32_t index3) {
    return FindTagged(tag, type, level, index0, index1, index2, index3) != nullptr;
}

// `level` sets how much of the key must agree for a replacement; the record found takes on the
// whole new key. While the store is not in use nothing is searched and the record is added, even
// beside an equal one. Only a replacement moves the cursor.
CMemObjCollection::Record CMemObjCollection::AddOrReplace(int level, CMemObj record) {
    std::lock_guard lock(m_lock);
    if (m_inUse && m_count > 0) {
        const Query query{record.GetType(), level, record.GetIndexes(), {}};
        if (const auto found = Locate(query, m_cursor.value_or(Head()))) {
            m_cursor = found;
            ReplaceAt(*found, std::move(record));
            return m_slots[*found];
        }
    }
    return m_slots[Insert(std::move(record))];
}

// Looks for the very object `old` points to, not an equal one. If that record has been replaced or
// removed since the caller got it, the result is false and the newer state stays. The caller's
// reference keeps the old object alive, so its address cannot turn up again for another record.
bool CMemObjCollection::Replace(const Record& old, CMemObj record) {
    std::lock_guard lock(m_lock);
    if (!old) {
        return false;
    }
    const Bucket* bucket = FindBucket(MakeKey(old->GetType(), 0, old->GetIndexes()));
    if (bucket == nullptr) {
        return false;
    }
    const auto it =
        std::find_if(bucket->begin(), bucket->end(), [&](Position p) { return m_slots[p] == old; });
    if (it == bucket->end()) {
        return false;
    }
    ReplaceAt(*it, std::move(record));
    return true;
}

std::size_t CMemObjCollection::GetSerializedSize() const {
    std::lock_guard lock(m_lock);
    return m_imageSize;
}

std::size_t CMemObjCollection::GetCount() const {
    std::lock_guard lock(m_lock);
    return m_count;
}

bool CMemObjCollection::WriteImageLocked(std::uint8_t* buffer, std::size_t capacity) const {
    if (capacity < kImageHeaderSize) {
        return false;
    }
    byte_order::StoreLe32(buffer, kMagic);
    byte_order::StoreLe32(buffer + 4, static_cast<std::uint32_t>(m_count));
    std::size_t offset = kImageHeaderSize;
    // Written in list order, highest position first, while Deserialize adds in the order it reads.
    // Records A, B, C at positions 0, 1, 2 are written C, B, A, and an empty store that reads them
    // has A at the head.
    for (auto it = m_slots.rbegin(); it != m_slots.rend(); ++it) {
        if (!*it) {
            continue;
        }
        if (!(*it)->WriteImage(buffer + offset, capacity - offset)) {
            return false;
        }
        offset += (*it)->GetImageSize();
    }
    return true;
}

bool CMemObjCollection::Serialize(std::uint8_t* buffer, std::size_t capacity) const {
    std::lock_guard lock(m_lock);
    return WriteImageLocked(buffer, capacity);
}

std::vector<std::uint8_t> CMemObjCollection::Serialize() const {
    std::lock_guard lock(m_lock);
    // The running size equals the header plus the images of all live records, so the buffer fits
    // exactly.
    std::vector<std::uint8_t> image(m_imageSize);
    WriteImageLocked(image.data(), image.size());
    return image;
}

bool CMemObjCollection::Deserialize(const std::uint8_t* image,
                                    std::size_t size,
                                    bool* telcoRxSeen) {
    if (image == nullptr || size < kImageHeaderSize || byte_order::LoadLe32(image) != kMagic) {
        return false;
    }
    const std::uint32_t count = byte_order::LoadLe32(image + 4);
    std::size_t offset = kImageHeaderSize;
    // Held for the whole loop, so other threads do not see a half-merged image.
    std::lock_guard lock(m_lock);
    for (std::uint32_t i = 0; i < count; ++i) {
        CMemObj record;
        std::size_t used = 0;
        // A bad record ends the reading; those before it have already been merged and stay. On
        // success `used` is at most the bytes left, so the offset never passes the size.
        if (!record.ReadImage(image + offset, size - offset, used)) {
            return false;
        }
        offset += used;
        // The flag is only ever set here, so the caller has to clear it beforehand.
        if (record.GetType() == kTypeTelcoRx && telcoRxSeen != nullptr) {
            *telcoRxSeen = true;
        }
        // Starting behind the cursor lets records with equal keys be updated in turn: with the
        // same key at positions 5 and 2, the first image record goes to 5, and the next search
        // starts at 4 and finds 2.
        if (m_inUse && m_count > 0) {
            // The walk starts after the cursor and ends with it.
            const Position start = m_cursor && *m_cursor > 0 ? *m_cursor - 1 : Head();
            if (const auto found = LocateExact(record, start)) {
                // Only the data comes from the image; the stored record's key and tag are kept.
                CMemObj updated = *m_slots[*found];
                updated.SetData(record.GetBytes());
                ReplaceAt(*found, std::move(updated));
                m_cursor = found;
                continue;
            }
        }
        Insert(std::move(record));
    }
    return true;
}

// Can switch use on but not off: false only reports the present state, and it is Clear that ends
// use.
bool CMemObjCollection::SetModified(bool set) {
    std::lock_guard lock(m_lock);
    if (set) {
        m_inUse = true;
    }
    return m_inUse;
}

}  // namespace mem
