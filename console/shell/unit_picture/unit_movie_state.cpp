/*
 * Turns the name and value texts written to a unit picture into typed state that the picture can
 * query. Apply picks a handler by variable name; a "Write" is split into a property number, a
 * channel and data, and then lands either in the unit-wide numbers or, through a table of field
 * orders, in one channel's entry. The queries read those two maps back, testing one bit per
 * channel for presence, clip and gate. Writes may come in any order, because a channel's entry is
 * created by its first write and an unwritten number reads as 0.
 */
#include "console/shell/unit_picture/unit_movie_state.h"

#include <QStringList>

#include "console/shell/unit_picture/flash_text.h"

namespace shell::unit_picture {

namespace {

constexpr int kGateStatus = -2;
constexpr int kPresetExclude = -12;
constexpr int kExtType = 101;
// The range is inclusive and holds six presence masks, 186 to 191, followed by their six clip
// masks, 192 to 197.
constexpr int kFirstUnitValue = 186;
constexpr int kLastUnitValue = 197;
// Expansion-bus channels 1 to 12 come from the bus; their output names are channels 13 to 24.
constexpr int kBusOutputOffset = 12;

// Which values of a channel kind a "Write" carries, in their order.
enum class Field { Name, OutputName, Gain, Mute, AEC, NC, AGC, NOM, Delay, Comp };

struct WriteForm {
    int propId;
    std::vector<Field> fields;
};

// The place in a list is the place in the '^' data, so reordering a list sends texts to the wrong
// fields. For -8, "4^1^Hall" gives gain "4", mute from "1" and the name "Hall".
const std::vector<WriteForm>& WriteForms() {
    static const std::vector<WriteForm> forms{
        {-3, {Field::Name, Field::Gain, Field::AEC, Field::NC, Field::Mute}},
        {-4, {Field::Name, Field::Gain, Field::Mute, Field::AGC}},
        {-5, {Field::Name, Field::Gain, Field::Mute, Field::NC}},
        {-6, {Field::Name, Field::OutputName}},
        {-7, {Field::Delay, Field::Comp, Field::Gain, Field::Mute, Field::Name}},
        {-8, {Field::Gain, Field::Mute, Field::Name}},
        {-10, {Field::NOM, Field::Mute, Field::Gain, Field::Name}},
        {-11, {Field::NOM, Field::Mute, Field::Gain, Field::Name}},
    };
    return forms;
}

// The unit value holding a group's presence; its clip value is six further.
std::optional<int> PresenceValue(char group) {
    // 'M' and 'L' read the same mask. A group without a case has no value, and Presence and Clip
    // then answer false.
    switch (group) {
        case 'M':
        case 'L':
            return 186;
        case 'O':
            return 187;
        case 'P':
            return 188;
        case 'F':
            return 189;
        case 'R':
            return 190;
        case 'T':
            return 191;
        default:
            return std::nullopt;
    }
}

constexpr int kClipOffset = 6;
// Channels 1 to 63 use bits 0 to 62 of the signed 64-bit number, which leaves the sign bit out.
constexpr int kMaskBits = 63;

// The number is checked for being an integer but not for its range; the mask queries do that
// themselves.
std::optional<ChannelId> ParseChannel(QStringView letter, QStringView number) {
    bool ok = false;
    const int channel = number.toInt(&ok);
    if (!ok || letter.isEmpty() || GroupOfLetter(letter) == 0) {
        return std::nullopt;
    }
    return ChannelId{static_cast<char>(letter.front().toLatin1()), channel};
}

// An output name goes into the same member as a name, since ApplyChannel has already moved the
// target to the output's channel.
void SetField(ChannelShown& shown, Field field, const QString& text) {
    switch (field) {
        case Field::Name:
        case Field::OutputName:
            shown.name = text;
            break;
        case Field::Gain:
            shown.gain = text;
            break;
        case Field::Mute:
            shown.mute = StrToFlashBool(text);
            break;
        case Field::AEC:
            shown.aec = StrToFlashBool(text);
            break;
        case Field::NC:
            shown.nc = StrToFlashBool(text);
            break;
        case Field::AGC:
            shown.agc = StrToFlashBool(text);
            break;
        case Field::NOM:
            shown.nom = StrToFlashBool(text);
            break;
        case Field::Delay:
            shown.delay = StrToFlashBool(text);
            break;
        case Field::Comp:
            shown.comp = StrToFlashBool(text);
            break;
    }
}

}  // namespace

bool UnitMovieState::Apply(const QString& name, const QString& value) {
    if (name == u"Write") {
        return ApplyWrite(value);
    }
    // The conditional yields the member itself, so the one assignment serves both variables.
    if (name == u"PresetMode" || name == u"Connect") {
        (name == u"PresetMode" ? m_presetMode : m_connect) = StrToFlashBool(value);
        return true;
    }
    if (name == u"SkinColor") {
        bool ok = false;
        const std::uint32_t bgr = value.mid(2).toUInt(&ok, 16);
        if (!value.startsWith(u"0x") || !ok) {
            return false;
        }
        // Red is the lowest byte: "0x102030" gives red 48, green 32 and blue 16. Bits above the
        // lowest 24 are ignored.
        m_skinColor = QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
        return true;
    }
    if (name == u"SetPreset") {
        const QStringList fields = value.split(QLatin1Char('|'));
        const auto id = fields.size() == 3 ? ParseChannel(fields[0], fields[1]) : std::nullopt;
        if (!id) {
            return false;
        }
        m_channels[*id].presetIncluded = StrToFlashBool(fields[2]);
        return true;
    }
    if (name == u"AddLink") {
        return ApplyLink(value);
    }
    // Targets pile up with each AddLink, repeats included, while a new origin replaces the old
    // one, so a fresh set of links has to start with this.
    if (name == u"ClearLinks") {
        m_linkOrigin.reset();
        m_linkTargets.clear();
        return true;
    }
    return false;
}

// For "M|12|1" the bars are at 1 and 4, so the number is the 4 - 1 - 1 = 2 characters from
// position 2. The rest after the second bar is the flag that tells origin from target.
bool UnitMovieState::ApplyLink(const QString& value) {
    const qsizetype first = value.indexOf(QLatin1Char('|'));
    const qsizetype second = value.indexOf(QLatin1Char('|'), first + 1);
    const auto id = first < 0 || second < 0
                        ? std::nullopt
                        : ParseChannel(QStringView(value).left(first),
                                       QStringView(value).mid(first + 1, second - first - 1));
    if (!id) {
        return false;
    }
    if (StrToFlashBool(QStringView(value).mid(second + 1))) {
        m_linkOrigin = *id;
    } else {
        m_linkTargets.push_back(*id);
    }
    return true;
}

// The fourth part must be there but is not read.
bool UnitMovieState::ApplyWrite(const QString& value) {
    const QStringList parts = value.split(QLatin1Char('|'));
    if (parts.size() < 5) {
        return false;
    }
    bool ok = false;
    const int propId = parts[0].toInt(&ok);
    const auto id = ParseChannel(parts[1], parts[2]);
    if (!ok || !id) {
        return false;
    }
    // The data is everything after the fourth '|'.
    const QString data = parts.mid(4).join(QLatin1Char('|'));
    // These numbers belong to the whole unit, yet the text must still name a valid channel to get
    // this far. Data that is not a decimal integer leaves the old number in place.
    if ((propId >= kFirstUnitValue && propId <= kLastUnitValue) || propId == kGateStatus) {
        const std::int64_t number = data.toLongLong(&ok);
        if (ok) {
            m_unitValues[propId] = number;
        }
        return ok;
    }
    // Splitting empty data still gives one empty text, so ApplyChannel can rely on values.front().
    return ApplyChannel(*id, propId, data.split(QLatin1Char('^')));
}

bool UnitMovieState::ApplyChannel(ChannelId id, int propId, const QStringList& values) {
    if (propId == kPresetExclude || propId == kExtType) {
        ChannelShown& shown = m_channels[id];
        if (propId == kPresetExclude) {
            shown.presetExcluded = StrToFlashBool(values.front());
        } else {
            shown.deviceType = values.front().toInt();
        }
        return true;
    }
    for (const WriteForm& form : WriteForms()) {
        if (form.propId != propId) {
            continue;
        }
        // Data shorter than the form leaves the remaining fields as they were, and surplus values
        // are dropped.
        for (std::size_t i = 0; i < form.fields.size() && i < std::size_t(values.size()); ++i) {
            const Field field = form.fields[i];
            ChannelId target = id;
            // With "In^Out" for channel 2, "In" names channel 2 and "Out" names channel 14.
            if (field == Field::OutputName) {
                target.channel += kBusOutputOffset;
            }
            SetField(m_channels[target], field, values[qsizetype(i)]);
        }
        return true;
    }
    return false;
}

// Null until something was written for the channel. Entries are not erased here and a map does not
// move them, so later writes show through the pointer.
const ChannelShown* UnitMovieState::Channel(ChannelId id) const {
    const auto found = m_channels.find(id);
    return found == m_channels.end() ? nullptr : &found->second;
}

std::int64_t UnitMovieState::UnitValue(int propId) const {
    const auto found = m_unitValues.find(propId);
    return found == m_unitValues.end() ? 0 : found->second;
}

bool UnitMovieState::Presence(ChannelId id) const {
    const auto value = PresenceValue(id.group);
    if (!value || id.channel < 1 || id.channel > kMaskBits) {
        return false;
    }
    // A mask of 5 (binary 101) means channels 1 and 3 are present and 2 is not. The range check
    // above also keeps the shift count valid.
    return (UnitValue(*value) >> (id.channel - 1)) & 1;
}

bool UnitMovieState::Clip(ChannelId id) const {
    const auto value = PresenceValue(id.group);
    if (!value || id.channel < 1 || id.channel > kMaskBits) {
        return false;
    }
    // For group 'O' this reads 187 + 6 = 193.
    return (UnitValue(*value + kClipOffset) >> (id.channel - 1)) & 1;
}

bool UnitMovieState::Gate(ChannelId id) const {
    // Only 'M' has gates here, even though 'L' shares its presence mask.
    if (id.group != 'M' || id.channel < 1 || id.channel > kMaskBits) {
        return false;
    }
    return (UnitValue(kGateStatus) >> (id.channel - 1)) & 1;
}

}  // namespace shell::unit_picture
