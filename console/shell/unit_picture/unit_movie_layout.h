#pragma once

#include <QRectF>
#include <QString>
#include <vector>

#include "console/shell/unit_picture/unit_movie_state.h"

namespace shell::unit_picture {

enum class AreaPartKind { Name, Gain, Lamp, DeviceBox, Zoom, Presence, Clip, Include, Exclude };

// One part of a channel's area; a lamp carries its switch's property ordinal and label.
struct AreaPart {
    AreaPart(AreaPartKind kind, QRectF rect, int propId = 0, QString label = {})
        : kind(kind), rect(rect), propId(propId), label(std::move(label)) {}

    AreaPartKind kind;
    QRectF rect;
    int propId;
    QString label;
};

struct AreaOptions {
    // The echo canceller and noise control lamps (all models but one have them).
    bool noiseControls = true;
    int deviceType = 0;
    bool presetMode = false;
};

// Whether the channel is a source of the picture (it carries preset marks).
bool IsSource(ChannelId id);

// The parts of channel `id`'s area `area`, in the order they are painted: name, gain, switch
// lamps, device box, zoom button, preset buttons, presence and clip lamps. The name row holds
// the buttons, the row below the gain and the switches.
std::vector<AreaPart> LayoutArea(ChannelId id, const QRectF& area, const AreaOptions& options);

}  // namespace shell::unit_picture
