/*
 * Builds and runs the modal dialog that edits one unit's settings. The constructor creates both
 * tabs, then fills the widgets from the form the presenter loads; after that, edits are reported
 * to the presenter as kinds of change, which decide whether there is anything to save. OK gathers
 * the widgets into a form again, validates it, has the presenter apply it and may send a restart
 * command to the site. Leaving any other way passes through done, which offers to save pending
 * changes. The m_loading flag separates filling the widgets from editing them.
 */
#include "console/shell/unit_properties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

#include "console/shell/console_context.h"
#include "console/shell/controls/ip_address_edit.h"
#include "console/shell/device_connection_presenter.h"
#include "console/shell/dll_res.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"
#include "console/shell/setting_texts.h"

namespace shell {

namespace {

constexpr int kUnitPropertiesHelpContext = 9;
// Shared by the validator and the name field's length limit, so the two agree.
constexpr int kMaxName = 15;

// The order matches the m_versions rows that ShowForm fills by index. The telco date must stay
// last, because the constructor hides row 5 and GeneralPage keeps the last label for it.
constexpr std::array<const char*, 6> kVersionLabels{"Firmware Version:",
                                                    "Dictionary Version:",
                                                    "FPGA Version:",
                                                    "Host DSP Date:",
                                                    "SAT DSP Date:",
                                                    "Telco DSP Date:"};

const QString kUnitRestartQuestion = QStringLiteral(
    "This Unit will need to be Restarted for these changes to take effect.  Do you want to "
    "Restart it now?");

// The form mostly stores a list's row number rather than its text, so the order of the items is
// part of the data. The parent owns the list.
QComboBox* ListOf(const QStringList& items, QWidget* parent) {
    auto* list = new QComboBox(parent);
    list->addItems(items);
    return list;
}

}  // namespace

// Letters are raised in place while checking: "ab-1" becomes "AB-1", while "a b" is refused at the
// space. The test against 128 keeps out accented letters and foreign digits, which
// isLetterOrNumber alone would let through. An empty text is acceptable at this stage.
QValidator::State DeviceNameValidator::validate(QString& input, int& /*pos*/) const {
    if (input.size() > kMaxName) {
        return Invalid;
    }
    for (QChar& c : input) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-')) {
            return Invalid;
        }
        c = c.toUpper();
    }
    return Acceptable;
}

TfrmUnitProperties::TfrmUnitProperties(ConsoleContext& context,
                                       IQVXUnitObj& unit,
                                       bool isNew,
                                       IQVXSite* site,
                                       std::uint16_t freeIds,
                                       QWidget* owner)
    : TfrmQVXForm(TUserInterface(), owner),
      m_context(context),
      m_presenter(std::make_unique<UnitPropertiesPresenter>(unit, isNew, freeIds)),
      m_site(site) {
    // QDialog::exec honours this by deleting the dialog before it returns, so a caller must not
    // touch the dialog after exec.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    m_pages->addTab(GeneralPage(), QStringLiteral("General"));
    m_pages->addTab(CommPage(), QStringLiteral("Comm"));
    layout->addWidget(m_pages);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    ok->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TfrmUnitProperties::Ok);
    // reject calls the virtual done, as do Escape and the window's close button, so each of them
    // meets the question about unsaved changes.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    const int type = m_presenter->UnitType();
    // A string number of 0 means the model has no name text; the title then falls back to the
    // type's letter, as it does without a resource library.
    const int model = DeviceConnectionPresenter::ModelNameString(type);
    const QString modelName =
        model && m_context.dllRes ? m_context.dllRes->LoadStr(model) : UnitTypeLetter(type);
    setWindowTitle(QStringLiteral("%1 Unit Properties").arg(modelName) +
                   m_presenter->CaptionSuffix());
    const bool telco = HasCountryCode(type);
    m_countryLabel->setVisible(telco);
    m_country->setVisible(telco);
    // The label and its value are hidden together, so no lone caption remains for types 51, 53 and
    // 55.
    const bool telcoDate = type != 51 && type != 53 && type != 55;
    m_telcoDateLabel->setVisible(telcoDate);
    m_versions[5]->setVisible(telcoDate);
    // Filling the widgets fires the same signals as typing does. Without the flag the presenter
    // would count the load as edits, and Cancel would ask about changes nobody made. Both pages
    // must exist by now, since ShowForm writes to their widgets.
    m_loading = true;
    ShowForm(m_presenter->Load());
    m_loading = false;
    // Kept so that the destructor can put back the help context of whatever was open before. The
    // context object must therefore outlive the dialog.
    m_previousHelp = m_context.CurrentHelpContext;
    m_context.CurrentHelpContext = kUnitPropertiesHelpContext;
}

TfrmUnitProperties::~TfrmUnitProperties() {
    m_context.CurrentHelpContext = m_previousHelp;
}

bool TfrmUnitProperties::ShowUnitProperties(ConsoleContext& context,
                                            IQVXUnitObj& unit,
                                            bool isNew,
                                            IQVXSite* site,
                                            std::uint16_t freeIds,
                                            int& deviceId,
                                            QWidget* owner) {
    // Set only after exec has returned, so a run that stops earlier reports false.
    bool accepted = false;
    Guarded(context.prompter, [&] {
        auto* dialog = new TfrmUnitProperties(context, unit, isNew, site, freeIds, owner);
        QString chosen;
        // The text is copied while the dialog still exists, during its accepted signal, because
        // the dialog is gone once exec returns. After a cancel it stays empty.
        QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, &chosen] {
            chosen = dialog->DeviceIdBox().currentText();
        });
        accepted = dialog->exec() == QDialog::Accepted;
        bool hex = false;
        // The list's text is hexadecimal, so "1A" gives 26. An empty text fails to convert, which
        // leaves deviceId alone and turns the result into false.
        const int id = chosen.toInt(&hex, 16);
        if (accepted && hex) {
            deviceId = id;
        }
        accepted = accepted && hex;
    });
    return accepted;
}

// Needs the presenter, which supplies the device ids and meters, but puts no unit values into the
// widgets; ShowForm does that later.
QWidget* TfrmUnitProperties::GeneralPage() {
    using C = UnitPropertiesPresenter::Change;
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* info = new QGroupBox(QStringLiteral(" Info. "), page);
    auto* form = new QFormLayout(info);
    m_unitId = new QLabel(info);
    m_mac = new QLabel(info);
    m_name = new QLineEdit(info);
    m_name->setMaxLength(kMaxName);
    m_name->setValidator(new DeviceNameValidator(m_name));
    m_deviceId = ListOf(m_presenter->DeviceIds(), info);
    m_audioMaster = ListOf({QStringLiteral("Master"), QStringLiteral("Slave")}, info);
    m_room = new QLineEdit(info);
    m_room->setMaxLength(63);
    m_country = ListOf(TelcoCountryNames(), info);
    m_countryLabel = new QLabel(QStringLiteral("Telephone Country Code:"), info);
    m_lock = ListOf({QStringLiteral("Unlock"), QStringLiteral("Lock")}, info);
    m_pin = new QLineEdit(info);
    m_pin->setMaxLength(4);
    // Zero to four digits are allowed so that the field can be emptied and retyped. Whether the
    // finished pin will do is left to ValidateUnitForm.
    m_pin->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), m_pin));
    form->addRow(QStringLiteral("Unit ID:"), m_unitId);
    form->addRow(QStringLiteral("MAC Address:"), m_mac);
    form->addRow(QStringLiteral("Device Name:"), m_name);
    form->addRow(QStringLiteral("Device ID:"), m_deviceId);
    form->addRow(QStringLiteral("Audio Master:"), m_audioMaster);
    form->addRow(QStringLiteral("Room:"), m_room);
    form->addRow(m_countryLabel, m_country);
    form->addRow(QStringLiteral("Front Panel Mode:"), m_lock);
    form->addRow(QStringLiteral("Front Panel Pin:"), m_pin);
    layout->addWidget(info);

    auto* meter = new QGroupBox(QStringLiteral(" Default Meter "), page);
    auto* meterForm = new QFormLayout(meter);
    QStringList meters;
    // The rows keep the presenter's order, because ShowChannels hands the row number back to ask
    // for that meter's channels.
    for (const MeterEntry& entry : m_presenter->Meters()) {
        meters.append(QString::fromLatin1(entry.text));
    }
    m_meter = ListOf(meters, meter);
    m_channel = new QComboBox(meter);
    meterForm->addRow(QStringLiteral("Meter Type:"), m_meter);
    meterForm->addRow(QStringLiteral("Channel:"), m_channel);
    layout->addWidget(meter);
    // activated fires for a user's choice but not for setCurrentIndex, so ShowForm can set the
    // meter and then pick the stored channel itself. A choice by hand starts again at the first
    // channel.
    connect(m_meter, &QComboBox::activated, this, [this] { ShowChannels(0); });

    auto* versions = new QGroupBox(QStringLiteral(" Versions "), page);
    auto* versionForm = new QFormLayout(versions);
    for (std::size_t i = 0; i < m_versions.size(); ++i) {
        m_versions[i] = new QLabel(versions);
        auto* label = new QLabel(QString::fromLatin1(kVersionLabels[i]), versions);
        versionForm->addRow(label, m_versions[i]);
        // Overwritten on each turn, so it ends up as the last label, the telco date's.
        m_telcoDateLabel = label;
    }
    layout->addWidget(versions);

    // m_meter is missing here because choosing a meter refills m_channel, and the index changes
    // from that refill are what reach the presenter.
    for (QObject* control : std::initializer_list<QObject*>{
             m_deviceId, m_audioMaster, m_room, m_country, m_lock, m_pin, m_channel}) {
        Track(control, C::Plain);
    }
    // The name is reported as a network change, like the addresses on the Comm page, and not as a
    // plain one.
    Track(m_name, C::Network);
    return page;
}

QWidget* TfrmUnitProperties::CommPage() {
    using C = UnitPropertiesPresenter::Change;
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* ip = new QGroupBox(QStringLiteral(" IP Settings "), page);
    auto* ipForm = new QFormLayout(ip);
    m_dhcp = new QCheckBox(QStringLiteral("Use DHCP"), ip);
    m_ip = new controls::TIPAddressEdit(254, ip);
    m_subnet = new controls::TIPAddressEdit(255, ip);
    m_gateway = new controls::TIPAddressEdit(255, ip);
    m_dns = new QCheckBox(QStringLiteral("Use DNS"), ip);
    m_dnsAddress = new controls::TIPAddressEdit(255, ip);
    ipForm->addRow(m_dhcp);
    ipForm->addRow(QStringLiteral("IP Address:"), m_ip);
    ipForm->addRow(QStringLiteral("Subnet:"), m_subnet);
    ipForm->addRow(QStringLiteral("Gateway:"), m_gateway);
    ipForm->addRow(m_dns);
    ipForm->addRow(QStringLiteral("DNS Address:"), m_dnsAddress);
    layout->addWidget(ip);
    auto* serial = new QGroupBox(QStringLiteral(" Serial Port Settings "), page);
    auto* serialForm = new QFormLayout(serial);
    QStringList rates;
    // The row number is what the form stores, so the rows must follow kBaudRates.
    for (int rate : kBaudRates) {
        rates.append(QString::number(rate));
    }
    m_baud = ListOf(rates, serial);
    m_flow = ListOf({QStringLiteral("None"), QStringLiteral("Hardware")}, serial);
    m_echo = ListOf({QStringLiteral("Off"), QStringLiteral("On")}, serial);
    serialForm->addRow(QStringLiteral("Baud Rate:"), m_baud);
    serialForm->addRow(QStringLiteral("Flow Control:"), m_flow);
    serialForm->addRow(QStringLiteral("Serial Echo:"), m_echo);
    layout->addWidget(serial);
    auto* filters = new QGroupBox(QStringLiteral(" IP Filters "), page);
    auto* filterForm = new QFormLayout(filters);
    // The captions count from 1 as FilterEdit does, so m_filters[0] is "Filter 1:".
    for (std::size_t i = 0; i < m_filters.size(); ++i) {
        m_filters[i] = new controls::TIPAddressEdit(254, filters);
        filterForm->addRow(QStringLiteral("Filter %1:").arg(i + 1), m_filters[i]);
        Track(m_filters[i], C::Network);
    }
    layout->addWidget(filters);
    for (QObject* control :
         std::initializer_list<QObject*>{m_ip, m_subnet, m_gateway, m_dnsAddress, m_dns}) {
        Track(control, C::Network);
    }
    for (QObject* control : std::initializer_list<QObject*>{m_baud, m_flow, m_echo}) {
        Track(control, C::Plain);
    }
    // clicked is not emitted by setChecked, so this handler needs no m_loading test. It stands in
    // for Track and reports a kind of change of its own.
    connect(m_dhcp, &QCheckBox::clicked, this, [this] {
        m_presenter->Changed(UnitPropertiesPresenter::Change::Dhcp);
        ShowAddressEnabling();
    });
    // toggled also fires while the form is being filled. Repeating the call then does no harm,
    // since it just derives the enabling from the two boxes.
    connect(m_dns, &QCheckBox::toggled, this, [this] { ShowAddressEnabling(); });
    return page;
}

// Accepts line edits, combo boxes and check boxes; another kind of object is passed over silently.
// The address edits take the line edit branch. The flag is tested when the signal arrives, not
// when it is connected, so tracking can be set up before the form is loaded.
void TfrmUnitProperties::Track(QObject* control, UnitPropertiesPresenter::Change change) {
    const auto changed = [this, change] {
        if (!m_loading) {
            m_presenter->Changed(change);
        }
    };
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        connect(edit, &QLineEdit::textChanged, this, changed);
    } else if (auto* list = qobject_cast<QComboBox*>(control)) {
        connect(list, &QComboBox::currentIndexChanged, this, changed);
    } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
        connect(box, &QCheckBox::toggled, this, changed);
    }
}

void TfrmUnitProperties::ShowForm(const UnitForm& form) {
    IQVXUnitObj& unit = m_presenter->Unit();
    m_unitId->setText(UnitText(unit, &IQVXUnitObj::get_UnitID));
    m_mac->setText(UnitText(unit, &IQVXUnitObj::get_MacAddress));
    m_name->setText(form.name);
    // An id that is not in the list gives -1, which selects nothing and makes the current text
    // empty. With a comm connection the id is shown but cannot be changed.
    m_deviceId->setCurrentIndex(m_deviceId->findText(form.deviceId));
    m_deviceId->setEnabled(!m_presenter->HasComm());
    m_audioMaster->setCurrentIndex(form.audioMaster);
    m_room->setText(form.room);
    m_country->setCurrentIndex(form.countryCode);
    m_lock->setCurrentIndex(form.lockFrontPanel);
    m_pin->setText(form.pin);
    m_meter->setCurrentIndex(form.meter);
    // Must follow the line that sets the meter, because the channel list is built from the meter's
    // current row.
    ShowChannels(form.channel);
    // Starts at -1 so that a call that leaves it unset shows a blank instead of a number.
    short dictionary = -1;
    unit.get_DictionaryVer(&dictionary);
    m_versions[0]->setText(UnitText(unit, &IQVXUnitObj::get_Version));
    m_versions[1]->setText(dictionary < 0 ? QString() : QString::number(dictionary));
    m_versions[2]->setText(UnitText(unit, &IQVXUnitObj::get_FPGAVer));
    m_versions[3]->setText(UnitText(unit, &IQVXUnitObj::get_HostDSPDate));
    m_versions[4]->setText(UnitText(unit, &IQVXUnitObj::get_SatDSPDate));
    m_versions[5]->setText(UnitText(unit, &IQVXUnitObj::get_TelcoDSPDate));
    m_dhcp->setChecked(form.dhcp);
    m_ip->setText(form.ip);
    m_subnet->setText(form.subnet);
    m_gateway->setText(form.gateway);
    m_dns->setChecked(form.dns);
    m_dnsAddress->setText(form.dnsAddress);
    m_baud->setCurrentIndex(form.baudRate);
    m_flow->setCurrentIndex(form.flowControl);
    m_echo->setCurrentIndex(form.serEcho);
    for (std::size_t i = 0; i < m_filters.size(); ++i) {
        m_filters[i]->setText(form.filters[i]);
    }
    // Needed although m_dns has a handler: toggled stays silent when a box already has the wanted
    // state, and m_dhcp's handler answers clicks alone.
    ShowAddressEnabling();
}

// A stored channel beyond the list falls back to the first: 9 in a list of 8 becomes 0. The
// clearing and refilling fire index changes, which count as an edit unless the form is loading.
void TfrmUnitProperties::ShowChannels(int channel) {
    m_channel->clear();
    m_channel->addItems(m_presenter->Channels(m_meter->currentIndex()));
    m_channel->setCurrentIndex(channel < m_channel->count() ? channel : 0);
}

// With DHCP on, all five manual settings are disabled. With it off, the DNS address still depends
// on the DNS box. Disabled fields keep their text, and Form still reads them.
void TfrmUnitProperties::ShowAddressEnabling() {
    const bool manual = !m_dhcp->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{m_ip, m_subnet, m_gateway, m_dns}) {
        control->setEnabled(manual);
    }
    m_dnsAddress->setEnabled(manual && m_dns->isChecked());
}

// The counterpart of ShowForm; a setting added to one needs its line in the other. A list with
// nothing selected yields -1 or an empty text.
UnitForm TfrmUnitProperties::Form() const {
    UnitForm form;
    form.name = m_name->text();
    form.deviceId = m_deviceId->currentText();
    form.audioMaster = m_audioMaster->currentIndex();
    form.room = m_room->text();
    form.countryCode = m_country->currentIndex();
    form.lockFrontPanel = m_lock->currentIndex();
    form.pin = m_pin->text();
    form.meter = m_meter->currentIndex();
    form.channel = m_channel->currentIndex();
    form.dhcp = m_dhcp->isChecked();
    form.ip = m_ip->text();
    form.subnet = m_subnet->text();
    form.gateway = m_gateway->text();
    form.dns = m_dns->isChecked();
    form.dnsAddress = m_dnsAddress->text();
    form.baudRate = m_baud->currentIndex();
    form.flowControl = m_flow->currentIndex();
    form.serEcho = m_echo->currentIndex();
    for (std::size_t i = 0; i < m_filters.size(); ++i) {
        form.filters[i] = m_filters[i]->text();
    }
    return form;
}

controls::TIPAddressEdit& TfrmUnitProperties::FilterEdit(int number) const {
    // Valid numbers are 1 to 4. Others, 0 included, make at() throw instead of reading outside the
    // array.
    return *m_filters.at(static_cast<std::size_t>(number - 1));
}

void TfrmUnitProperties::ShowFault(const UnitFault& fault) {
    m_context.prompter.MessageForm(fault.text, QStringLiteral("Error"), kMbOk | kMbIconError, true);
    // The page's numeric value is used as the tab index, so the order of the addTab calls must
    // match it. The tab is turned before the focus is set, so that the field is visible by then.
    m_pages->setCurrentIndex(static_cast<int>(fault.page));
    QLineEdit* edit = nullptr;
    switch (fault.field) {
        case UnitField::Name:
            edit = m_name;
            break;
        case UnitField::Pin:
            edit = m_pin;
            break;
        case UnitField::IPAddress:
            edit = m_ip;
            break;
        case UnitField::Subnet:
            edit = m_subnet;
            break;
        case UnitField::Gateway:
            edit = m_gateway;
            break;
        case UnitField::DnsAddress:
            edit = m_dnsAddress;
            break;
        default:
            // The filter fields must be numbered consecutively from Filter1; two past it gives
            // m_filters[2]. A new field that is not a filter needs its own case, or it would end
            // up here.
            edit = m_filters[static_cast<std::size_t>(static_cast<int>(fault.field) -
                                                      static_cast<int>(UnitField::Filter1))];
            break;
    }
    edit->setFocus();
    edit->selectAll();
}

// True means the dialog may close. Validation runs first, even when nothing was edited; on a fault
// or a failed apply the dialog stays open with the entries intact.
bool TfrmUnitProperties::ValidateAndApply() {
    const UnitForm form = Form();
    if (const auto fault = ValidateUnitForm(form)) {
        ShowFault(*fault);
        return false;
    }
    // A new unit is applied even when its defaults were left untouched, while an existing one
    // without changes is left alone.
    if (!m_presenter->IsNew() && !m_presenter->Modified()) {
        return true;
    }
    if (!Guarded(m_context.prompter, [&] { m_presenter->Apply(form); })) {
        return false;
    }
    // Asked for after the apply, so the new settings have been handed over before a restart can
    // begin. Answering No keeps them applied and just skips the command.
    const QString restart = m_presenter->TakeRestartCommand();
    if (!restart.isEmpty() &&
        m_context.prompter.MessageForm(
            kUnitRestartQuestion, QStringLiteral("Confirm"), kMbYesNo | kMbIconQuestion, true) ==
            kIdYes &&
        m_site) {
        // The outcome is not passed on: the settings are already applied, so the dialog closes
        // even if the command fails.
        Guarded(m_context.prompter, [&] { Check(m_site->SiteCommand(restart.toStdU16String())); });
    }
    return true;
}

void TfrmUnitProperties::Ok() {
    if (ValidateAndApply()) {
        QDialog::done(Accepted);
    }
}

// No discards the changes and closes. Yes closes only if the apply succeeds, and still with
// Rejected, so ShowUnitProperties returns false. The Cancel answer, or a fault found after Yes,
// returns without closing, which keeps the dialog open.
void TfrmUnitProperties::done(int result) {
    if (result == Accepted || !m_presenter->Modified()) {
        QDialog::done(result);
        return;
    }
    const int answer =
        m_context.prompter.MessageForm(QStringLiteral("Save Changes to Unit Properties?"),
                                       QStringLiteral("Confirm"),
                                       kMbYesNoCancel | kMbIconQuestion,
                                       true);
    if (answer == kIdNo || (answer == kIdYes && ValidateAndApply())) {
        QDialog::done(Rejected);
    }
}

}  // namespace shell
