/*
 * Splits one channel's area into two rows of parts, sized from the area's height so that they
 * scale with it. The group letter selects a lamp table, and a group found there also gets zoom,
 * gain, presence and clip parts. The options then add or drop the device box, the preset buttons
 * and the noise lamps. Nothing is kept between calls, so the same arguments give the same parts.
 */
#include "console/shell/unit_picture/unit_movie_layout.h"

#include <algorithm>
#include <iterator>
#include <map>

namespace shell::unit_picture {

namespace {

struct LampSpec {
    int propId;
    const char* label;
    // Lamps marked true are left out of the row when the noiseControls option is off.
    bool noiseControl;
};

constexpr LampSpec kMute{63, "MUTE", false};
constexpr LampSpec kAec{87, "AEC", true};
constexpr LampSpec kNc{90, "NC", true};
constexpr LampSpec kAgc{64, "AGC", false};
constexpr LampSpec kNom{159, "NOM", false};
constexpr LampSpec kDelay{128, "DLY", false};
constexpr LampSpec kComp{121, "CMP", false};

// Being listed here is what makes a group active in LayoutArea. Each list needs a lamp that is not
// a noise control, because the lamp width is divided by the number shown.
const std::map<char, std::vector<LampSpec>>& LampsByGroup() {
    static const std::map<char, std::vector<LampSpec>> lamps{
        {'M', {kMute, kAec, kNc}},
        {'L', {kMute, kAgc}},
        {'R', {kMute, kNc}},
        {'P', {kDelay, kComp, kMute}},
        {'F', {kMute}},
        {'O', {kNom, kMute}},
        {'T', {kNom, kMute}},
    };
    return lamps;
}

constexpr int kBusChannels = 12;
constexpr double kPadShare = 0.07;
constexpr double kGainShare = 0.3;
constexpr double kLampAspect = 2.6;
constexpr double kBoxAspect = 1.4;
constexpr double kDotShare = 0.7;

bool HasDeviceBox(char group) {
    return group == 'M' || group == 'L' || group == 'O';
}

}  // namespace

// Group E counts only up to channel 12: E12 is a source, E13 is not.
bool IsSource(ChannelId id) {
    return id.group == 'M' || id.group == 'L' || id.group == 'R' ||
           (id.group == 'E' && id.channel <= kBusChannels);
}

std::vector<AreaPart> LayoutArea(ChannelId id, const QRectF& area, const AreaOptions& options) {
    const double pad = area.height() * kPadShare;
    const QRectF inner = area.adjusted(pad, pad, -pad, -pad);
    // For a height of 100, pad is 7, inner is 86 high and each row is 39.5.
    const double rowHeight = (inner.height() - pad) / 2;
    const auto lamps = LampsByGroup().find(id.group);
    const bool active = lamps != LampsByGroup().end();
    // Presence above clip in a strip at the right edge; the two rows end before it.
    const double dot = active ? rowHeight * kDotShare : 0.0;
    const double right = active ? inner.right() - dot - pad : inner.right();
    QRectF top(inner.left(), inner.top(), right - inner.left(), rowHeight);
    const QRectF bottom(top.left(), inner.bottom() - rowHeight, top.width(), rowHeight);

    std::vector<AreaPart> parts{AreaPart{AreaPartKind::Name, {}}};
    std::vector<AreaPart> buttons;
    if (active) {
        buttons.push_back(AreaPart{AreaPartKind::Zoom, {}});
    }
    if (options.presetMode && IsSource(id)) {
        buttons.push_back(AreaPart{AreaPartKind::Exclude, {}});
        buttons.push_back(AreaPart{AreaPartKind::Include, {}});
    }
    // Buttons are placed from the right edge inwards, so Zoom, pushed first, ends up rightmost.
    // Each one shortens top, and what remains becomes the name's rectangle.
    for (AreaPart& button : buttons) {
        button.rect = QRectF(top.right() - rowHeight, top.top(), rowHeight, rowHeight);
        top.setRight(button.rect.left() - pad);
    }
    if (HasDeviceBox(id.group) && options.deviceType > 0) {
        const QRectF box(top.left(), top.top(), rowHeight * kBoxAspect, rowHeight);
        top.setLeft(box.right() + pad);
        buttons.insert(buttons.begin(), AreaPart{AreaPartKind::DeviceBox, box});
    }
    parts.front().rect = top;
    if (active) {
        const QRectF gain(bottom.left(), bottom.top(), bottom.width() * kGainShare, rowHeight);
        parts.push_back(AreaPart{AreaPartKind::Gain, gain});
        std::vector<LampSpec> shown;
        std::copy_if(
            lamps->second.begin(),
            lamps->second.end(),
            std::back_inserter(shown),
            [&](const LampSpec& lamp) { return options.noiseControls || !lamp.noiseControl; });
        const double room = bottom.right() - gain.right();
        // Each lamp takes width plus pad, so the last ends at or before bottom.right(). With 176
        // of room, a pad of 7 and three lamps, each is about 51.7 wide, unless the aspect limit is
        // smaller.
        const double width = std::min(rowHeight * kLampAspect, room / double(shown.size()) - pad);
        double x = gain.right() + pad;
        for (const LampSpec& lamp : shown) {
            parts.push_back(AreaPart{AreaPartKind::Lamp,
                                     QRectF(x, bottom.top(), width, rowHeight),
                                     lamp.propId,
                                     QString::fromLatin1(lamp.label)});
            x += width + pad;
        }
    }
    parts.insert(parts.end(), buttons.begin(), buttons.end());
    if (active) {
        const double x = inner.right() - dot;
        parts.push_back(
            AreaPart{AreaPartKind::Presence, QRectF(x, top.center().y() - dot / 2, dot, dot)});
        parts.push_back(
            AreaPart{AreaPartKind::Clip, QRectF(x, bottom.center().y() - dot / 2, dot, dot)});
    }
    return parts;
}

}  // namespace shell::unit_picture
