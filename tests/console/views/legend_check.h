#pragma once

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QRect>

#include "console/views/core_grid.h"

namespace views {

// The legend of `grid` (a matrix strip's or the matrix view's) keeps to `square`: its rows
// apart, and each text right of its sample square and inside the box's pen.
template <typename Grid>
void ExpectLegendKeepsTo(Grid& grid, const QRect& square) {
    const TCoreGrid::LegendLayout legend = grid.Legend();
    EXPECT_TRUE(square.contains(legend.box));
    const QFontMetrics metrics(legend.font);
    EXPECT_LE(metrics.height(), legend.rowHeight + 2) << "rows apart";
    const int textLeft = legend.at.x() + 3 + legend.sample.width() + 3;
    for (const char* text : {"Gated", "Non Gated", "Pre AEC", "Crosspoint"}) {
        EXPECT_LE(textLeft + metrics.horizontalAdvance(QLatin1String(text)), legend.box.right())
            << text;
    }
}

}  // namespace views
