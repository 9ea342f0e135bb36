#pragma once

#include <QPoint>
#include <optional>

#include "console/shell/unit_picture/svg_unit_movie.h"
#include "console/views/unit_view.h"

namespace test {

// What the unit view's picture mouse handlers receive when the pointer moves onto `channel`
// and the button is released there (a real click on the picture's drawing would also press the
// drawn button under the pointer). The point clicked, in the picture's coordinates; none when
// the picture shows no such channel.
inline std::optional<QPoint> ClickPictureChannel(views::TfrmUnitView& view,
                                                 shell::unit_picture::ChannelId channel) {
    const auto* movie = dynamic_cast<shell::unit_picture::SvgUnitMovie*>(view.Picture().Player());
    if (!movie) {
        return std::nullopt;
    }
    const auto areas = movie->Areas();
    const auto area = areas.find(channel);
    if (area == areas.end()) {
        return std::nullopt;
    }
    const QPoint at = movie->mapTo(&view.Picture(), area->second.center().toPoint());
    view.PictureMouseMove(at);
    view.PictureMouseUp(at);
    return at;
}

}  // namespace test
