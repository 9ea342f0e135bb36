#pragma once

#include <QColor>
#include <QString>
#include <cstdint>
#include <functional>

#include "console/shell/unit_picture/flash_text.h"
#include "console/shell/unit_picture/flash_wrapper.h"
#include "platform/log/logger.h"

namespace shell::unit_picture {

// A channel's values as the picture shows them; each Write operation takes the ones of its kind.
struct TQVXChannelValues {
    std::int32_t Channel = 0;
    QString Name;
    QString OutputName;
    double Gain = 0.0;
    bool Mute = false;
    bool AEC = false;
    bool NCSel = false;
    bool AGC = false;
    bool NOM = false;
    bool DelaySelect = false;
    bool CompSelect = false;
};

// The unit picture: writes a unit's values into its movie as the picture's variables and turns
// the movie's commands into the operator's edits and clicks. A command whose event is not
// assigned is dropped; one with a field that is not a whole number is dropped with a log line.
// GUI thread.
class TQVXUnitFlash : public TFlashWrapper {
  public:
    TQVXUnitFlash(PlayerFactory factory,
                  const platform::log::Logger& logger,
                  QWidget* parent = nullptr);

    bool ShowConnect() const { return m_showConnect; }

    void SetShowConnect(bool show);

    // The colour as 0x00BBGGRR.
    std::uint32_t SkinColor() const { return m_skinColor; }

    void SetSkinColor(std::uint32_t color);
    static std::uint32_t SkinColorOf(const QColor& color);

    void AddLink(const QString& text, std::int32_t group, std::int32_t channel);
    void ClearLinks();
    // `x` and `y` in the control's pixels.
    void DragFind(int x, int y, const QString& groups);
    void MouseFind(int x, int y);
    void SetPreset(std::int32_t group, std::int32_t channel, bool included);
    void SetPresetMode(bool on);
    void WriteCommand(const QString& data,
                      std::int32_t propId,
                      std::int32_t group,
                      std::int32_t channel,
                      std::int32_t item);

    void WriteGateStatus(std::int32_t mask);
    void WriteMic(const TQVXChannelValues& mic);
    void WriteLineInput(const TQVXChannelValues& input);
    void WriteTelcoRX(const TQVXChannelValues& rx);
    void WriteEAudio(const TQVXChannelValues& audio);
    void WriteProcBlock(const TQVXChannelValues& block);
    void WriteFader(const TQVXChannelValues& fader);
    void WriteOutput(const TQVXChannelValues& output);
    void WriteTelcoTX(const TQVXChannelValues& tx);
    void WritePresetExclude(std::int32_t group, std::int32_t channel, bool excluded);
    void WriteExtType(std::int32_t group, std::int32_t channel, std::int32_t deviceType);
    void WriteUnitValue(std::int32_t propId, std::int64_t value);

    std::int32_t GetDragGroup() const;
    std::int32_t GetDragChannel() const;
    std::int32_t GetMouseGroup() const;
    std::int32_t GetMouseChannel() const;

    std::function<void(const TQVXFlashDataItem& data)> OnQVXUser;
    using ClickEvent =
        std::function<void(const QString& buttonName, std::int32_t group, std::int32_t channel)>;
    ClickEvent OnQVXUserClick;
    ClickEvent OnQVXUserRollout;
    ClickEvent OnQVXUserRollover;
    std::function<void(std::int32_t srcGroup,
                       std::int32_t srcChannel,
                       std::int32_t destGroup,
                       std::int32_t destChannel)>
        OnQVXMatrixClick;

  protected:
    void MovieCommand(const QString& command, const QString& args) override;

  private:
    void DispatchClick(const ClickEvent& event, const QString& command, const QString& args);
    std::int32_t ChannelVariable(const QString& name) const;
    void LogDropped(const QString& command, const QString& args) const;

    const platform::log::Logger& m_logger;
    bool m_showConnect = false;
    std::uint32_t m_skinColor = 0;
};

}  // namespace shell::unit_picture
