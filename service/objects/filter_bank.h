#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/com/com_ptr.h"
#include "service/objects/filter.h"

// The equaliser bands a channel owns (four on a microphone input, fifteen on a processing
// block): filter objects numbered from node 1, children of the channel at index level 2, whose
// bands travel after the channel's record in its PUTGET block. Used under the owner's tree lock.
class FilterBank {
  public:
    // `count` filters; node n is the owner's child with index firstIndex + n.
    FilterBank(std::size_t count, std::uint32_t firstIndex)
        : m_count(count), m_firstIndex(firstIndex) {}

    // Makes the filters and adds them to `owner`'s children.
    void Create(CQVXBaseObj& owner);
    // Takes them out of the children again and lets them go.
    void Release(CQVXBaseObj& owner);

    std::size_t Count() const { return m_count; }

    // The filter of a node (from 1); null outside 1 to Count() or before Create.
    CCOMQVXFilter* Find(std::int32_t node) const;

    void SetVariant(eObjectType unitModel);
    void SetQuality(eQuality quality);

    // The bands in node order, in network order, after what `wire` holds.
    void AppendBands(std::vector<std::uint8_t>& wire) const;
    // The bands from `offset` of `data` (network order), when the data holds all of them.
    void LoadBands(const std::vector<std::uint8_t>& data, std::size_t offset);

  private:
    std::size_t m_count;
    std::uint32_t m_firstIndex;
    std::vector<com::ComPtr<CCOMQVXFilter>> m_filters;
};
