/*
 * Draws one line of text in its room, level or turned a quarter to read upwards.
 */
#include "console/shell/controls/painted_texts.h"

#include <QPainter>

namespace controls {

void PaintText(QPainter& painter, const PaintedText& text) {
    painter.save();
    painter.setFont(text.font);
    QRect room = text.room;
    if (text.upwards) {
        // The origin goes to the room's bottom left; after the turn x runs up the screen, so width
        // and height change places.
        painter.translate(room.left(), room.bottom() + 1);
        painter.rotate(-90);
        room = QRect(0, 0, text.room.height(), text.room.width());
    }
    painter.drawText(room, static_cast<int>(text.alignment) | Qt::TextSingleLine, text.text);
    painter.restore();
}

}  // namespace controls
