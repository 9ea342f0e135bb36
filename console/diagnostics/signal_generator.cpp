/*
 * Keeps the page's switches, sliders and edits in step with a unit's signal generator, in both
 * directions. A slider passes its position to its edit, and the edit's handler writes the
 * generator's property. Values coming from the generator are shown with m_updating set, which
 * suppresses the writes, while the m_in flags stop a control and its partner from setting each
 * other in turn. UnitAssigned starts the work: it lays out the page, lists the units and binds
 * one, which fetches the generator, attaches its events and registers the name filters. A sweep is
 * a timer stepping the frequency edit, so its steps reach the generator just as a user's edits do.
 */
#include "console/diagnostics/signal_generator.h"

#include <QKeyEvent>
#include <cmath>

#include "console/diagnostics/site_units.h"
#include "console/shell/console_context.h"
#include "console/shell/controls/form_scaling.h"
#include "console/shell/controls/timer_source.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"

namespace diagnostics {

namespace {

constexpr double kAmplitudeMin = -60;
constexpr double kAmplitudeMax = 20;
constexpr double kFrequencyMin = 20;
constexpr double kFrequencyMax = 20000;
constexpr int kCompactBoxHeight = 130;

// Lets only the step keys reach an edit whose value moves by its buttons alone.
class StepKeysOnly final : public QObject {
  public:
    using QObject::QObject;

  protected:
    // Answering true swallows the key press, so digits and Delete do not get through, while Tab
    // and Backtab pass to keep the keyboard focus moving. Events other than key presses go on as
    // usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            return key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Tab &&
                   key != Qt::Key_Backtab;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Doubling, rounding and halving gives steps of 0.5: 3.3 becomes 6.6, then 7, then 3.5. std::round
// takes ties away from zero, so 0.25 gives 0.5 and -0.25 gives -0.5.
double SnappedToHalf(double value) {
    return std::round(value * 2) / 2;
}

void SetUpEdit(controls::TvnSpinEdit& edit,
               int precision,
               double increment,
               double minValue,
               double maxValue,
               double value,
               const QString& unitText) {
    edit.Configure(precision, increment, minValue, maxValue, value);
    edit.Model().SetUnitText(unitText);
}

void SetUpSlider(controls::TvnMinMaxSlider& slider, double minValue, double maxValue) {
    slider.Model().SetShowMinMax(false);
    slider.SetOrientation(controls::vorHorizontal);
    slider.SetPositionMin(minValue);
    slider.SetPositionMax(maxValue);
}

}  // namespace

// The controls held by value get their Qt parents in the body. As members they are destroyed
// before the base widget deletes its children, and each leaves its parent as it goes, so none is
// deleted twice. The widgets made with new are left to their parents.
TfrmSignalGenerator::TfrmSignalGenerator(shell::ConsoleContext& context, QWidget* parent)
    : TfrmBaseDebugConsole(context, parent),
      btnSignalOn(nullptr),
      btnAuto(nullptr),
      sldAmp(context.timers),
      nedtGain(context.prompter, context.timers),
      vnSpinEditTimeout(context.prompter, context.timers),
      swsSelection(nullptr),
      sldFreq(context.timers),
      edtFreq(context.prompter, context.timers),
      edtBegin(context.prompter, context.timers),
      edtEnd(context.prompter, context.timers),
      edtIncrement(context.prompter, context.timers),
      edtRate(context.prompter, context.timers),
      m_tmrFreq(context.timers.CreateTimer([this] { Guarded([this] { TimerTick(); }); }, false)),
      m_gbxSignalGenerator(new QGroupBox(this)),
      m_cmbUnit(new QComboBox(m_gbxSignalGenerator)),
      m_cmbInputChannel(new QComboBox(m_gbxSignalGenerator)),
      m_lblAmp(new QLabel(QStringLiteral("Amplitude"), m_gbxSignalGenerator)),
      m_lblTimeout(
          new QLabel(QStringLiteral("Signal Timeout ( 0 = no timeout )"), m_gbxSignalGenerator)),
      m_gbxSelection(new QGroupBox(QStringLiteral(" Signal Selection "), m_gbxSignalGenerator)),
      m_gbxFrequency(new QGroupBox(QStringLiteral(" Frequency "), m_gbxSignalGenerator)),
      m_ckbRepeat(new QCheckBox(QStringLiteral("Repeat"), m_gbxFrequency)) {
    resize(600, 440);
    QWidget* box = m_gbxSignalGenerator;
    box->setGeometry(10, 10, 580, 420);
    m_cmbUnit->setGeometry(16, 24, 200, 22);
    m_cmbInputChannel->setGeometry(230, 24, 170, 22);

    btnSignalOn.setParent(box);
    btnSignalOn.setText(QStringLiteral("Signal On"));
    btnSignalOn.setToolTip(QStringLiteral("Turn Signal On/Off"));
    btnSignalOn.setGeometry(16, 56, 110, 24);
    nedtGain.setParent(box);
    SetUpEdit(nedtGain, 1, 0.5, kAmplitudeMin, kAmplitudeMax, 0, QStringLiteral(" dB"));
    nedtGain.setGeometry(470, 42, 90, 22);
    // The filter is a child of the edit and is deleted with it.
    nedtGain.installEventFilter(new StepKeysOnly(&nedtGain));
    // As wide as the edit under it, its caption centred.
    m_lblAmp->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    m_lblAmp->setGeometry(nedtGain.x(), 24, nedtGain.width(), 16);
    sldAmp.setParent(box);
    SetUpSlider(sldAmp, kAmplitudeMin, kAmplitudeMax);
    // Tall enough for the numbers of its scale under its ticks.
    sldAmp.setGeometry(16, 90, 544, 42);

    m_gbxSelection->setGeometry(16, 134, 260, 64);
    swsSelection.setParent(m_gbxSelection);
    swsSelection.SetLabels(
        {QStringLiteral("Pink"), QStringLiteral("White"), QStringLiteral("Tone")});
    swsSelection.setGeometry(10, 18, 240, 40);
    m_lblTimeout->move(300, 146);
    vnSpinEditTimeout.setParent(box);
    SetUpEdit(vnSpinEditTimeout, 0, 1, 0, 30, 0, QStringLiteral(" Min"));
    // The unit text counts towards the limit: 3 characters for the number and 4 for " Min" make 7.
    vnSpinEditTimeout.setMaxLength(3 + vnSpinEditTimeout.Model().UnitText().size());
    vnSpinEditTimeout.setGeometry(300, 166, 70, 22);

    m_gbxFrequency->setGeometry(16, 206, 548, 200);
    QWidget* freq = m_gbxFrequency;
    sldFreq.setParent(freq);
    SetUpSlider(sldFreq, kFrequencyMin, kFrequencyMax);
    sldFreq.setGeometry(10, 20, 400, 36);
    // The frequency's scale is the page's own numbers under the slider's major ticks; the
    // slider draws no numbers of its own there.
    sldFreq.Model().SetMajorTickCount(5);
    sldFreq.Model().SetMinorTickCount(3);
    controls::SliderPaint freqPaint = sldFreq.Paint();
    freqPaint.showLabels = false;
    sldFreq.SetPaint(freqPaint);
    // The numbers start at 10, the slider's own left edge, and stand 96 apart: 10, 106, 202, 298
    // and 394. They join m_toneControls so that they grey out with the slider.
    int scaleLeft = 10;
    for (const char* text : {"20", "5K", "10K", "15K", "20K"}) {
        auto* label = new QLabel(QString::fromLatin1(text), freq);
        label->move(scaleLeft, 58);
        m_toneControls.push_back(label);
        scaleLeft += 96;
    }
    edtFreq.setParent(freq);
    SetUpEdit(edtFreq, 0, 1, kFrequencyMin, kFrequencyMax, 1000, QStringLiteral(" Hz"));
    edtFreq.setGeometry(430, 24, 100, 22);
    btnAuto.setParent(freq);
    btnAuto.setText(QStringLiteral("Auto Sweep"));
    btnAuto.setToolTip(QStringLiteral("Turn Auto Sweep On/Off"));
    btnAuto.setGeometry(10, 86, 120, 24);
    // A sweep needs the signal on and the switch at Tone; btnSignalOnChange and
    // swsSelectionPositionChange enable the button when both hold.
    btnAuto.setEnabled(false);
    m_ckbRepeat->move(150, 90);

    // What differs between the four sweep edits. All of them share a precision of 0, a step of 1
    // and the upper limit 20000, so the rate runs from 10 to 20000 ms.
    const struct {
        const char* caption;
        controls::TvnSpinEdit& edit;
        double minValue;
        double value;
        const char* unit;
    } sweepEdits[] = {{"Begin Freq", edtBegin, 20, 20, " Hz"},
                      {"End Freq", edtEnd, 20, 20000, " Hz"},
                      {"Increment", edtIncrement, 1, 10, " Hz"},
                      {"Rate", edtRate, 10, 100, " ms"}};

    int left = 10;
    for (const auto& sweepEdit : sweepEdits) {
        auto* label = new QLabel(QString::fromLatin1(sweepEdit.caption), freq);
        label->move(left, 124);
        sweepEdit.edit.setParent(freq);
        SetUpEdit(sweepEdit.edit,
                  0,
                  1,
                  sweepEdit.minValue,
                  20000,
                  sweepEdit.value,
                  QString::fromLatin1(sweepEdit.unit));
        sweepEdit.edit.setGeometry(left, 144, 100, 22);
        m_toneControls.push_back(label);
        m_toneControls.push_back(&sweepEdit.edit);
        left += 130;
    }
    // btnAuto is left out, as its state depends on the signal switch as well as on the tone. It
    // still greys out with the group box it lies in.
    m_toneControls.insert(m_toneControls.end(), {m_gbxFrequency, &sldFreq, &edtFreq, m_ckbRepeat});

    // The handlers are set after the starting values, so that filling in the edits and sliders
    // above does not run them.
    btnSignalOn.OnChange = [this] { Guarded([this] { btnSignalOnChange(); }); };
    btnAuto.OnChange = [this] { Guarded([this] { btnAutoChange(); }); };
    swsSelection.OnPositionChange = [this] { Guarded([this] { swsSelectionPositionChange(); }); };
    // The slider does not write the generator itself; the edit's handler does. A drag to 3.3 puts
    // 3.5 into the edit, whose handler moves the slider to 3.5 and writes 3.5. The flag keeps that
    // move from coming back here.
    sldAmp.OnPositionChange = [this] {
        if (!m_inAmplitude) {
            nedtGain.SetValue(SnappedToHalf(sldAmp.Position()));
        }
    };
    nedtGain.OnChange = [this] { Guarded([this] { AmplitudeEditChange(); }); };
    // Rounded to whole Hz, as the edit has no decimals. While m_updating is set the slider merely
    // follows a value from the generator and must not change the edit.
    sldFreq.OnPositionChange = [this] {
        if (!m_updating && !m_inFrequency) {
            edtFreq.SetValue(std::round(sldFreq.Position()));
        }
    };
    edtFreq.OnChange = [this] { Guarded([this] { FrequencyEditChange(); }); };
    edtBegin.OnChange = [this] {
        edtBegin.SetValue(LimitedBegin(edtBegin.Value(), edtEnd.Value()));
    };
    edtEnd.OnChange = [this] { edtEnd.SetValue(LimitedEnd(edtBegin.Value(), edtEnd.Value())); };
    // Restarting a running timer makes the new rate count at once. With no sweep running nothing
    // is needed, since btnAutoChange reads the rate when it starts the timer.
    edtRate.OnChange = [this] {
        const bool running = m_tmrFreq->IsActive();
        if (running) {
            m_tmrFreq->Start(std::llround(edtRate.Value()));
        }
    };
    vnSpinEditTimeout.OnChange = [this] { Guarded([this] { TimeoutChange(); }); };
    connect(m_cmbUnit, &QComboBox::currentIndexChanged, this, [this] {
        Guarded([this] { cmbUnitChange(); });
    });
    connect(m_cmbInputChannel, &QComboBox::currentIndexChanged, this, [this] {
        Guarded([this] { cmbInputChannelChange(); });
    });
    connect(&m_listener,
            &shell::TkwQVXListener::DataChanged,
            this,
            [this](const shell::ListenerNotice& notice, ePropertyOrd propId) {
                Guarded([&] { ListenerData(notice, propId); });
            });
    // A first record of the places as set above; PolishNormalLayout replaces it once the page is
    // polished.
    SaveNormalLayout();
}

// Listening ends before the members go, so no notice reaches a half-destroyed page. For a running
// sweep the generator's events are detached before the switch-off, which would otherwise come back
// here as a change, and the notice is then fired for the other listeners. The results are not
// passed to Check, because it throws and an exception must not leave a destructor.
TfrmSignalGenerator::~TfrmSignalGenerator() {
    m_listener.Clear();
    if (btnAuto.isChecked()) {
        m_tmrFreq->Stop();
        if (m_generator) {
            AttachGenerator(false);
            m_generator->put_Enable(OFF);
            m_generator->FireDataChanged(PRP_SIGENABLE);
        }
    }
    m_tmrFreq->Stop();
    m_generatorEvents.reset();
    m_listener.Disconnect();
}

bool TfrmSignalGenerator::Sweeping() const {
    return m_tmrFreq->IsActive();
}

// Read afresh from the controls at each tick, so changing a bound, the increment or Repeat during
// a sweep takes effect with the next step.
Sweep TfrmSignalGenerator::CurrentSweep() const {
    return {edtBegin.Value(), edtEnd.Value(), edtIncrement.Value(), m_ckbRepeat->isChecked()};
}

// Full geometry is kept for the page and the group box, which the compact layout resizes; the
// other four are just moved, so their positions are enough.
void TfrmSignalGenerator::SaveNormalLayout() {
    m_normal = {geometry(),
                m_gbxSignalGenerator->geometry(),
                nedtGain.pos(),
                m_lblAmp->pos(),
                btnSignalOn.pos(),
                m_cmbInputChannel->pos()};
}

void TfrmSignalGenerator::PolishNormalLayout() {
    // Kept as polished (the page and its children): a larger font has scaled their places by
    // then. Before the page is first made compact, so it is the normal layout.
    if (!m_normalPolished) {
        ensurePolished();
        SaveNormalLayout();
        m_normalPolished = true;
    }
}

// The order matters: the normal layout is recorded before SetMinimized may replace it, and
// FillUnits must run before the time-out is read, because m_unit is set there through BindUnit.
// `unit` may be null, in which case no unit is asked for in the list. Site() is dereferenced and
// must be set by now.
void TfrmSignalGenerator::UnitAssigned(IQVXUnitObj* unit, bool minimized) {
    PolishNormalLayout();
    m_givenUnit = unit;
    if (unit) {
        shell::Check(unit->FireDataChanged(PRP_ALL));
    }
    m_listener.ConnectTo(*Site());
    SetMinimized(minimized);
    FillUnits();
    if (m_unit) {
        short timeout = 0;
        shell::Check(m_unit->get_SignalGeneratorTimeout(&timeout));
        vnSpinEditTimeout.SetValue(timeout);
    }
    // Run here to enable or disable the tone controls; with m_updating set, the signal type is not
    // written to the generator.
    m_updating = true;
    swsSelectionPositionChange();
    m_updating = false;
}

void TfrmSignalGenerator::SetMinimized(bool minimized) {
    // The compact box shows the switch, the amplitude and the input channel; what lies below
    // them in the normal layout is hidden rather than cut off by the smaller box.
    for (QWidget* normalOnly : {static_cast<QWidget*>(&sldAmp),
                                static_cast<QWidget*>(m_cmbUnit),
                                static_cast<QWidget*>(m_gbxSelection),
                                static_cast<QWidget*>(m_lblTimeout),
                                static_cast<QWidget*>(&vnSpinEditTimeout),
                                static_cast<QWidget*>(m_gbxFrequency)}) {
        normalOnly->setVisible(!minimized);
    }
    // Puts back everything the compact branch below moves or resizes, from the saved places; a
    // widget added to that branch needs a line here too.
    if (!minimized) {
        resize(m_normal.page.size());
        m_gbxSignalGenerator->setGeometry(m_normal.groupBox);
        nedtGain.move(m_normal.ampEdit);
        m_lblAmp->move(m_normal.ampLabel);
        btnSignalOn.move(m_normal.signalOn);
        m_cmbInputChannel->move(m_normal.channelList);
        m_gbxSignalGenerator->update();
        return;
    }
    // Placed in the pixels the page shows with: its places are scaled for a larger font as it
    // is polished, and the forms' pixels below with them.
    PolishNormalLayout();
    const double ratio = controls::FormScaling::AppliedRatio(*this);
    const auto scaled = [ratio](int pixels) {
        return controls::FormScaling::Scaled(pixels, ratio);
    };
    const QSize client = parentWidget() ? parentWidget()->size() : size();
    resize(client);
    // Centred twice because the page's height is adjusted in between. At ratio 1 in a parent of
    // 400 by 301, the box is 380 by 130 and its top (301 - 130) / 2 = 85; the page becomes 2 * 85
    // + 130 = 300 high, and the box ends at 10, 85 with equal space above and below.
    QRect box(0, 0, client.width() - scaled(20), scaled(kCompactBoxHeight));
    box.moveTop((client.height() - box.height()) / 2);
    resize(client.width(), 2 * box.top() + box.height());
    box.moveLeft((width() - box.width()) / 2);
    box.moveTop((height() - box.height()) / 2);
    m_gbxSignalGenerator->setGeometry(box);
    const int labelTop = m_normal.ampLabel.y();
    // The edit is set against the right edge of the box, one label height below the label's old
    // top. The label is then centred over it and lands at that same top: with the unscaled sizes,
    // label 24, edit 24 + 16 + 2 = 42.
    nedtGain.move(box.width() - scaled(7) - nedtGain.width(),
                  labelTop + m_lblAmp->height() + scaled(2));
    m_lblAmp->move(nedtGain.x() + (nedtGain.width() - m_lblAmp->width()) / 2,
                   nedtGain.y() - scaled(2) - m_lblAmp->height());
    // With the unscaled sizes the top is 24 + (16 + 22 - 12 + 2) / 2 = 38, beside the label and
    // the edit. The channel list hangs from this place, so moving the switch moves the list.
    btnSignalOn.move(
        scaled(24),
        m_lblAmp->y() +
            (m_lblAmp->height() + nedtGain.height() - btnSignalOn.height() / 2 + scaled(2)) / 2);
    // The channel list under the switch: where it was drawn, the amplitude's place in this
    // layout would cover it and the smaller box cut it off.
    m_cmbInputChannel->move(btnSignalOn.x(), btnSignalOn.geometry().bottom() + 1 + scaled(12));
}

void TfrmSignalGenerator::FillUnits() {
    m_units = UnitsOf(*Site(), kConsoleUnitTypes);
    // A negative answer means there is no row to select, and then nothing is bound.
    if (FillUnitList(*m_cmbUnit, m_units, m_givenUnit.Get()) >= 0) {
        cmbUnitChange();
    }
}

void TfrmSignalGenerator::cmbUnitChange() {
    const int index = m_cmbUnit->currentIndex();
    // A combo box without a selection has index -1; m_units must match the list row for row, as
    // the index is used for both.
    if (index < 0 || static_cast<std::size_t>(index) >= m_units.size()) {
        return;
    }
    // Done before BindUnit, while m_generator is still the old unit's, so that the switch-off goes
    // to the generator that was sweeping.
    if (btnAuto.isChecked()) {
        StopSweep(true);
        btnSignalOn.setChecked(false);
    }
    BindUnit(*m_units[static_cast<std::size_t>(index)]);
}

// The old subscription is dropped before its generator is released. The channels are listed before
// the values are shown, because ShowGeneratorValues selects the generator's channel in that list.
// If the unit gives no generator, attaching and showing do nothing.
void TfrmSignalGenerator::BindUnit(IQVXUnitObj& unit) {
    m_unit = &unit;
    m_generatorEvents.reset();
    m_generator = nullptr;
    shell::Check(unit.get_QVXSignalGenerator(m_generator.ReleaseAndGetAddressOf()));
    AttachGenerator(true);
    FillInputChannels();
    ShowGeneratorValues(PRP_ALL);
    RegisterFilters();
}

// Any earlier subscription is dropped first, so there is at most one. Passing false detaches,
// which the page does around its own changes of the signal switch.
void TfrmSignalGenerator::AttachGenerator(bool attach) {
    m_generatorEvents.reset();
    if (attach && m_generator) {
        // The handler is a private base, so the conversion has to be made here inside the class;
        // std::make_unique could not make it.
        shell::BaseObjEventHandler& handler = *this;
        m_generatorEvents = std::make_unique<shell::BaseObjEvents>(*m_generator, handler);
    }
}

void TfrmSignalGenerator::FillInputChannels() {
    const int kept = m_cmbInputChannel->currentIndex();
    // Without the blocker, clearing and refilling would run cmbInputChannelChange, which turns the
    // signal switch off and writes a channel.
    const QSignalBlocker blocker(m_cmbInputChannel);
    m_cmbInputChannel->clear();
    const int inputs = ChannelCountOf(*m_unit, grp_I);
    for (int n = 1; n <= inputs; ++n) {
        com::Bstr name;
        shell::Check(m_unit->get_ChildLookup(grp_I, static_cast<short>(n), &name));
        m_cmbInputChannel->addItem(
            QStringLiteral("%1 - %2").arg(n).arg(QString::fromStdU16String(name)));
    }
    // The row selected before is kept if it still exists: row 2 stays with three or more inputs
    // and falls back to row 0 with two. An empty list stays without a selection.
    m_cmbInputChannel->setCurrentIndex(kept >= 0 && kept < m_cmbInputChannel->count() ? kept : 0);
}

// Another input ends the sweep and turns the signal switch off before the channel is written, so
// the signal does not move along to the new input. List rows count from 0 and channels from 1: row
// 2 writes channel 3.
void TfrmSignalGenerator::cmbInputChannelChange() {
    if (btnAuto.isChecked()) {
        StopSweep(true);
    }
    btnAuto.setChecked(false);
    btnSignalOn.setChecked(false);
    const int index = m_cmbInputChannel->currentIndex();
    if (!m_updating && m_generator && index >= 0) {
        shell::Check(m_generator->put_Group(grp_I));
        shell::Check(m_generator->put_Channel(static_cast<short>(index + 1)));
    }
    RenewCaption();
}

void TfrmSignalGenerator::RenewCaption() {
    m_gbxSignalGenerator->setTitle(QStringLiteral(" %1  Channel %2 ")
                                       .arg(shell::UnitCaption(m_unit.Get()))
                                       .arg(m_cmbInputChannel->currentIndex() + 1));
}

// The page's own events are detached while it writes, so its change does not come back as one from
// outside, and FireDataChanged tells the others. Either way of the switch ends a sweep, so a
// signal just switched on starts without one. Position 2 is Tone, the one kind that can be swept.
void TfrmSignalGenerator::btnSignalOnChange() {
    if (m_updating || !m_generator) {
        return;
    }
    AttachGenerator(false);
    const bool on = btnSignalOn.isChecked();
    shell::Check(m_generator->put_Enable(on ? ON : OFF));
    btnAuto.setEnabled(swsSelection.Position() == 2 && on);
    shell::Check(m_generator->FireDataChanged(PRP_SIGENABLE));
    m_tmrFreq->Stop();
    btnAuto.setChecked(false);
    AttachGenerator(true);
}

// The start frequency is set through the edit, whose handler writes it to the generator before the
// first tick. Unchecking the button is also how a sweep ends elsewhere, so this handler has to
// stop the timer.
void TfrmSignalGenerator::btnAutoChange() {
    if (btnAuto.isChecked()) {
        edtFreq.SetValue(SweepStart(CurrentSweep(), edtFreq.Value()));
        m_tmrFreq->Start(std::llround(edtRate.Value()));
    } else {
        m_tmrFreq->Stop();
    }
}

void TfrmSignalGenerator::StopSweep(bool switchOff) {
    m_tmrFreq->Stop();
    // Nothing is written while the page is taking the generator's values.
    if (switchOff && m_generator && !m_updating) {
        shell::Check(m_generator->put_Enable(OFF));
    }
    btnAuto.setChecked(false);
}

// The edit's handler writes the new frequency. When the sweep is finished, unchecking the button
// stops the timer through btnAutoChange; the signal stays on at the last frequency.
void TfrmSignalGenerator::TimerTick() {
    const SweepTick tick = SweepStep(CurrentSweep(), edtFreq.Value());
    edtFreq.SetValue(tick.frequency);
    if (tick.finished) {
        btnAuto.setChecked(false);
    }
}

// Also called directly with m_updating set, to bring the tone controls and the sweep button in
// line with the switch without writing the type. Leaving Tone ends a sweep.
void TfrmSignalGenerator::swsSelectionPositionChange() {
    const int position = swsSelection.Position();
    if (!m_updating && m_generator) {
        shell::Check(
            m_generator->put_SigGenType(static_cast<eSigGenType>(SigGenTypeFor(position))));
    }
    const bool tone = position == 2;
    if (!tone) {
        btnAuto.setChecked(false);
    }
    SetToneControlsEnabled(tone);
    btnAuto.setEnabled(tone && btnSignalOn.isChecked());
}

void TfrmSignalGenerator::SetToneControlsEnabled(bool enabled) {
    for (QWidget* control : m_toneControls) {
        control->setEnabled(enabled);
    }
}

void TfrmSignalGenerator::AmplitudeEditChange() {
    if (m_inAmplitude) {
        return;
    }
    // The flag makes the nested calls from the edit and the slider return at once, so the snapped
    // value is written a single time. It is cleared before the write, because Check may throw and
    // would otherwise leave the edit dead.
    m_inAmplitude = true;
    const double value = SnappedToHalf(nedtGain.Value());
    if (value != nedtGain.Value()) {
        nedtGain.SetValue(value);
    }
    sldAmp.SetPosition(value);
    m_inAmplitude = false;
    if (!m_updating && m_generator) {
        shell::Check(m_generator->put_Amplitude(value));
    }
}

void TfrmSignalGenerator::FrequencyEditChange() {
    if (m_inFrequency) {
        return;
    }
    // The flag keeps the slider's handler from setting the edit again while the slider follows it.
    m_inFrequency = true;
    sldFreq.SetPosition(edtFreq.Value());
    m_inFrequency = false;
    if (!m_updating && m_generator) {
        shell::Check(m_generator->put_Frequency(edtFreq.Value()));
    }
}

void TfrmSignalGenerator::TimeoutChange() {
    if (m_inTimeout || !m_unit) {
        return;
    }
    // The flag spans the write, so a time-out notice arriving during the call is ignored by
    // ListenerData. The result is checked after the flag is cleared, since Check throws on
    // failure. The edit's range of 0 to 30 fits a short.
    m_inTimeout = true;
    const auto value = static_cast<short>(std::lround(vnSpinEditTimeout.Value()));
    const HRESULT result = m_unit->put_SignalGeneratorTimeout(value);
    m_inTimeout = false;
    shell::Check(result);
}

void TfrmSignalGenerator::DataChanged(ePropertyOrd propertyOrd) {
    Guarded([&] { ShowGeneratorValues(propertyOrd); });
}

void TfrmSignalGenerator::ShowGeneratorValues(ePropertyOrd p) {
    if (!m_generator) {
        return;
    }
    // The former state is put back at the end and not simply cleared, so a call made while the
    // page is already updating does not end that outer update.
    const bool wasUpdating = m_updating;
    m_updating = true;
    const auto any = [p](ePropertyOrd ord) { return p == PRP_ALL || p == ord; };
    if (any(PRP_CHANNEL)) {
        short channel = 0;
        shell::Check(m_generator->get_Channel(&channel));
        // m_updating alone is not enough here: cmbInputChannelChange turns off both switches
        // whatever its state. Channel 1 is row 0.
        const QSignalBlocker blocker(m_cmbInputChannel);
        m_cmbInputChannel->setCurrentIndex(channel - 1);
        RenewCaption();
    }
    if (any(PRP_AMPLITUDE)) {
        double amplitude = 0;
        shell::Check(m_generator->get_Amplitude(&amplitude));
        sldAmp.SetPosition(amplitude);
        // An amplitude between the half steps is shown rounded, but m_updating keeps the rounded
        // value from being written back to the generator.
        nedtGain.SetValue(SnappedToHalf(amplitude));
    }
    if (any(PRP_FREQUENCY)) {
        double frequency = 0;
        shell::Check(m_generator->get_Frequency(&frequency));
        edtFreq.SetValue(frequency);
        // The slider takes the value as the edit holds it, so the two agree.
        sldFreq.SetPosition(edtFreq.Value());
    }
    if (any(PRP_SIGENABLE)) {
        eOnOffToggle enable = OFF;
        shell::Check(m_generator->get_Enable(&enable));
        btnSignalOn.setChecked(enable == ON);
        // A signal switched off elsewhere ends the sweep too; otherwise the timer would go on
        // changing the frequency of a silent generator.
        if (enable != ON) {
            btnAuto.setEnabled(false);
            btnAuto.setChecked(false);
            m_tmrFreq->Stop();
        }
    }
    if (any(PRP_SIGTYPE)) {
        eSigGenType type = SIG_PINK;
        shell::Check(m_generator->get_SigGenType(&type));
        // A type without a switch position is reported and the switch stays where it was; the
        // controls are brought in line with the switch in both cases.
        if (const auto position = SwitchPositionFor(type)) {
            swsSelection.SetPosition(*position);
        } else {
            m_context.prompter.MessageForm(
                QStringLiteral("Invalid SigGenType"), QString(), 0, true);
        }
        swsSelectionPositionChange();
    }
    m_updating = wasUpdating;
}

void TfrmSignalGenerator::RegisterFilters() {
    // The old unit's filters go first, or its notices would still arrive after another unit is
    // bound.
    m_listener.Clear();
    AddNameFilters(m_listener,
                   *m_unit,
                   {QStringLiteral("SigGen: NAME"),
                    QStringLiteral("SigGen: CNAME"),
                    QStringLiteral("SigGen: UNAME"),
                    QStringLiteral("SigGen: UCNAME")});
    m_listener.AddDataFilterS(static_cast<eObjectType>(TypeOf(*m_unit)),
                              DeviceIdOf(*m_unit),
                              grp_ALL,
                              255,
                              255,
                              PRP_SIGGENTOUT,
                              QStringLiteral("SigGen: TOUT"));
}

void TfrmSignalGenerator::ListenerData(const shell::ListenerNotice& notice, ePropertyOrd propId) {
    if (propId == PRP_NAME || propId == PRP_CHILDNAME) {
        // With a known group the name belongs to a channel, so the channel list and the title are
        // renewed. Otherwise the units are listed again, m_units together with the combo box, and
        // the bound unit is handed over as the one to select.
        if (notice.group != grp_UNKNOWN) {
            const bool wasUpdating = m_updating;
            m_updating = true;
            FillInputChannels();
            RenewCaption();
            m_updating = wasUpdating;
        } else {
            m_units = UnitsOf(*Site(), kConsoleUnitTypes);
            FillUnitList(*m_cmbUnit, m_units, m_unit.Get());
        }
    }
    if ((propId == PRP_ALL || propId == PRP_SIGGENTOUT) && m_unit && !m_inTimeout) {
        short timeout = 0;
        shell::Check(m_unit->get_SignalGeneratorTimeout(&timeout));
        // Keeps TimeoutChange from writing the value just read back to the unit.
        m_inTimeout = true;
        vnSpinEditTimeout.SetValue(timeout);
        m_inTimeout = false;
    }
}

void TfrmSignalGenerator::showEvent(QShowEvent* event) {
    for (controls::TvnMinMaxSlider* slider : {&sldAmp, &sldFreq}) {
        slider->SetBackGroundColor(slider->parentWidget()->palette().color(QPalette::Window));
    }
    TfrmBaseDebugConsole::showEvent(event);
}

}  // namespace diagnostics
