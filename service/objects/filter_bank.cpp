/*
 * Owns a channel's filters and moves their bands to and from the channel's record block. Create
 * must run before the other calls have anything to work on, and Release undoes it; the filters are
 * held both here and as the owner's children.
 */
#include "service/objects/filter_bank.h"

namespace {

constexpr int kFilterLevel = 2;
constexpr std::size_t kBandSize = sizeof(sFilterBand);

}  // namespace

void FilterBank::Create(CQVXBaseObj& owner) {
    m_filters.clear();
    for (std::size_t n = 1; n <= m_count; ++n) {
        com::ComPtr<CCOMQVXFilter> filter = CCOMQVXFilter::CreateObject();
        filter->SetNode(static_cast<std::int16_t>(n));
        // The filter has to be a child before RefreshAddress can take its address from the owner.
        // With a first index of 10, node 1 gets index 11.
        owner.AddChild(filter.Get(), kFilterLevel, m_firstIndex + static_cast<std::uint32_t>(n));
        filter->RefreshAddress();
        filter->SetVariant(owner.GetUnitModel());
        m_filters.push_back(std::move(filter));
    }
}

void FilterBank::Release(CQVXBaseObj& owner) {
    // The filters leave the owner while m_filters still holds them.
    for (const com::ComPtr<CCOMQVXFilter>& filter : m_filters) {
        owner.RemoveChild(filter.Get());
    }
    m_filters.clear();
}

CCOMQVXFilter* FilterBank::Find(std::int32_t node) const {
    // The sign is tested before the cast, which would turn a negative node into a huge index.
    if (node < 1 || static_cast<std::size_t>(node) > m_filters.size()) {
        return nullptr;
    }
    return m_filters[static_cast<std::size_t>(node) - 1].Get();
}

void FilterBank::SetVariant(eObjectType unitModel) {
    for (const com::ComPtr<CCOMQVXFilter>& filter : m_filters) {
        filter->SetVariant(unitModel);
    }
}

void FilterBank::SetQuality(eQuality quality) {
    for (const com::ComPtr<CCOMQVXFilter>& filter : m_filters) {
        filter->SetQuality(quality);
    }
}

void FilterBank::AppendBands(std::vector<std::uint8_t>& wire) const {
    for (const com::ComPtr<CCOMQVXFilter>& filter : m_filters) {
        wire.resize(wire.size() + kBandSize);
        // The span is taken after the resize, which may move the buffer.
        filter->StoreBand(
            std::span<std::uint8_t, kBandSize>(wire.data() + wire.size() - kBandSize, kBandSize));
    }
}

void FilterBank::LoadBands(const std::vector<std::uint8_t>& data, std::size_t offset) {
    // Short data loads no band at all: four filters need 40 bytes from the offset.
    if (data.size() < offset + kBandSize * m_filters.size()) {
        return;
    }
    for (const com::ComPtr<CCOMQVXFilter>& filter : m_filters) {
        filter->LoadBand(std::span<const std::uint8_t, kBandSize>(data.data() + offset, kBandSize));
        offset += kBandSize;
    }
}
