/*
 * Turns a layout of sizes, partner count and scroll offset into the pixel rectangles of a
 * one-channel grid, and maps points back to partners. The constructor decides once whether the
 * partners fit; that flag shifts the bands right to make room for an arrow and limits the visible
 * partners. The rectangles and the hit test share the helpers for left edge, band top and visible
 * width, so they move together. Two lookups translate between channel codes and groups.
 */
#include "console/views/channel_matrix_geometry.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace views {

namespace {

struct ChannelsRow {
    TcgChannels channels;
    eGroup group;
};

// Both lookups take the first match, so a code or group listed twice would no longer translate
// there and back.
constexpr ChannelsRow kChannels[] = {
    {cGRP_L, grp_L},
    {cGRP_O, grp_O},
    {cGRP_M, grp_M},
    {cGRP_EBUSAUDIO, grp_E},
    {cGRP_P, grp_P},
    {cGRP_FADER, grp_F},
    {cGRP_TELCOTX, grp_TELCOTX},
    {cGRP_TELCORX, grp_TELCORX},
};

// The bands from the top: names, buttons, cells for lpTop; cells, buttons, names for lpBottom.
enum Band { kNames, kButtons, kCells };

}  // namespace

eGroup GroupOfChannels(TcgChannels channels) {
    for (const ChannelsRow& row : kChannels) {
        if (row.channels == channels) {
            return row.group;
        }
    }
    return grp_UNKNOWN;
}

TcgChannels ChannelsOfGroup(int group) {
    for (const ChannelsRow& row : kChannels) {
        if (row.group == group) {
            return row.channels;
        }
    }
    throw std::invalid_argument("Invalid group type: " + std::to_string(group));
}

ChannelMatrixGeometry::ChannelMatrixGeometry(const ChannelMatrixLayout& layout) : m_l(layout) {
    m_narrow = m_l.client.width() < NeededWidth();
}

// With 16 partners 16 wide, no border and a label size of 80 this is 256 + 80 - 1 = 335, so a
// client 334 wide is narrow and one of 335 is not.
int ChannelMatrixGeometry::NeededWidth() const {
    return m_l.partners * m_l.cellWidth + m_l.border + m_l.labelSize - 1;
}

int ChannelMatrixGeometry::BandsLeft() const {
    return m_l.border + m_l.labelSize + (m_narrow ? m_l.cellWidth : 0);
}

// When narrow, only whole cells between the two arrows count: a client 300 wide leaves 300 - 80 -
// 32 = 188, which is 11 cells of 16. The cell width must not be zero.
int ChannelMatrixGeometry::VisiblePartners() const {
    if (!m_narrow) {
        return m_l.partners;
    }
    const int room = m_l.client.width() - 2 * m_l.border - m_l.labelSize - 2 * m_l.cellWidth;
    return std::max(0, room / m_l.cellWidth);
}

int ChannelMatrixGeometry::VisibleWidth() const {
    return VisiblePartners() * m_l.cellWidth;
}

int ChannelMatrixGeometry::BandTop(int band) const {
    const int b = m_l.border;
    const int l = m_l.labelSize;
    const int h = m_l.cellHeight;
    if (m_l.labelPosition == lpTop) {
        return band == kNames ? b : band == kButtons ? b + l : b + l + h;
    }
    return band == kCells ? b : band == kButtons ? b + h : b + 2 * h;
}

QRect ChannelMatrixGeometry::NameBand() const {
    return {BandsLeft(), BandTop(kNames), VisibleWidth(), m_l.labelSize};
}

QRect ChannelMatrixGeometry::ButtonRow() const {
    return {BandsLeft(), BandTop(kButtons), VisibleWidth(), m_l.cellHeight};
}

QRect ChannelMatrixGeometry::CellRow() const {
    return {BandsLeft(), BandTop(kCells), VisibleWidth(), m_l.cellHeight};
}

QRect ChannelMatrixGeometry::OwnNameRect() const {
    return {m_l.border, BandTop(kCells), m_l.labelSize, m_l.cellHeight};
}

QRect ChannelMatrixGeometry::LegendSquare() const {
    return {m_l.border, BandTop(kNames), m_l.labelSize, m_l.labelSize};
}

QRect ChannelMatrixGeometry::LeftArrow() const {
    if (!m_narrow) {
        return {};
    }
    // The button and cell rows adjoin in either label position, so an arrow starts at the upper
    // one and spans both.
    const int top = std::min(BandTop(kButtons), BandTop(kCells));
    return {m_l.border + m_l.labelSize, top, m_l.cellWidth, 2 * m_l.cellHeight};
}

QRect ChannelMatrixGeometry::RightArrow() const {
    if (!m_narrow) {
        return {};
    }
    const int top = std::min(BandTop(kButtons), BandTop(kCells));
    return {BandsLeft() + VisibleWidth(), top, m_l.cellWidth, 2 * m_l.cellHeight};
}

// Partners count from 1 and a negative offset moves them left. The result is not clipped, so a
// scrolled partner can lie outside the visible bands.
int ChannelMatrixGeometry::PartnerLeft(int partner) const {
    return BandsLeft() + (partner - 1) * m_l.cellWidth + m_l.xOffset;
}

QRect ChannelMatrixGeometry::CellRect(int partner) const {
    return {PartnerLeft(partner), BandTop(kCells), m_l.cellWidth, m_l.cellHeight};
}

QRect ChannelMatrixGeometry::ButtonRect(int partner) const {
    return {PartnerLeft(partner), BandTop(kButtons), m_l.cellWidth, m_l.cellHeight};
}

QRect ChannelMatrixGeometry::NameRect(int partner) const {
    return {PartnerLeft(partner), BandTop(kNames), m_l.cellWidth, m_l.labelSize};
}

bool ChannelMatrixGeometry::LeftArrowActive() const {
    const bool back = m_l.xOffset < 0;
    // With 16 cells of 16 and 176 visible pixels, 176 < 255 holds at offset 0; at -80 it is 176 <
    // 175, so scrolling ends there.
    const bool forward = VisibleWidth() < m_l.partners * m_l.cellWidth + m_l.xOffset - 1;
    return m_l.reverseScroll ? forward : back;
}

bool ChannelMatrixGeometry::RightArrowActive() const {
    const bool back = m_l.xOffset < 0;
    const bool forward = VisibleWidth() < m_l.partners * m_l.cellWidth + m_l.xOffset - 1;
    return m_l.reverseScroll ? back : forward;
}

ChannelHit ChannelMatrixGeometry::HitTest(QPoint p) const {
    int partner = 0;
    if (p.x() >= BandsLeft() && p.x() < BandsLeft() + VisibleWidth()) {
        // With the bands at 96 and an offset of -32, x = 100 gives 36 / 16 + 1 = partner 3.
        partner = (p.x() - BandsLeft() - m_l.xOffset) / m_l.cellWidth + 1;
        if (partner > m_l.partners) {
            partner = 0;
        }
    }
    if (partner > 0) {
        if (CellRow().contains(p)) {
            return {czCells, partner};
        }
        if (ButtonRow().contains(p)) {
            return {czButtons, partner};
        }
        if (NameBand().contains(p)) {
            return {czNames, partner};
        }
    }
    if (OwnNameRect().contains(p)) {
        return {czOwnName, 0};
    }
    // The arrows and the legend square also end here, so a caller has to test those rectangles
    // itself.
    return {};
}

}  // namespace views
