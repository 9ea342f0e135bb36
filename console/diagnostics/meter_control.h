#pragma once

#include <QLabel>
#include <memory>
#include <vector>

#include "console/diagnostics/meter_rules.h"
#include "console/shell/controls/meter.h"
#include "console/shell/controls/meter_attachments.h"
#include "console/shell/controls/numeric_display.h"
#include "console/shell/kw_qvx_listener.h"
#include "console/shell/object_events.h"
#include "platform/com/com_ptr.h"
#include "service/idl/meter_interfaces.h"
#include "service/idl/site_interfaces.h"
#include "service/idl/unit_interfaces.h"

class QComboBox;
class QGroupBox;

namespace shell {
class ConsoleContext;
}

namespace diagnostics {

// One meter of the meter view: the user picks a unit, a meter and a channel; the choice is
// stored in the site's meter view (slot Index) and the meter, switched on, feeds the number
// and the bar. The first binding restores the stored choice. GUI thread.
class TfrmMeterControl : public QWidget, private shell::BaseObjEventHandler {
  public:
    TfrmMeterControl(shell::ConsoleContext& context, QWidget* parent);
    ~TfrmMeterControl() override;

    // Throws ServiceError.
    void Bind(IQVXSite& site, int index, bool minimized);
    void SetCompact(bool minimized);

    QComboBox& UnitList() const { return *m_cmbUnit; }

    QComboBox& TypeList() const { return *m_cmbType; }

    QComboBox& ChannelList() const { return *m_cmbChannel; }

    const controls::TvnMeter& Bar() const { return m_mtrMeter; }

    const controls::TNumericDisplay& Display() const { return m_dspMeter; }

    QLabel& CompactLabel() const { return *m_lblMinimizedLabel; }

    IQVXMeter* Meter() const { return m_meter.Get(); }

    bool Active() const { return m_active; }

    // Switches the meter's polling; off before the control goes.
    void SetActive(bool active);

    static constexpr QSize kSize{207, 264};
    static constexpr QSize kCompactSize{350, 23};

  private:
    void DataChanged(ePropertyOrd propertyOrd) override;

    void FillUnits();
    void cmbUnitChange();
    void FillTypes();
    void FillChannels();
    void cmbChannelChange();
    void RegisterFilters(const MeterEntry& entry);
    void ApplyScale();
    void ConnectMeter(com::ComPtr<IQVXMeter> meter);
    void ListenerData(const shell::ListenerNotice& notice, ePropertyOrd propId);
    void ListenerQuality(eQuality quality);
    void ResetBar();
    void Guarded(const std::function<void()>& body);
    int SelectedEntry() const;
    com::ComPtr<IQVXMeterView> MeterView() const;

    shell::ConsoleContext& m_context;
    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IQVXUnitObj> m_unit;
    std::vector<com::ComPtr<IQVXUnitObj>> m_units;
    std::vector<MeterEntry> m_meterList;
    int m_index = 0;
    bool m_restoring = true;
    bool m_active = false;
    bool m_filling = false;
    MeterScale m_scale = kDefaultMeterScale;

    com::ComPtr<IQVXMeter> m_meter;
    std::unique_ptr<shell::BaseObjEvents> m_meterEvents;
    shell::TkwQVXListener m_listener;

    QGroupBox* m_gbxMeter;
    QComboBox* m_cmbUnit;
    QComboBox* m_cmbType;
    QComboBox* m_cmbChannel;
    controls::TvnMeter m_mtrMeter;
    controls::TvnTickMarks m_tmkMeter;
    controls::TvnPositionLabel m_plblMeter;
    controls::TNumericDisplay m_dspMeter;
    QLabel* m_lblMinimizedLabel;
    // The display's place on the full meter, in the forms' pixels.
    QPoint m_displayPos;
};

}  // namespace diagnostics
