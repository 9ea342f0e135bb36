/*
 * Shows one level meter of a site, chosen through three dependent lists: unit, meter type and
 * channel. A change in one list refills those after it and ends in cmbChannelChange, which stores
 * the choice in the site's meter view, takes the meter object from there, and then sets filters,
 * scale and status. Levels arrive as events of the meter object and go to the number display,
 * which passes them on to the bar. A separate listener follows names, gain and quality, and
 * refills the lists, rescales or resets the bar. While m_restoring is set, the lists start from
 * the stored meter; m_filling keeps their own refilling from counting as a user's choice.
 */
#include "console/diagnostics/meter_control.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>

#include "console/diagnostics/site_units.h"
#include "console/shell/console_context.h"
#include "console/shell/controls/form_scaling.h"
#include "console/shell/form_bases.h"
#include "console/shell/service_error.h"
#include "console/shell/user_interface.h"

namespace diagnostics {

namespace {

// The right edge of the number display in the compact row, in the forms' pixels.
constexpr int kCompactDisplayRight = 342;

}  // namespace

TfrmMeterControl::TfrmMeterControl(shell::ConsoleContext& context, QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_gbxMeter(new QGroupBox(this)),
      m_cmbUnit(new QComboBox(m_gbxMeter)),
      m_cmbType(new QComboBox(m_gbxMeter)),
      m_cmbChannel(new QComboBox(m_gbxMeter)),
      m_mtrMeter(context.timers, m_gbxMeter),
      m_tmkMeter(m_gbxMeter),
      m_plblMeter(m_gbxMeter),
      m_dspMeter(m_gbxMeter),
      m_lblMinimizedLabel(new QLabel(this)) {
    const shell::TUserInterface ui;
    shell::SetFormColor(*this, ui.FormColor);
    shell::SetFormColor(*m_gbxMeter, ui.PanelColor);
    resize(kSize);
    m_gbxMeter->setGeometry(QRect(QPoint(0, 0), kSize));
    m_cmbUnit->setGeometry(8, 18, 191, 22);
    m_cmbType->setGeometry(8, 44, 191, 22);
    m_cmbChannel->setGeometry(8, 70, 60, 22);

    m_mtrMeter.setGeometry(60, 100, 20, 150);
    m_mtrMeter.SetOrientation(controls::morUp);
    m_mtrMeter.SetColorPos1(95);
    m_mtrMeter.SetColorPos2(100);
    m_mtrMeter.SetColorPos3(100);
    m_mtrMeter.SetColorMidPos1(25);
    m_mtrMeter.SetColorMidPos2(99);
    m_mtrMeter.SetPeakMarkerEnabled(true);
    m_mtrMeter.SetPeakMarkerColor(qRgb(0, 0xFF, 0xFF));
    m_mtrMeter.SetPeakClipEnabled(true);
    m_mtrMeter.SetPeakClipColor(qRgb(0xFF, 0, 0));
    m_tmkMeter.setGeometry(82, 95, 40, 160);
    m_tmkMeter.SetOrientation(controls::toVerticalRight);
    m_tmkMeter.SetMajorTickCount(3);
    m_tmkMeter.SetMinorTickCount(3);
    m_tmkMeter.SetLabelPrecision(0);
    // The end numbers stand centred on the end ticks: half a line beyond the bar's ends.
    m_tmkMeter.SetBorderMargin(QFontMetrics(m_tmkMeter.font()).height() / 2 + 1);
    m_tmkMeter.SetMeter(&m_mtrMeter);
    m_plblMeter.setGeometry(24, 95, 34, 160);
    m_plblMeter.SetMeter(&m_mtrMeter);
    m_dspMeter.SetPrecision(0);
    m_dspMeter.SetUnitText(QStringLiteral(" dB"));
    m_dspMeter.setGeometry(130, 230, 60, 16);
    // The bar follows the display, so code that has a new level sets the display only.
    m_dspMeter.OnChange = [this] { m_mtrMeter.SetLevel(m_dspMeter.Value()); };
    // Kept because the compact layout moves the display into another parent; SetCompact puts it
    // back here.
    m_displayPos = m_dspMeter.pos();
    m_lblMinimizedLabel->hide();
    // There is no meter yet, so this applies the default scale and resets the bar.
    ApplyScale();

    // Clearing and filling a combo box also emits this signal, so the handlers do nothing during a
    // fill; the fill calls the next step itself when it is done.
    connect(m_cmbUnit, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling) {
            Guarded([this] { cmbUnitChange(); });
        }
    });
    connect(m_cmbType, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling) {
            // The type list depends on the unit alone, so a new type needs only the channels
            // again.
            Guarded([this] { FillChannels(); });
        }
    });
    connect(m_cmbChannel, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling) {
            Guarded([this] { cmbChannelChange(); });
        }
    });
    connect(&m_listener,
            &shell::TkwQVXListener::DataChanged,
            this,
            [this](const shell::ListenerNotice& notice, ePropertyOrd propId) {
                Guarded([&] { ListenerData(notice, propId); });
            });
    connect(&m_listener,
            &shell::TkwQVXListener::QualityChanged,
            this,
            [this](const shell::ListenerNotice&, eQuality quality) {
                Guarded([&] { ListenerQuality(quality); });
            });
}

TfrmMeterControl::~TfrmMeterControl() {
    // Notices stop first, then the meter is switched off while m_meter is still held, and its
    // events are dropped last.
    m_listener.Clear();
    m_listener.Disconnect();
    SetActive(false);
    m_meterEvents.reset();
}

// Slots and listener handlers go through here because the service checks in them can throw, and an
// exception must not pass through Qt's event handling.
void TfrmMeterControl::Guarded(const std::function<void()>& body) {
    shell::Guarded(m_context.prompter, body);
}

// The site and index are set before FillUnits, which looks up the stored meter by them. SetCompact
// follows it because the compact caption is made from the lists' selected texts. Restoring ends
// here, so later refills keep the current selection and do not return to the stored one.
void TfrmMeterControl::Bind(IQVXSite& site, int index, bool minimized) {
    m_site = &site;
    m_listener.ConnectTo(site);
    m_index = index;
    m_gbxMeter->setTitle(QStringLiteral(" Meter %1 ").arg(index));
    FillUnits();
    SetCompact(minimized);
    m_restoring = false;
}

void TfrmMeterControl::ConnectMeter(com::ComPtr<IQVXMeter> meter) {
    // The events belong to the old meter, so they are dropped before it is replaced. A null meter
    // leaves the control without events.
    m_meterEvents.reset();
    m_meter = std::move(meter);
    if (m_meter) {
        shell::BaseObjEventHandler& handler = *this;
        m_meterEvents = std::make_unique<shell::BaseObjEvents>(*m_meter, handler);
    }
}

// Rebuilds the unit list and everything below it, at binding and when a unit's name changes. With
// a stored meter its parent unit is selected; otherwise the unit already in m_unit is offered as
// the selection.
void TfrmMeterControl::FillUnits() {
    m_units = UnitsOf(*m_site, kConsoleUnitTypes);
    com::ComPtr<IQVXMeterView> view = MeterView();
    VARIANT_BOOL stored = VARIANT_FALSE;
    if (m_restoring && view) {
        // Asked before the meter itself is read, as an index may have no meter stored yet.
        shell::Check(view->get_HasQVXMeterIndex(m_index, &stored));
    }
    com::ComPtr<IQVXMeter> meter;
    if (stored != VARIANT_FALSE) {
        shell::Check(view->get_QVXMeterIndex(m_index, meter.ReleaseAndGetAddressOf()));
    }
    if (meter) {
        ConnectMeter(meter);
        eObjectType type = ID_QVXNone;
        int deviceId = 0;
        shell::Check(meter->get_ParentUnitType(&type));
        shell::Check(meter->get_ParentUnitDeviceID(&deviceId));
        com::ComPtr<IDispatch> unit;
        shell::Check(m_site->get_GetItemUnit(
            type, static_cast<short>(deviceId), unit.ReleaseAndGetAddressOf()));
        m_unit = unit.As<IQVXUnitObj>();
    } else {
        // Nothing is stored to restore, so the type and channel lists must not look for it either.
        m_restoring = false;
    }
    // A negative answer means no unit is selected, and there is nothing to fill the other lists
    // from.
    if (FillUnitList(*m_cmbUnit, m_units, m_unit.Get()) < 0) {
        return;
    }
    cmbUnitChange();
}

com::ComPtr<IQVXMeterView> TfrmMeterControl::MeterView() const {
    com::ComPtr<IDispatch> view;
    shell::Check(m_site->get_QVXMeterView(view.ReleaseAndGetAddressOf()));
    return view.As<IQVXMeterView>();
}

void TfrmMeterControl::cmbUnitChange() {
    const int index = m_cmbUnit->currentIndex();
    // The combo box index is used as a position in m_units; an empty box gives -1.
    if (index < 0 || static_cast<std::size_t>(index) >= m_units.size()) {
        return;
    }
    m_unit = m_units[static_cast<std::size_t>(index)];
    m_meterList = MeterListFor(TypeOf(*m_unit));
    FillTypes();
}

void TfrmMeterControl::FillTypes() {
    // Read before clear(), which sets the index to -1. While restoring, the stored meter's group
    // and type decide instead.
    int selected = m_cmbType->currentIndex();
    if (m_restoring && m_meter) {
        eGroup group = grp_UNKNOWN;
        eMeterType type = MT_DEFAULT;
        shell::Check(m_meter->get_ParentGroup(&group));
        shell::Check(m_meter->get_Type(&type));
        selected = RestoredTypeIndex(m_meterList, group, type);
    }
    m_filling = true;
    m_cmbType->clear();
    for (const MeterEntry& entry : m_meterList) {
        m_cmbType->addItem(MeterLabel(entry.group, entry.type));
    }
    // A selection the new list does not have falls back to the first entry: index 5 in a list of
    // three becomes 0. In an empty list the index stays -1, and FillChannels then returns at once.
    m_cmbType->setCurrentIndex(selected >= 0 && selected < m_cmbType->count() ? selected : 0);
    m_filling = false;
    // Called directly because m_filling kept the signal from doing it.
    FillChannels();
}

// The selected position in m_meterList, or -1 when the box is empty or its index lies beyond the
// list.
int TfrmMeterControl::SelectedEntry() const {
    const int index = m_cmbType->currentIndex();
    return index >= 0 && static_cast<std::size_t>(index) < m_meterList.size() ? index : -1;
}

// Refills the channels for the unit and the group of the selected type. The selected position is
// kept where the new list is long enough, otherwise the first channel is taken, and the choice is
// then applied through cmbChannelChange.
void TfrmMeterControl::FillChannels() {
    const int entryIndex = SelectedEntry();
    if (!m_unit || entryIndex < 0) {
        return;
    }
    int kept = m_cmbChannel->currentIndex();
    if (m_restoring && m_meter) {
        short channel = 0;
        shell::Check(m_meter->get_ParentChannel(&channel));
        kept = channel - 1;
    }
    const eGroup group = m_meterList[static_cast<std::size_t>(entryIndex)].group;
    short first = 1;
    shell::Check(m_unit->get_FirstChannel(group, &first));
    const int count = ChannelCountOf(*m_unit, group);
    m_filling = true;
    m_cmbChannel->clear();
    for (int n = first; n <= count; ++n) {
        m_cmbChannel->addItem(MeterChannelText(group, n));
    }
    m_cmbChannel->setCurrentIndex(kept >= 0 && kept < m_cmbChannel->count() ? kept : 0);
    m_filling = false;
    cmbChannelChange();
}

// Makes the selection the running meter. A refill after a name change comes through here too, so
// the meter is then switched off and on again.
void TfrmMeterControl::cmbChannelChange() {
    const int entryIndex = SelectedEntry();
    if (!m_unit || entryIndex < 0 || m_cmbChannel->currentIndex() < 0) {
        return;
    }
    const MeterEntry entry = m_meterList[static_cast<std::size_t>(entryIndex)];
    const auto channel = static_cast<short>(m_cmbChannel->currentIndex() + 1);
    // The old meter is switched off while m_meter still points to it. This also clears m_active,
    // without which SetActive(true) below would return early and leave the new meter off.
    SetActive(false);
    com::ComPtr<IQVXMeterView> view = MeterView();
    shell::Check(view->SetQVXMeter(m_index,
                                   static_cast<eObjectType>(TypeOf(*m_unit)),
                                   DeviceIdOf(*m_unit),
                                   entry.group,
                                   channel,
                                   entry.type));
    VARIANT_BOOL stored = VARIANT_FALSE;
    shell::Check(view->get_HasQVXMeterIndex(m_index, &stored));
    if (stored != VARIANT_FALSE) {
        com::ComPtr<IQVXMeter> meter;
        shell::Check(view->get_QVXMeterIndex(m_index, meter.ReleaseAndGetAddressOf()));
        ConnectMeter(meter);
    }
    // Filters and scale are set before the meter is switched on, so that its first levels meet the
    // right range.
    RegisterFilters(entry);
    ApplyScale();
    SetActive(true);
    // The compact caption holds the old selection's text and is made anew. isHidden() tells
    // whether the label itself was hidden, so this also works while the window is not on screen;
    // during Bind the label is still hidden and Bind lays the row out itself.
    if (!m_lblMinimizedLabel->isHidden()) {
        SetCompact(true);
    }
}

void TfrmMeterControl::RegisterFilters(const MeterEntry& entry) {
    const auto type = static_cast<eObjectType>(TypeOf(*m_unit));
    const short deviceId = DeviceIdOf(*m_unit);
    // The former selection's filters go first, or its unit would go on triggering refills and
    // resets.
    m_listener.Clear();
    AddNameFilters(m_listener,
                   *m_unit,
                   {QStringLiteral("Mtr: NAME"),
                    QStringLiteral("Mtr: CNAME"),
                    QStringLiteral("Mtr: NAME"),
                    QStringLiteral("Mtr: UCNAME")});
    m_listener.AddQualityFilterS(type, deviceId, grp_UNKNOWN, 0, 0, QStringLiteral("MTR: Quality"));
    // The gain filters are set for input meters only, on the selected channel; ListenerData
    // answers them by computing the scale again.
    if (entry.type == MT_INPUT) {
        const auto channel = static_cast<short>(m_cmbChannel->currentIndex() + 1);
        m_listener.AddDataFilterS(
            type, deviceId, grp_M, channel, 255, PRP_COARSEGAIN, QStringLiteral("Mtr: COARSEGAIN"));
        m_listener.AddDataFilterS(type,
                                  deviceId,
                                  grp_M,
                                  channel,
                                  255,
                                  PRP_PARENTCOARSEGAIN,
                                  QStringLiteral("Mtr: PCOARSEGAIN"));
    }
}

// Takes the range and direction from the meter's group, channel, type and gain, then shows the
// current level. Runs when the selection changes and when a gain notice comes.
void TfrmMeterControl::ApplyScale() {
    if (m_meter) {
        eGroup group = grp_UNKNOWN;
        short channel = 0;
        eMeterType type = MT_DEFAULT;
        eCoarseGain gain = COARSEGAIN_0;
        shell::Check(m_meter->get_ParentGroup(&group));
        shell::Check(m_meter->get_ParentChannel(&channel));
        shell::Check(m_meter->get_Type(&type));
        shell::Check(m_meter->get_ParentCoarseGain(&gain));
        m_scale = ScaleFor(group, channel, type, gain, m_scale);
    } else {
        m_scale = kDefaultMeterScale;
    }
    m_mtrMeter.SetOrientation(controls::morUp);
    // Bar, tick marks and peak label each hold their own range and direction. They must be given
    // the same ones, or the numbers no longer match the bar.
    m_mtrMeter.SetReverseScale(m_scale.reversed);
    m_tmkMeter.SetReverseScale(m_scale.reversed);
    m_plblMeter.SetReverseScale(m_scale.reversed);
    m_mtrMeter.SetRange(m_scale.bottom, m_scale.top);
    m_tmkMeter.SetLevelMin(m_scale.bottom);
    m_tmkMeter.SetLevelMax(m_scale.top);
    m_plblMeter.SetLevelMin(m_scale.bottom);
    m_plblMeter.SetLevelMax(m_scale.top);

    VARIANT_BOOL comm = VARIANT_FALSE;
    if (m_unit) {
        shell::Check(m_unit->get_UnitComm(&comm));
    }
    // A level is read only while the unit communicates; otherwise the bar is reset, so that an old
    // level does not stand as a current one.
    if (comm != VARIANT_FALSE && m_meter) {
        double level = 0;
        shell::Check(m_meter->get_Level(&level));
        m_dspMeter.SetValue(level);
    } else {
        ResetBar();
    }
}

void TfrmMeterControl::ResetBar() {
    // The bar is reset first and the display then takes the level the bar rests at, so both show
    // the same value.
    m_mtrMeter.Reset();
    m_dspMeter.SetValue(m_mtrMeter.Model().Level());
}

// The meter object's events arrive here. Properties other than the level are ignored, and a failed
// read keeps the last value without a message; the next level event reads again.
void TfrmMeterControl::DataChanged(ePropertyOrd propertyOrd) {
    if (propertyOrd != PRP_LEVEL || !m_meter) {
        return;
    }
    double level = 0;
    if (SUCCEEDED(m_meter->get_Level(&level))) {
        m_dspMeter.SetValue(level);
    }
}

void TfrmMeterControl::ListenerData(const shell::ListenerNotice& notice, ePropertyOrd propId) {
    // PRP_ALL stands for both kinds of change, so it rescales and also refills the lists below.
    if (propId == PRP_ALL || propId == PRP_COARSEGAIN || propId == PRP_PARENTCOARSEGAIN) {
        ApplyScale();
    }
    if (propId == PRP_ALL || propId == PRP_NAME || propId == PRP_CHILDNAME) {
        // A notice with a group concerns channel names, so the channel list is enough. Without one
        // the unit's own name may have changed, and the lists are rebuilt from the units down.
        if (notice.group != grp_UNKNOWN) {
            FillChannels();
        } else {
            FillUnits();
        }
    }
}

void TfrmMeterControl::ListenerQuality(eQuality quality) {
    // Relies on the order of the eQuality values: those below QUALITY_PENDING_UP reset the bar,
    // the others leave it as it is.
    if (quality < QUALITY_PENDING_UP) {
        ResetBar();
    }
}

void TfrmMeterControl::SetActive(bool active) {
    // Only a change of state is sent to the meter, so repeated calls cost nothing.
    if (active == m_active) {
        return;
    }
    m_active = active;
    if (m_meter) {
        // Switching off never fails: a meter whose channel went answers and is ignored.
        const HRESULT result = m_meter->put_Status(active ? ON : OFF);
        if (active) {
            shell::Check(result);
        }
    }
}

// Switches between the full box and a single row. The meter goes on running in both; in the
// compact row only the caption and the number display are shown.
void TfrmMeterControl::SetCompact(bool minimized) {
    if (minimized) {
        const QString channel = m_cmbChannel->currentText();
        m_lblMinimizedLabel->setText(
            QStringLiteral("%1 %2 Channel %3")
                .arg(m_cmbUnit->currentText(), m_cmbType->currentText(), channel));
        m_gbxMeter->hide();
        controls::FormScaling::Resize(*this, kCompactSize);
        // The row's parts placed in its pixels as it stands (scaled for a larger font once
        // polished), the texts centred on it by their own heights.
        const QRect row = controls::FormScaling::ForWidget(
            *this, QRect(0, 0, kCompactDisplayRight, kCompactSize.height()));
        // The display moves out of the group box because children of a hidden box are hidden with
        // it. setParent() hides the widget, hence the show() below.
        m_dspMeter.setParent(this);
        // QRect::right() is the last pixel inside, so 1 is added for the edge: unscaled, a display
        // 60 wide stands at 341 + 1 - 60 = 282.
        m_dspMeter.move(row.right() + 1 - m_dspMeter.width(),
                        (row.height() - m_dspMeter.height()) / 2);
        m_dspMeter.show();
        // Sized to the new text first, as the next line centres the label by its height.
        m_lblMinimizedLabel->adjustSize();
        m_lblMinimizedLabel->move(4, (row.height() - m_lblMinimizedLabel->height()) / 2);
        m_lblMinimizedLabel->show();
    } else {
        m_lblMinimizedLabel->hide();
        controls::FormScaling::Resize(*this, kSize);
        m_dspMeter.setParent(m_gbxMeter);
        // Only the position matters here, so the rectangle has no size; it is scaled from the
        // place noted at construction, whatever the font is now.
        m_dspMeter.move(
            controls::FormScaling::ForWidget(m_dspMeter, QRect(m_displayPos, QSize())).topLeft());
        m_dspMeter.show();
        m_gbxMeter->show();
    }
}

}  // namespace diagnostics
