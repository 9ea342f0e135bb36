/*
 * Edits a channel's delay as a time or as the distance sound covers at a set temperature.
 * SetDelayMs holds the time and SetDisplayValue the number in the chosen unit; each stores its
 * value, writes it and calls the other, and SameValue ends the exchange once both agree. A new
 * unit keeps the delay and converts the number, while a new temperature from the user keeps the
 * distance and recomputes the time. While IsUpdating() holds, these setters change the page
 * without writing to m_block.
 */
#include "console/processing/config/delay_config.h"

#include <QGroupBox>

#include "console/processing/config/page_widgets.h"
#include "console/shell/console_context.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"

namespace processing {

namespace {

const QString kDelayTag = QStringLiteral("Delay:");

// A type-55 unit's processing channels take twice the delay of the others.
constexpr double kMaxDelayMs = 250;
constexpr double kMaxDelayMsType55 = 500;

constexpr double kFineStepInches = 0.35;
// Both limits are in Fahrenheit; SetTemperatureScale converts them to about -17.8 and 48.9 for
// Celsius.
constexpr double kLowestFahrenheit = 0;
constexpr double kHighestFahrenheit = 120;

QToolButton* Arrow(QWidget& parent, Qt::ArrowType arrow, const QRect& rect) {
    auto* button = new QToolButton(&parent);
    button->setArrowType(arrow);
    button->setGeometry(rect);
    return button;
}

}  // namespace

TfrmDelayConfig::TfrmDelayConfig(shell::ConsoleContext& context, QWidget* parent)
    : TfrmBaseConfig(context, QSize(286, 244), parent),
      m_enable(new QCheckBox(QStringLiteral("Enable Delay"), this)),
      m_length(new controls::TvnSpinEdit(context.prompter, context.timers, this)),
      m_delayLabel(new QLabel(QStringLiteral("0.0 ms"), this)),
      m_fahrenheit(nullptr),
      m_celsius(nullptr),
      m_temperatureEdit(nullptr) {
    m_enable->setGeometry(8, 8, 160, 18);
    auto* lengthLabel = new QLabel(QStringLiteral("Length"), this);
    lengthLabel->setGeometry(8, 36, 60, 16);
    // A provisional range: RegisterFilters sets the maximum again once the unit type is known.
    m_length->Configure(2, 1, 0, kMaxDelayMs, 0);
    m_length->Model().SetUnitText(QString::fromLatin1(DelayUnitText(m_unit)));
    m_length->setGeometry(70, 34, 110, 21);
    // Pairs of fine and up. In this order they give the names sbtnCUp, sbtnCDown, sbtnFUp and
    // sbtnFDown, with the coarse arrows at x 186 and the fine ones at 210.
    const std::pair<bool, bool> steps[] = {
        {false, true}, {false, false}, {true, true}, {true, false}};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const auto [fine, up] = steps[i];
        QToolButton* button = Arrow(*this,
                                    up ? Qt::UpArrow : Qt::DownArrow,
                                    QRect(186 + (fine ? 24 : 0), up ? 30 : 44, 22, 14));
        button->setObjectName(
            QStringLiteral("sbtn%1%2").arg(fine ? 'F' : 'C').arg(up ? "Up" : "Down"));
        connect(button, &QToolButton::clicked, this, [this, fine, up] { Step(fine, up); });
    }
    auto* calculated = new QLabel(QStringLiteral("Calculated Delay"), this);
    calculated->setGeometry(8, 66, 110, 16);
    m_delayLabel->setGeometry(120, 66, 100, 16);
    auto* units = new QGroupBox(QStringLiteral("Units"), this);
    units->setGeometry(8, 90, 130, 120);
    const char* captions[] = {"Feet", "Inches", "Metres", "Milliseconds"};
    for (std::size_t i = 0; i < m_units.size(); ++i) {
        m_units[i] = new QRadioButton(QString::fromLatin1(captions[i]), units);
        m_units[i]->setGeometry(10, 20 + 24 * static_cast<int>(i), 110, 18);
        // The index doubles as the DelayUnit value, so the captions must keep the order of that
        // enum. setChecked does not emit clicked, so SetUnits can check a button without being
        // called again.
        connect(m_units[i], &QRadioButton::clicked, this, [this, i] {
            Guarded([&] { SetUnits(static_cast<DelayUnit>(i)); });
        });
    }
    m_units.back()->setChecked(true);
    auto* temperature = new QGroupBox(QStringLiteral("Temperature"), this);
    temperature->setGeometry(146, 90, 132, 120);
    m_fahrenheit = new QRadioButton(QStringLiteral("Fahrenheit"), temperature);
    m_fahrenheit->setGeometry(10, 20, 110, 18);
    m_fahrenheit->setChecked(true);
    m_celsius = new QRadioButton(QStringLiteral("Celsius"), temperature);
    m_celsius->setGeometry(10, 44, 110, 18);
    m_temperatureEdit = new controls::TvnSpinEdit(context.prompter, context.timers, temperature);
    m_temperatureEdit->Configure(1, 1, kLowestFahrenheit, kHighestFahrenheit, m_temperature);
    m_temperatureEdit->Model().SetUnitText(QStringLiteral(" F"));
    m_temperatureEdit->setGeometry(10, 74, 110, 21);
    connect(m_fahrenheit, &QRadioButton::clicked, this, [this] {
        Guarded([this] { SetTemperatureScale(false); });
    });
    connect(m_celsius, &QRadioButton::clicked, this, [this] {
        Guarded([this] { SetTemperatureScale(true); });
    });
    m_temperatureEdit->OnChange = [this] {
        if (!m_inTemperature && !IsUpdating()) {
            Guarded([this] { SetTemperature(m_temperatureEdit->Value()); });
        }
    };
    m_length->OnChange = [this] {
        if (!m_inDisplay && !IsUpdating()) {
            Guarded([this] { SetDisplayValue(m_length->Value()); });
        }
    };
    connect(m_enable, &QCheckBox::clicked, this, [this](bool on) {
        Write(m_block.Get(), PRP_DELAYSELECT, [&] {
            shell::Check(m_block->put_DelaySelect(OnOff(on)));
        });
    });
}

void TfrmDelayConfig::RegisterFilters() {
    shell::Check(Unit()->get_QVXProcBlock(Channel(), m_block.ReleaseAndGetAddressOf()));
    // Must come before the next line, where MaxDisplayValue() derives the editor's range from it.
    m_maxDelay = UnitType() == ID_DovranceMorkUnit ? kMaxDelayMsType55 : kMaxDelayMs;
    m_length->Model().Configure(DelayDecimals(m_unit), 1, 0, MaxDisplayValue(), 0);
    // Units and temperature are not registered here; they are read only with PRP_ALL.
    for (const ePropertyOrd propId : {PRP_DELAYSELECT, PRP_DELAY}) {
        AddDataFilter(Group(), Channel(), propId, kDelayTag);
    }
}

void TfrmDelayConfig::LoadAll() {
    RefreshProperty(PRP_ALL);
}

void TfrmDelayConfig::RefreshProperty(ePropertyOrd propId) {
    if (!m_block) {
        return;
    }
    if (propId == PRP_ALL || propId == PRP_DELAYSELECT) {
        eOnOffToggle on = OFF;
        shell::Check(m_block->get_DelaySelect(&on));
        const QSignalBlocker blocker(m_enable);
        m_enable->setChecked(shell::OleToBool(on));
    }
    // Unit and temperature come before the delay, because SetDelayMs uses both to turn the time
    // into the number shown.
    if (propId == PRP_ALL) {
        eDelayUnits units = DLY_MILLISECONDS;
        shell::Check(m_block->get_DelayUnits(&units));
        // A value outside the enum is ignored and the page keeps its unit, since m_units.at()
        // needs one of the four.
        if (units >= DLY_FEET && units <= DLY_MILLISECONDS) {
            SetUnits(static_cast<DelayUnit>(units));
        }
        double fahrenheit = 0;
        shell::Check(m_block->get_Temperature(&fahrenheit));
        // The block holds Fahrenheit, m_temperature the scale the page shows.
        SetTemperature(m_celsiusScale ? FahrenheitToCelsius(fahrenheit) : fahrenheit);
    }
    if (propId == PRP_ALL || propId == PRP_DELAY) {
        double delay = 0;
        shell::Check(m_block->get_Delay(&delay));
        SetDelayMs(delay);
    }
}

// A coarse step is 1 in the shown unit. A fine one is 0.35 inch converted to it, about 0.026 in
// milliseconds at 70 F, which is still above the 0.01 that SameValue ignores. m_displayValue
// starts at -1, so max() makes the first coarse step up give 1 and not 0.
void TfrmDelayConfig::Step(bool fine, bool up) {
    const double step =
        fine ? ConvertDelay(kFineStepInches, DelayUnit::Inches, m_unit, Celsius()) : 1.0;
    Guarded([&] { SetDisplayValue(std::max(0.0, m_displayValue) + (up ? step : -step)); });
}

// A time outside 0 to m_maxDelay is dropped, not clamped. The SameValue test also ends the
// recursion, as SetDisplayValue calls back with the time just stored here.
void TfrmDelayConfig::SetDelayMs(double value) {
    if (SameValue(value, m_delay, 2) || value < 0 || value > m_maxDelay) {
        return;
    }
    m_delay = value;
    if (!IsUpdating()) {
        Put([value](IQVXProcBlock& block) { shell::Check(block.put_Delay(value)); });
    }
    m_delayLabel->setText(QString::asprintf("%7.2f ms", value));
    SetDisplayValue(FromMilliseconds(value, m_unit, Celsius()));
}

// For 10 ft at 70 F the time is 10 * 0.3048 / 344.67 * 1000, about 8.84 ms. SetDelayMs stores that
// and calls back with 10 ft, which then counts as unchanged.
void TfrmDelayConfig::SetDisplayValue(double value) {
    if (SameValue(value, m_displayValue, DelayDecimals(m_unit))) {
        return;
    }
    value = FromMilliseconds(ToMilliseconds(value, m_unit, Celsius()), m_unit, Celsius());
    // Stored before SetDelayMs runs, since its call back compares with this value.
    m_displayValue = value;
    m_inDisplay = true;
    m_length->SetValue(value);
    m_inDisplay = false;
    if (!IsUpdating()) {
        Put([value](IQVXProcBlock& block) { shell::Check(block.put_UnitDistance(value)); });
    }
    SetDelayMs(ToMilliseconds(value, m_unit, Celsius()));
}

void TfrmDelayConfig::SetUnits(DelayUnit unit) {
    if (unit == m_unit) {
        return;
    }
    const DelayUnit old = m_unit;
    // Set before Configure, because MaxDisplayValue() converts with m_unit: 250 ms become about
    // 282.7 ft at 70 F.
    m_unit = unit;
    m_inDisplay = true;
    m_length->Model().Configure(DelayDecimals(unit), 1, 0, MaxDisplayValue(), m_length->Value());
    m_length->Model().SetUnitText(QString::fromLatin1(DelayUnitText(unit)));
    m_inDisplay = false;
    const double shown = m_displayValue;
    // Forces the next call past its SameValue test. Otherwise 0 ms would count as unchanged at 0
    // ft, and the distance would not be written for the new unit.
    m_displayValue = -1;
    SetDisplayValue(ConvertDelay(shown, old, unit, Celsius()));
    // The unit is the user's choice: a reload shows it but never writes it back.
    if (!IsUpdating()) {
        Put([unit](IQVXProcBlock& block) {
            shell::Check(block.put_DelayUnits(static_cast<eDelayUnits>(unit)));
        });
    }
    m_units.at(static_cast<std::size_t>(unit))->setChecked(true);
}

void TfrmDelayConfig::SetTemperature(double value) {
    if (SameValue(value, m_temperature, 2)) {
        return;
    }
    m_temperature = value;
    m_inTemperature = true;
    m_temperatureEdit->SetValue(value);
    m_inTemperature = false;
    // A reload stops here: RefreshProperty reads the delay itself afterwards, so no time is
    // derived from the temperature.
    if (IsUpdating()) {
        return;
    }
    const double fahrenheit = m_celsiusScale ? CelsiusToFahrenheit(value) : value;
    Put([fahrenheit](IQVXProcBlock& block) { shell::Check(block.put_Temperature(fahrenheit)); });
    // The distance stays and the time follows the air: 10 ft take 8.84 ms at 70 F but 9.18 ms at
    // 32 F. The largest distance depends on the temperature as well, so the range is set anew
    // first.
    m_inDisplay = true;
    m_length->Model().Configure(DelayDecimals(m_unit), 1, 0, MaxDisplayValue(), m_length->Value());
    m_inDisplay = false;
    SetDelayMs(ToMilliseconds(m_displayValue, m_unit, Celsius()));
}

void TfrmDelayConfig::SetTemperatureScale(bool celsius) {
    if (celsius == m_celsiusScale) {
        return;
    }
    const double lowest = FahrenheitToCelsius(kLowestFahrenheit);
    controls::SpinValueModel& model = m_temperatureEdit->Model();
    // Switched before SetTemperature, which uses the flag to turn the new number back into
    // Fahrenheit for the block.
    m_celsiusScale = celsius;
    // For the moment the range covers both scales. 0 F becomes -17.8 C, below the Fahrenheit
    // minimum, and 48.9 C becomes 120 F, above the Celsius maximum. The narrower range follows
    // once the number is converted.
    model.Configure(1, 1, lowest, kHighestFahrenheit, m_temperatureEdit->Value());
    SetTemperature(celsius ? FahrenheitToCelsius(m_temperature)
                           : CelsiusToFahrenheit(m_temperature));
    model.SetUnitText(celsius ? QStringLiteral(" C") : QStringLiteral(" F"));
    model.Configure(1,
                    1,
                    celsius ? lowest : kLowestFahrenheit,
                    celsius ? FahrenheitToCelsius(kHighestFahrenheit) : kHighestFahrenheit,
                    m_temperature);
    (celsius ? m_celsius : m_fahrenheit)->setChecked(true);
}

// SpeedOfSound takes Celsius, so the conversions on this page get their temperature from here.
double TfrmDelayConfig::Celsius() const {
    return m_celsiusScale ? m_temperature : FahrenheitToCelsius(m_temperature);
}

double TfrmDelayConfig::MaxDisplayValue() const {
    return FromMilliseconds(m_maxDelay, m_unit, Celsius());
}

// Without a block nothing is written, and the page itself still changes.
void TfrmDelayConfig::Put(const std::function<void(IQVXProcBlock&)>& put) {
    if (m_block) {
        put(*m_block);
    }
}

}  // namespace processing
