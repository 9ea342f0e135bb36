#include "console/shell/unit_picture/unit_movie_layout.h"

#include <algorithm>
#include <iterator>
#include <map>

namespace shell::unit_picture {

namespace {

struct LampSpec {
    int propId;
    const char* label;
    bool noiseControl;
};

constexpr LampSpec kMute{63, "MUTE", false};
constexpr LampSpec kAec{87, "AEC", true};
constexpr LampSpec kNc{90, "NC", true};
constexpr LampSpec kAgc{64, "AGC", false};
constexpr LampSpec kNom{159, "NOM", false};
constexpr LampSpec kDelay{128, "DLY", false};
constexpr LampSpec kComp{121, "CMP", false};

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
// Share of the area's height taken by the name row.
constexpr double kTopShare = 0.5;
constexpr double kPadShare = 0.08;
constexpr double kGainShare = 0.3;
constexpr double kLampAspect = 2.4;

bool HasDeviceBox(char group) {
    return group == 'M' || group == 'L' || group == 'O';
}

}  // namespace

bool IsSource(ChannelId id) {
    return id.group == 'M' || id.group == 'L' || id.group == 'R' ||
           (id.group == 'E' && id.channel <= kBusChannels);
}

std::vector<AreaPart> LayoutArea(ChannelId id, const QRectF& area, const AreaOptions& options) {
    std::vector<AreaPart> parts;
    const double pad = area.height() * kPadShare;
    const QRectF inner = area.adjusted(pad, pad, -pad, -pad);
    const double topHeight = inner.height() * kTopShare;
    const QRectF top(inner.left(), inner.top(), inner.width(), topHeight - pad / 2);
    const QRectF bottom(
        inner.left(), inner.top() + topHeight, inner.width(), inner.height() - topHeight);
    const auto lamps = LampsByGroup().find(id.group);
    const bool active = lamps != LampsByGroup().end();

    QRectF name = top;
    const double square = top.height();
    std::vector<AreaPart> topRight;
    if (active) {
        topRight.push_back({AreaPartKind::Zoom, {}});
    }
    if (options.presetMode && IsSource(id)) {
        topRight.push_back({AreaPartKind::Exclude, {}});
        topRight.push_back({AreaPartKind::Include, {}});
    }
    for (AreaPart& part : topRight) {
        part.rect = QRectF(name.right() - square, name.top(), square, square);
        name.setRight(part.rect.left() - pad / 2);
    }
    if (HasDeviceBox(id.group) && options.deviceType > 0) {
        const QRectF box(name.left(), name.top(), square * 1.4, square);
        name.setLeft(box.right() + pad / 2);
        parts.push_back(AreaPart{AreaPartKind::DeviceBox, box});
    }
    parts.insert(parts.begin(), AreaPart{AreaPartKind::Name, name});
    if (!active) {
        parts.insert(parts.end(), topRight.begin(), topRight.end());
        return parts;
    }

    const QRectF gain(bottom.left(), bottom.top(), bottom.width() * kGainShare, bottom.height());
    parts.insert(parts.begin() + 1, AreaPart{AreaPartKind::Gain, gain});
    const double dot = bottom.height() * 0.7;
    const QRectF clip(bottom.right() - dot, bottom.center().y() - dot / 2, dot, dot);
    const QRectF presence = clip.translated(-dot - pad, 0);
    double x = gain.right() + pad;
    const double room = presence.left() - pad - x;
    std::vector<LampSpec> shown;
    std::copy_if(lamps->second.begin(),
                 lamps->second.end(),
                 std::back_inserter(shown),
                 [&](const LampSpec& lamp) { return options.noiseControls || !lamp.noiseControl; });
    const double lampWidth =
        std::min(bottom.height() * kLampAspect,
                 (room - pad * double(shown.size())) / std::max<double>(1.0, double(shown.size())));
    std::vector<AreaPart> lampParts;
    for (const LampSpec& lamp : shown) {
        lampParts.push_back({AreaPartKind::Lamp,
                             QRectF(x, bottom.top(), lampWidth, bottom.height()),
                             lamp.propId,
                             QString::fromLatin1(lamp.label)});
        x += lampWidth + pad;
    }
    parts.insert(parts.begin() + 2, lampParts.begin(), lampParts.end());
    parts.insert(parts.end(), topRight.begin(), topRight.end());
    parts.push_back(AreaPart{AreaPartKind::Presence, presence});
    parts.push_back(AreaPart{AreaPartKind::Clip, clip});
    return parts;
}

}  // namespace shell::unit_picture
