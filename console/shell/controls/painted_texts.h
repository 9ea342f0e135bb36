#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <vector>

class QPainter;

namespace controls {

// One text a control paints itself: the text whole, the room its layout gives it (in the
// control's coordinates), its font and its place in the room. A text turned to read upwards
// runs up the room's height; its alignment is along the text (left: at the room's bottom).
struct PaintedText {
    QString text;
    QRect room;
    QFont font;
    Qt::Alignment alignment = Qt::AlignCenter;
    bool upwards = false;
};

// Paints `text` on one line in its room, cut at the room's edges: a layout that gives every
// text the room its font needs shows it whole.
void PaintText(QPainter& painter, const PaintedText& text);

// A control that paints texts of its own: the texts its paint draws, from the same layout, so
// that a check can compare each with its room and with the others. GUI thread.
class PaintsTexts {
  public:
    virtual ~PaintsTexts() = default;

    // The texts as the control paints them at its present size and contents, those it shows
    // only (not the rows scrolled away).
    virtual std::vector<PaintedText> PaintedTexts() const = 0;
};

}  // namespace controls
