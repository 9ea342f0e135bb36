#pragma once

#include <vector>

#include "console/views/base_channel.h"
#include "console/views/strip_blocks.h"
#include "service/idl/input_interfaces.h"
#include "service/idl/mixer_interfaces.h"

namespace views {

// What tells the line, fader and processing strips apart.
struct LevelStripLayout {
    QSize size;
    eGroup group;
    int picture;
    Qt::Orientation gainOrientation;
    const char* filterName;

    struct Meter {
        const char* title;
        eMeterType type;
    };

    std::vector<Meter> meters;
    // The meter groups are disabled when the strip shows a library object.
    bool metersDisabledAsObject;
};

// The strips that carry a gain block, mute and their meters: line inputs, faders and
// processing blocks. Each adds its own configuration lamps.
class TfrmLevelChannel : public TfrmBaseChannel {
  public:
    TfrmLevelChannel(shell::ConsoleContext& context,
                     const shell::TUserInterface& ui,
                     LevelStripLayout layout,
                     QWidget* parent);

    void SetMode(TModeType mode) override;

    GainBlock& Gain() { return m_gain; }

    StripMeter& Meter(int index) { return *m_meters.at(index); }

    controls::TLedSwitch& MuteButton() { return *m_mute; }

  protected:
    void DoActivate() override;
    void DoDeactivate() override;
    void SetupControls() override;
    void RegisterFilters() override;
    void RefreshProperty(ePropertyOrd propId) override;
    void ShowAsObject() override;
    void ListenerQuality(eQuality quality) override;

    int PictureId() const override { return m_layout.picture; }

    // The strip's own filters after gain, range and mute, and its own refresh.
    virtual void RegisterOwnFilters() {}

    virtual void RefreshOwn(ePropertyOrd /*propId*/) {}

    // A configuration lamp at `rect` that opens the page of `propId`.
    controls::TLedSwitch* AddConfiguration(const QString& caption,
                                           const QString& objectName,
                                           const QRect& rect,
                                           ePropertyOrd propId,
                                           std::function<bool()> state);

    const LevelStripLayout& Layout() const { return m_layout; }

  private:
    void ApplyMeterRule();

    const LevelStripLayout m_layout;
    QGroupBox* m_gainGroup;
    GainBlock m_gain;
    std::vector<QGroupBox*> m_meterGroups;
    std::vector<std::unique_ptr<StripMeter>> m_meters;
    controls::TLedSwitch* m_mute;
};

// A line input: gain, pre- and post-gain meters, AGC.
class TfrmLineChannel : public TfrmLevelChannel {
  public:
    TfrmLineChannel(shell::ConsoleContext& context,
                    const shell::TUserInterface& ui,
                    QWidget* parent = nullptr);

  protected:
    void SetupControls() override;
    void RegisterOwnFilters() override;
    void RefreshOwn(ePropertyOrd propId) override;

  private:
    bool AgcOn() const;
    controls::TLedSwitch* m_agc;
    com::ComPtr<IQVXInput> m_input;
};

// A fader: gain and the post-gain meter.
class TfrmFaderChannel : public TfrmLevelChannel {
  public:
    TfrmFaderChannel(shell::ConsoleContext& context,
                     const shell::TUserInterface& ui,
                     QWidget* parent = nullptr);
};

// A processing block: gain, the process meter, and the Filter, Delay and Cmprs lamps.
class TfrmProcessChannel : public TfrmLevelChannel {
  public:
    TfrmProcessChannel(shell::ConsoleContext& context,
                       const shell::TUserInterface& ui,
                       QWidget* parent = nullptr);

  protected:
    void SetupControls() override;
    void RegisterOwnFilters() override;
    void RefreshOwn(ePropertyOrd propId) override;

  private:
    bool FilterLit() const;
    controls::TLedSwitch* m_filter;
    controls::TLedSwitch* m_delay;
    controls::TLedSwitch* m_compressor;
    com::ComPtr<IQVXProcBlock> m_block;
};

}  // namespace views
