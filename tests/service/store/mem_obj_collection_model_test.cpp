/*
 * Applies the same random operations to a CMemObjCollection and to ListModel, a simple list with a
 * cursor, and compares their answers at each step. Each record carries a running id in its two
 * data bytes, so a lookup shows exactly which of several matching records was chosen. Both sides
 * start empty and not in use, and every change must reach both, or the cursors and lists drift
 * apart and later comparisons mean nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "service/store/mem_obj_collection.h"

// The store against the plainest reading of its rules: a list, newest first, walked from the
// cursor. Random operations on a small key space, so that lookups often have several answers.
namespace {

using mem::CMemObj;
using mem::CMemObjCollection;
using mem::kAnyIndex;

struct Node {
    std::uint32_t type;
    std::array<std::uint32_t, 4> index;
    std::uint32_t tag;
    // Starts at 1 in the test, because 0 is the answer for no record found.
    int id;
};

class ListModel {
  public:
    void Clear() {
        m_list.clear();
        m_cursor.reset();
        // Lookups answer 0 again until SetModified is called, even if records are added before
        // that.
        m_inUse = false;
    }

    void SetModified() { m_inUse = true; }

    // Nodes are held by pointer, so the cursor stays on its node while insertions at the head
    // shift the positions.
    void Add(const Node& node) { m_list.insert(m_list.begin(), std::make_shared<Node>(node)); }

    int Find(std::uint32_t type,
             int level,
             const std::array<std::uint32_t, 4>& index,
             std::optional<std::uint32_t> tag) {
        if (!m_inUse || m_list.empty()) {
            return 0;
        }
        // The cursor's own node is tested first, so repeating a lookup gives the same record
        // again. A miss leaves the cursor where it was.
        const std::size_t start = m_cursor ? Position(m_cursor) : 0;
        for (std::size_t k = 0; k < m_list.size(); ++k) {
            const auto& node = m_list[(start + k) % m_list.size()];
            if (Matches(*node, type, level, index) && (!tag || node->tag == *tag)) {
                m_cursor = node;
                return node->id;
            }
        }
        return 0;
    }

    // The walk starts at the head whatever the cursor says, and it works on a list not in use as
    // well.
    bool Remove(std::uint32_t type, const std::array<std::uint32_t, 4>& index) {
        for (auto it = m_list.begin(); it != m_list.end(); ++it) {
            if (Matches(**it, type, -1, index)) {
                if (m_cursor == *it) {
                    m_cursor.reset();
                }
                m_list.erase(it);
                return true;
            }
        }
        return false;
    }

    void AddOrReplace(int level, const Node& node) {
        // Find leaves the cursor on its match, and the node is overwritten there. It keeps its
        // place in the list but takes the new indexes and tag, which may differ from the old ones
        // when level is above 0.
        if (Find(node.type, level, node.index, std::nullopt) != 0) {
            *m_cursor = node;
        } else {
            Add(node);
        }
    }

    // Reading one record while in use: its key is looked for after the cursor, wrapping round.
    void Read(const Node& node) {
        if (m_inUse && !m_list.empty()) {
            // Starting one past the cursor tests the cursor's own node last. With the cursor on
            // the last of 5 nodes, start is 5 and the modulo wraps it to 0.
            const std::size_t start = m_cursor ? Position(m_cursor) + 1 : 0;
            for (std::size_t k = 0; k < m_list.size(); ++k) {
                const auto& found = m_list[(start + k) % m_list.size()];
                if (found->type == node.type && found->index == node.index) {
                    // Only the data changes here: the node keeps its tag.
                    found->id = node.id;
                    m_cursor = found;
                    return;
                }
            }
        }
        Add({node.type, node.index, 0, node.id});
    }

    std::size_t Count() const { return m_list.size(); }

  private:
    static bool Matches(const Node& node,
                        std::uint32_t type,
                        int level,
                        const std::array<std::uint32_t, 4>& index) {
        if (node.type != type) {
            return false;
        }
        for (int i = 0; i < 4; ++i) {
            // Index i counts only from level on: level 2 compares indexes 2 and 3, level 4 none,
            // and -1 and 0 both compare all four.
            if (level <= i && index[i] != kAnyIndex && index[i] != node.index[i]) {
                return false;
            }
        }
        return true;
    }

    // Compares pointers, not contents, so equal nodes stay distinct. The node must be in the list,
    // which holds for the cursor because Remove and Clear reset it.
    std::size_t Position(const std::shared_ptr<Node>& node) const {
        return static_cast<std::size_t>(std::find(m_list.begin(), m_list.end(), node) -
                                        m_list.begin());
    }

    std::vector<std::shared_ptr<Node>> m_list;
    std::shared_ptr<Node> m_cursor;
    bool m_inUse = false;
};

CMemObj ToRecord(const Node& node) {
    CMemObj record(node.type, node.index[0], node.index[1], node.index[2], node.index[3]);
    record.SetTag(node.tag);
    record.SetData({static_cast<std::uint8_t>(node.id), static_cast<std::uint8_t>(node.id >> 8)});
    return record;
}

// Puts back together the two bytes ToRecord wrote, low byte first: id 300 is stored as 44 and 1.
// The 20000 steps keep ids within 16 bits.
int IdOf(const CMemObjCollection::Record& record) {
    return record ? record->GetData()[0] | (record->GetData()[1] << 8) : 0;
}

struct Mix {
    unsigned seed;
    int extraRemoves;  // more removals let empty slots pile up until the store closes them up
};

class ObjectStore_Model : public ::testing::TestWithParam<Mix> {};

TEST_P(ObjectStore_Model, RandomOperations_AnswerAsAPlainListWould) {
    std::mt19937 random(GetParam().seed);
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    // Three values for each of four indexes and two types make 162 keys, so duplicates are common.
    const auto index = [&] {
        std::array<std::uint32_t, 4> i{};
        for (auto& v : i) {
            v = static_cast<std::uint32_t>(pick(3));
        }
        return i;
    };
    const auto queryIndex = [&] {
        auto i = index();
        for (auto& v : i) {
            if (pick(5) == 0) {
                v = kAnyIndex;
            }
        }
        return i;
    };

    CMemObjCollection store;
    ListModel model;
    int nextId = 1;
    for (int step = 0; step < 20000; ++step) {
        SCOPED_TRACE(step);
        const auto type = static_cast<std::uint32_t>(1 + pick(2));
        const int level = pick(6) - 1;
        const int op = pick(13 + GetParam().extraRemoves);
        // Operations from 13 up count as removals. With extraRemoves 2 that makes three of 15
        // outcomes removals instead of one of 13.
        switch (op < 13 ? op : 2) {
            case 0:
            case 1: {
                const Node node{type, index(), static_cast<std::uint32_t>(pick(2)), nextId++};
                store.Add(ToRecord(node));
                model.Add(node);
                break;
            }
            case 2: {
                const auto i = queryIndex();
                ASSERT_EQ(store.Remove(type, i[0], i[1], i[2], i[3]), model.Remove(type, i));
                break;
            }
            case 3: {
                const Node node{type, index(), 0, nextId++};
                store.AddOrReplace(level, ToRecord(node));
                model.AddOrReplace(level, node);
                break;
            }
            case 4: {
                const auto i = queryIndex();
                const auto tag = static_cast<std::uint32_t>(pick(2));
                ASSERT_EQ(IdOf(store.FindTagged(tag, type, level, i[0], i[1], i[2], i[3])),
                          model.Find(type, level, i, tag));
                break;
            }
            case 5: {
                const Node node{type, index(), 0, nextId++};
                // The first 8 bytes are the store header, the magic and a count of 1 with its low
                // byte first; the record follows.
                std::vector<std::uint8_t> image(8);
                image.resize(8 + ToRecord(node).GetImageSize());
                image[0] = 0x88, image[1] = 0xFF, image[2] = 0x88, image[3] = 0xFF, image[4] = 1;
                ToRecord(node).WriteImage(image.data() + 8, image.size() - 8);
                ASSERT_TRUE(store.Deserialize(image.data(), image.size()));
                model.Read(node);
                break;
            }
            case 6:
                // Clearing is rare so that the list can grow, and both sides are put in use
                // straight after it.
                if (pick(200) == 0) {
                    store.Clear();
                    model.Clear();
                }
                store.SetModified(true);
                model.SetModified();
                break;
            default: {
                const auto i = queryIndex();
                ASSERT_EQ(IdOf(store.Find(type, level, i[0], i[1], i[2], i[3])),
                          model.Find(type, level, i, std::nullopt));
                break;
            }
        }
        // Catches a record added or lost at the step that caused it, even when no lookup would
        // have met it.
        ASSERT_EQ(store.GetCount(), model.Count());
    }
}

INSTANTIATE_TEST_SUITE_P(Mixes, ObjectStore_Model, ::testing::Values(Mix{7, 0}, Mix{11, 2}));

}  // namespace
