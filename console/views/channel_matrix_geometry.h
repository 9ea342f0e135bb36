#pragma once

#include <QRect>
#include <QSize>

#include "service/idl/object_types.h"

namespace views {

// The channel groups a one-channel grid can show, and their codes.
enum TcgChannels : int {
    cGRP_L = 0,
    cGRP_O = 1,
    cGRP_M = 2,
    cGRP_EBUSAUDIO = 3,
    cGRP_P = 4,
    cGRP_FADER = 5,
    cGRP_TELCOTX = 6,
    cGRP_TELCORX = 7,
};

eGroup GroupOfChannels(TcgChannels channels);
// Throws std::invalid_argument "Invalid group type: <code>" for a group outside the table.
TcgChannels ChannelsOfGroup(int group);

enum TcgLabelPosition : int { lpTop = 0, lpBottom = 1 };

// What a point of the one-channel grid lies on, in the order it is tested.
enum TChannelZone : int {
    czNone = 0,
    czOwnName = 1,
    czCells = 2,
    czButtons = 3,
    czNames = 4,
};

struct ChannelMatrixLayout {
    QSize client;
    int border = 0;
    int labelSize = 80;
    int cellWidth = 16;
    int cellHeight = 16;
    int partners = 0;
    TcgLabelPosition labelPosition = lpTop;
    int xOffset = 0;
    bool reverseScroll = false;
};

struct ChannelHit {
    TChannelZone zone = czNone;
    int partner = 0;
    friend bool operator==(const ChannelHit&, const ChannelHit&) = default;
};

// The bands of the one-channel grid: the partners' names, their buttons and the crosspoint
// cells across (names on top for a destination, at the bottom for a source), beside a left
// column with the legend and the channel's own name; arrows when the partners do not fit.
class ChannelMatrixGeometry {
  public:
    explicit ChannelMatrixGeometry(const ChannelMatrixLayout& layout);

    // The width every partner needs.
    int NeededWidth() const;

    bool Narrow() const { return m_narrow; }

    int BandsLeft() const;
    int VisiblePartners() const;

    QRect NameBand() const;
    QRect ButtonRow() const;
    QRect CellRow() const;
    QRect OwnNameRect() const;
    QRect LegendSquare() const;
    QRect LeftArrow() const;
    QRect RightArrow() const;

    QRect CellRect(int partner) const;
    QRect ButtonRect(int partner) const;
    QRect NameRect(int partner) const;

    bool LeftArrowActive() const;
    bool RightArrowActive() const;

    ChannelHit HitTest(QPoint point) const;

  private:
    int PartnerLeft(int partner) const;
    int VisibleWidth() const;
    int BandTop(int band) const;

    ChannelMatrixLayout m_l;
    bool m_narrow = false;
};

}  // namespace views
