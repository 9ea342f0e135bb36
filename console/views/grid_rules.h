#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPoint>
#include <QString>

namespace views {

// The kinds of channel a grid's labels answer clicks for.
enum TChannelType : int {
    ctMic,
    ctLineInput,
    ctLineOutput,
    ctTelcoTx,
    ctTelcoRx,
    ctProcess,
    ctFader,
    ctExpBus,
};

// A set of TChannelType, one bit each.
using TChannelTypeSet = unsigned;

constexpr TChannelTypeSet ChannelTypeBit(TChannelType type) {
    return 1u << type;
}

inline constexpr TChannelTypeSet kAllChannelTypes = (1u << (ctExpBus + 1)) - 1;

TChannelType ChannelTypeOfGroup(int group);

// The status a crosspoint click moves to: microphone rows run 0, 4, 3, 5, 0 (no 5 on model
// 6), other rows 0, 1, 0; toggle and invalid stay.
int NextCrosspointStatus(int status, bool microphoneRow, int model);

// The one-character text of a channel button: the group's letter plus the channel less 1,
// with "10" to "13" after "9".
QString ChannelButtonText(int group, int channel);

// A column name written along a label band of `height` pixels: when it is longer, characters
// go from its end until it and "..." fit.
QString ShortenToHeight(const QString& text, const QFontMetrics& metrics, int height);

// Arial at a point size: the grids' fonts.
QFont ArialFont(int points);

// A colour with each byte scaled to `percent` of itself, rounded down.
QColor ShadedColor(const QColor& color, int percent);

// A crosspoint level one keyboard step up or down, kept within -60..12 dB.
double SteppedLevel(double level, double increment, bool up);

// Virtual-column mode shows the four virtual references first: a matrix column's display
// column, and back, with `firstVirtual` the matrix column of virtual reference 1.
inline constexpr int kVirtualColumns = 4;
int DisplayColumnOf(int matrixCol, int firstVirtual);
int MatrixColumnOf(int displayCol, int firstVirtual);

// The next enabled cell from `from` in the direction (dx, dy) within cols x rows (from 1);
// (0, 0) when no enabled cell lies that way.
template <typename Enabled>
QPoint NextEnabledCell(QPoint from, int dx, int dy, int cols, int rows, Enabled enabled) {
    QPoint at = from;
    for (;;) {
        at += QPoint(dx, dy);
        if (at.x() < 1 || at.x() > cols || at.y() < 1 || at.y() > rows) {
            return {};
        }
        if (enabled(at.x(), at.y())) {
            return at;
        }
    }
}

}  // namespace views
