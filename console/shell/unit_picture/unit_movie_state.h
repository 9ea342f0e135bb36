#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace shell::unit_picture {

// A channel of the picture: its group letter and number ("M3": 'M', 3).
struct ChannelId {
    char group = 0;
    int channel = 0;

    auto operator<=>(const ChannelId&) const = default;
};

// What the picture shows of one channel; fields a kind does not have stay unset.
struct ChannelShown {
    QString name;
    std::optional<QString> gain;
    std::optional<bool> mute, aec, nc, agc, nom, delay, comp;
    int deviceType = 0;
    bool presetExcluded = false;
    std::optional<bool> presetIncluded;
};

// Everything the console has written into a unit picture, read from the variables' texts.
// Unknown variables and malformed values change nothing.
class UnitMovieState {
  public:
    // False when the variable is unknown or its value malformed (nothing changes then).
    bool Apply(const QString& name, const QString& value);

    const ChannelShown* Channel(ChannelId id) const;
    bool Presence(ChannelId id) const;
    bool Clip(ChannelId id) const;
    // The microphone's gate is open.
    bool Gate(ChannelId id) const;

    bool PresetMode() const { return m_presetMode; }

    bool Connect() const { return m_connect; }

    QColor SkinColor() const { return m_skinColor; }

    // The channel the links start from, and the ones linked to it.
    std::optional<ChannelId> LinkOrigin() const { return m_linkOrigin; }

    const std::vector<ChannelId>& LinkTargets() const { return m_linkTargets; }

  private:
    bool ApplyWrite(const QString& value);
    bool ApplyChannel(ChannelId id, int propId, const QStringList& values);
    bool ApplyLink(const QString& value);
    std::int64_t UnitValue(int propId) const;

    std::map<ChannelId, ChannelShown> m_channels;
    std::map<int, std::int64_t> m_unitValues;
    bool m_presetMode = false;
    bool m_connect = false;
    QColor m_skinColor{Qt::black};
    std::optional<ChannelId> m_linkOrigin;
    std::vector<ChannelId> m_linkTargets;
};

}  // namespace shell::unit_picture
