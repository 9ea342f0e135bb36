/*
 * Checks, fills and empties the numbered list slots; a list without elements is stored with count
 * 0, so Has goes on reporting it as absent.
 */
#include "dictionary/arg_cache.h"

#include "dictionary/variant_list.h"

namespace dict {

bool ArgCache::Has(std::size_t slot, std::uint32_t key, const ListInputs& inputs) const {
    const CacheSlot& s = m_slots[slot - 1];
    return s.key == key && s.count != 0 && !s.list.IsEmpty() && s.inputs == inputs;
}

void ArgCache::Store(std::size_t slot, std::uint32_t key, ListInputs inputs, com::Variant list) {
    CacheSlot& s = m_slots[slot - 1];
    // The count must be read before list is moved away.
    s.count = list.Get<com::SafeArray>() ? list.Get<com::SafeArray>()->Count() : 0;
    s.list = std::move(list);
    s.key = key;
    s.inputs = std::move(inputs);
}

void ArgCache::Clear() {
    m_slots = {};
}

}  // namespace dict
