#include "console/shell/controls/elided_label.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QString>

namespace controls {
namespace {

// The room the layout gives decides what is shown; the whole text stays, and the tool tip says
// it whenever the label shows less.
TEST(ElidedLabel, ShortensToItsRoomAndKeepsTheWholeTextInItsToolTip) {
    ElidedLabel label;
    label.show();
    const QString text =
        QStringLiteral("Site: Boardroom    Unit: Ceiling Array West (Device ID 12)");
    label.SetFullText(text);
    label.resize(QFontMetrics(label.font()).horizontalAdvance(text) + 20, 20);
    EXPECT_EQ(label.text(), text);
    EXPECT_TRUE(label.toolTip().isEmpty());

    label.resize(80, 20);
    EXPECT_TRUE(label.text().endsWith(QChar(0x2026))) << label.text().toStdString();
    EXPECT_LE(QFontMetrics(label.font()).horizontalAdvance(label.text()), 80);
    EXPECT_EQ(label.toolTip(), text);
    EXPECT_EQ(label.FullText(), text);
    EXPECT_EQ(label.minimumSizeHint().width(), 0);
    // It asks a layout for the room of its whole text, shortened or not, and given that room it
    // shows the text whole.
    label.resize(label.sizeHint());
    EXPECT_EQ(label.text(), text);
    label.resize(80, 20);

    // A new text is measured against the room it has now.
    label.SetFullText(QStringLiteral("Site: A"));
    EXPECT_EQ(label.text(), QStringLiteral("Site: A"));
    EXPECT_TRUE(label.toolTip().isEmpty());
}

}  // namespace
}  // namespace controls
