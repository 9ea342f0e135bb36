/*
 * Turns typed values into the text variables of a unit movie, and the movie's command texts back
 * into callbacks. The Write methods for single kinds join their values with "^" and send them
 * through WriteCommand as the last of five fields joined by "|". Queries take two steps: DragFind
 * or MouseFind writes a point, then the matching Get methods read what the movie found there.
 * Nothing written is queued or repeated, so values sent while no movie is loaded are lost, and a
 * new movie has to be given them again.
 */
#include "console/shell/unit_picture/qvx_unit_flash.h"

#include <QStringList>

namespace shell::unit_picture {

namespace {

constexpr std::int32_t kItem = 1;

// The values are told apart by position alone, so each caller's order is part of the agreement
// with the movie.
QString Values(const QStringList& values) {
    return values.join(QLatin1Char('^'));
}

}  // namespace

// The logger is held by reference and has to outlive the picture.
TQVXUnitFlash::TQVXUnitFlash(PlayerFactory factory,
                             const platform::log::Logger& logger,
                             QWidget* parent)
    : TFlashWrapper(std::move(factory), parent), m_logger(logger) {}

void TQVXUnitFlash::SetShowConnect(bool show) {
    // The flag is kept even when no movie takes the variable, so the getter answers for the last
    // call, not for what is shown.
    m_showConnect = show;
    SetMovieVariable(QStringLiteral("Connect"), FlashBool(show));
}

void TQVXUnitFlash::SetSkinColor(std::uint32_t color) {
    m_skinColor = color;
    SetMovieVariable(QStringLiteral("SkinColor"), FlashColor(color));
}

std::uint32_t TQVXUnitFlash::SkinColorOf(const QColor& color) {
    // Red goes into the lowest byte and alpha is dropped: red 0x12, green 0x34 and blue 0x56 give
    // 0x00563412.
    return static_cast<std::uint32_t>(color.red()) |
           static_cast<std::uint32_t>(color.green()) << 8 |
           static_cast<std::uint32_t>(color.blue()) << 16;
}

void TQVXUnitFlash::AddLink(const QString& text, std::int32_t group, std::int32_t channel) {
    // The free text is joined on after arg has run, so a "%1" inside it stays as it is.
    SetMovieVariable(QStringLiteral("AddLink"),
                     QStringLiteral("%1|%2|").arg(GroupLetter(group)).arg(channel) + text);
}

void TQVXUnitFlash::ClearLinks() {
    SetMovieVariable(QStringLiteral("ClearLinks"), QString());
}

void TQVXUnitFlash::DragFind(int x, int y, const QString& groups) {
    // The point goes as a share of the control's size: 50, 30 in a control of 200 by 100 gives
    // "0.25|0.30|" and then the groups. Two decimals mean steps of a hundredth, which is 10 pixels
    // in a control 1000 wide.
    SetMovieVariable(
        QStringLiteral("DragFind"),
        FlashFraction(double(x) / width(), double(y) / height()) + QLatin1Char('|') + groups);
}

void TQVXUnitFlash::MouseFind(int x, int y) {
    SetMovieVariable(QStringLiteral("MouseFind"),
                     FlashFraction(double(x) / width(), double(y) / height()));
}

void TQVXUnitFlash::SetPreset(std::int32_t group, std::int32_t channel, bool included) {
    SetMovieVariable(
        QStringLiteral("SetPreset"),
        QStringLiteral("%1|%2|").arg(GroupLetter(group)).arg(channel) + FlashBool(included));
}

void TQVXUnitFlash::SetPresetMode(bool on) {
    SetMovieVariable(QStringLiteral("PresetMode"), FlashBool(on));
}

void TQVXUnitFlash::WriteCommand(const QString& data,
                                 std::int32_t propId,
                                 std::int32_t group,
                                 std::int32_t channel,
                                 std::int32_t item) {
    // Gate mask 5 goes out as "-2|G|1|1|5", with G for the group's letter. Data is the one free
    // text and stands last, after fields that cannot hold a "|".
    SetMovieVariable(
        QStringLiteral("Write"),
        QStringLiteral("%1|%2|%3|%4|").arg(propId).arg(GroupLetter(group)).arg(channel).arg(item) +
            data);
}

void TQVXUnitFlash::WriteGateStatus(std::int32_t mask) {
    WriteCommand(QString::number(mask), -2, grp_M, 1, kItem);
}

void TQVXUnitFlash::WriteMic(const TQVXChannelValues& mic) {
    // The order is name, gain, AEC, NCSel, mute. The line input and telco kinds below place mute
    // differently, so a list cannot be copied from one kind to another.
    WriteCommand(Values({mic.Name,
                         FlashGain(mic.Gain),
                         FlashBool(mic.AEC),
                         FlashBool(mic.NCSel),
                         FlashBool(mic.Mute)}),
                 -3,
                 grp_M,
                 mic.Channel,
                 kItem);
}

void TQVXUnitFlash::WriteLineInput(const TQVXChannelValues& input) {
    WriteCommand(
        Values({input.Name, FlashGain(input.Gain), FlashBool(input.Mute), FlashBool(input.AGC)}),
        -4,
        grp_L,
        input.Channel,
        kItem);
}

void TQVXUnitFlash::WriteTelcoRX(const TQVXChannelValues& rx) {
    WriteCommand(Values({rx.Name, FlashGain(rx.Gain), FlashBool(rx.Mute), FlashBool(rx.NCSel)}),
                 -5,
                 grp_TELCORX,
                 rx.Channel,
                 kItem);
}

void TQVXUnitFlash::WriteEAudio(const TQVXChannelValues& audio) {
    WriteCommand(Values({audio.Name, audio.OutputName}), -6, grp_E, audio.Channel, kItem);
}

void TQVXUnitFlash::WriteProcBlock(const TQVXChannelValues& block) {
    // Here the name comes last, as in the fader and output kinds, whereas the input kinds begin
    // with it.
    WriteCommand(Values({FlashBool(block.DelaySelect),
                         FlashBool(block.CompSelect),
                         FlashGain(block.Gain),
                         FlashBool(block.Mute),
                         block.Name}),
                 -7,
                 grp_P,
                 block.Channel,
                 kItem);
}

void TQVXUnitFlash::WriteFader(const TQVXChannelValues& fader) {
    // A gain of -6 leads this list as "-6.0".
    WriteCommand(Values({FlashGain(fader.Gain), FlashBool(fader.Mute), fader.Name}),
                 -8,
                 grp_F,
                 fader.Channel,
                 kItem);
}

void TQVXUnitFlash::WriteOutput(const TQVXChannelValues& output) {
    WriteCommand(
        Values(
            {FlashBool(output.NOM), FlashBool(output.Mute), FlashGain(output.Gain), output.Name}),
        -10,
        grp_O,
        output.Channel,
        kItem);
}

void TQVXUnitFlash::WriteTelcoTX(const TQVXChannelValues& tx) {
    WriteCommand(Values({FlashBool(tx.NOM), FlashBool(tx.Mute), FlashGain(tx.Gain), tx.Name}),
                 -11,
                 grp_TELCOTX,
                 tx.Channel,
                 kItem);
}

void TQVXUnitFlash::WritePresetExclude(std::int32_t group, std::int32_t channel, bool excluded) {
    // Here true means left out; SetPreset takes the opposite sense, true for included.
    WriteCommand(FlashBool(excluded), -12, group, channel, kItem);
}

void TQVXUnitFlash::WriteExtType(std::int32_t group,
                                 std::int32_t channel,
                                 std::int32_t deviceType) {
    WriteCommand(QString::number(deviceType), 101, group, channel, kItem);
}

void TQVXUnitFlash::WriteUnitValue(std::int32_t propId, std::int64_t value) {
    // The value has no channel of its own and goes under grp_M, channel 1, as the gate status
    // does.
    WriteCommand(QString::number(value), propId, grp_M, 1, kItem);
}

std::int32_t TQVXUnitFlash::GetDragGroup() const {
    // Meaningful only after DragFind; an empty answer gives group 0.
    return GroupOfLetter(GetMovieVariable(QStringLiteral("DragGroup")));
}

std::int32_t TQVXUnitFlash::GetDragChannel() const {
    return ChannelVariable(QStringLiteral("DragChannel"));
}

std::int32_t TQVXUnitFlash::GetMouseGroup() const {
    return GroupOfLetter(GetMovieVariable(QStringLiteral("MouseGroup")));
}

std::int32_t TQVXUnitFlash::GetMouseChannel() const {
    return ChannelVariable(QStringLiteral("MouseChannel"));
}

std::int32_t TQVXUnitFlash::ChannelVariable(const QString& name) const {
    bool ok = false;
    // An empty text, as read without a movie, is no number and gives channel 0.
    const int channel = GetMovieVariable(name).toInt(&ok);
    return ok ? channel : 0;
}

void TQVXUnitFlash::MovieCommand(const QString& command, const QString& args) {
    if (command == u"UserCallback") {
        // The callback is tested before the text is parsed, so an unassigned one drops the command
        // without a log line, even if the text is malformed.
        if (!OnQVXUser) {
            return;
        }
        if (const auto data = ParseDataItem(args)) {
            OnQVXUser(*data);
        } else {
            LogDropped(command, args);
        }
    } else if (command == u"UserClick") {
        DispatchClick(OnQVXUserClick, command, args);
    } else if (command == u"UserRollout") {
        DispatchClick(OnQVXUserRollout, command, args);
    } else if (command == u"UserRollover") {
        DispatchClick(OnQVXUserRollover, command, args);
    } else if (command == u"MatrixClick") {
        if (!OnQVXMatrixClick) {
            return;
        }
        if (const auto data = ParseMatrixItem(args)) {
            OnQVXMatrixClick(data->SrcGroup, data->SrcChannel, data->DestGroup, data->DestChannel);
        } else {
            LogDropped(command, args);
        }
    } else {
        // Only commands not known here reach OnFSCommand.
        TFlashWrapper::MovieCommand(command, args);
    }
}

void TQVXUnitFlash::DispatchClick(const ClickEvent& event,
                                  const QString& command,
                                  const QString& args) {
    if (!event) {
        return;
    }
    if (const auto data = ParseDataItem(args)) {
        // The property id and item have to be whole numbers for the text to parse, but a click
        // callback does not get them.
        event(data->Text, data->Group, data->Channel);
    } else {
        LogDropped(command, args);
    }
}

void TQVXUnitFlash::LogDropped(const QString& command, const QString& args) const {
    m_logger.Warning("picture command " + command.toStdString() +
                     " dropped: a field is not a whole number: " + args.toStdString());
}

}  // namespace shell::unit_picture
