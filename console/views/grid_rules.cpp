/*
 * Decides and converts what the matrix grids show: channel kinds, status steps, button texts,
 * shades, levels and column order. The functions share no state and work from their arguments
 * alone, so they can be called in any order. DisplayColumnOf and MatrixColumnOf undo each other
 * and must be changed together.
 */
#include "console/views/grid_rules.h"

#include <algorithm>

#include "service/idl/object_types.h"

namespace views {

TChannelType ChannelTypeOfGroup(int group) {
    switch (group) {
        case grp_M:
            return ctMic;
        case grp_O:
            return ctLineOutput;
        case grp_TELCOTX:
            return ctTelcoTx;
        case grp_TELCORX:
            return ctTelcoRx;
        case grp_P:
            return ctProcess;
        case grp_F:
            return ctFader;
        case grp_E:
            return ctExpBus;
        // Line inputs land here, along with any group not named above.
        default:
            return ctLineInput;
    }
}

int NextCrosspointStatus(int status, bool microphoneRow, int model) {
    if (!microphoneRow) {
        switch (status) {
            case MTRX_DISABLED:
                return MTRX_ENABLED;
            case MTRX_ENABLED:
                return MTRX_DISABLED;
            default:
                return status;
        }
    }
    switch (status) {
        case MTRX_DISABLED:
            return MTRX_GATED;
        case MTRX_GATED:
            return MTRX_NONGATED;
        case MTRX_NONGATED:
            return model == 6 ? MTRX_DISABLED : MTRX_PREAEC;
        case MTRX_PREAEC:
            return MTRX_DISABLED;
        default:
            return status;
    }
}

QString ChannelButtonText(int group, int channel) {
    QChar first;
    switch (group) {
        case grp_O:
        case grp_M:
        case grp_L:
        case grp_F:
        case grp_V:
            first = QLatin1Char('1');
            break;
        case grp_P:
            first = QLatin1Char('A');
            break;
        case grp_E:
            first = QLatin1Char('O');
            break;
        case grp_TELCOTX:
            first = QLatin1Char('T');
            break;
        case grp_TELCORX:
            first = QLatin1Char('R');
            break;
        default:
            first = QLatin1Char('*');
            break;
    }
    const QChar text(first.unicode() + channel - 1);
    // Codes run on past '9': channel 10 gives ':', and 58 - 48 makes it 10. The digit test matters
    // for '*', which also reaches ':' at channel 17 but stays one character.
    if (text.unicode() > '9' && text.unicode() <= '9' + 4 && first.isDigit()) {
        return QString::number(text.unicode() - '0');
    }
    return QString(text);
}

// A height of 0 or less means no limit. When not even the dots fit, they are returned alone.
QString ShortenToHeight(const QString& text, const QFontMetrics& metrics, int height) {
    if (height <= 0 || metrics.horizontalAdvance(text) <= height) {
        return text;
    }
    const QString dots = QStringLiteral("...");
    QString shortened = text;
    while (!shortened.isEmpty() &&
           metrics.horizontalAdvance(shortened) + metrics.horizontalAdvance(dots) > height) {
        shortened.chop(1);
    }
    return shortened + dots;
}

QFont ArialFont(int points) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(points);
    return font;
}

// Percent has to stay within 0 to 100, since a byte above 255 makes the colour invalid. The alpha
// is not carried over.
QColor ShadedColor(const QColor& color, int percent) {
    return QColor(
        color.red() * percent / 100, color.green() * percent / 100, color.blue() * percent / 100);
}

double SteppedLevel(double level, double increment, bool up) {
    return up ? std::min(level + increment, 12.0) : std::max(level - increment, -60.0);
}

// Takes the virtual references to be the last matrix columns. With firstVirtual 9, matrix columns
// 9 to 12 show at 1 to 4, and column 3 moves to 7.
int DisplayColumnOf(int matrixCol, int firstVirtual) {
    return matrixCol < firstVirtual ? matrixCol + kVirtualColumns : matrixCol + 1 - firstVirtual;
}

int MatrixColumnOf(int displayCol, int firstVirtual) {
    return displayCol > kVirtualColumns ? displayCol - kVirtualColumns
                                        : displayCol + firstVirtual - 1;
}

}  // namespace views
