/*
 * Runs the modal dialog that shows and edits a site's properties on three tabs. The presenter
 * loads the site into a SiteForm, ShowForm copies that into the widgets, and Form reads them back
 * when the operator confirms. Edits reach the site only through ValidateAndApply, which both OK
 * and a Yes to the save question use; the Apply button for the clock is the exception and sends
 * its command at once. Change marks go to the presenter, whose modified state decides whether
 * closing has to ask. The tabs must exist before the form is shown, and the form must be shown
 * before the clock timer starts.
 */
#include "console/shell/site_properties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimeZone>
#include <QVBoxLayout>

#include "console/shell/console_context.h"
#include "console/shell/controls/ip_address_edit.h"
#include "console/shell/password_dialogs.h"
#include "console/shell/service_error.h"
#include "console/shell/site_command_later.h"
#include "console/shell/site_item.h"

namespace shell {

namespace {

constexpr int kSitePropertiesHelpContext = 16;
constexpr int kAccountLength = 12;
// The timer interval in milliseconds, so Tick runs about once a second.
constexpr int kClockMs = 1000;

// Paired by index with m_location and the form's location array: entry 1, "City:", labels
// m_location[1]. Reordering the labels alone would put the stored values under the wrong captions.
constexpr std::array<const char*, 6> kLocationLabels{
    "Building:", "City:", "State:", "Country:", "Company:", "Region:"};
// Indexed by the numeric value of SiteAccount, so the order here must follow that enum.
constexpr std::array<const char*, 3> kAccountCaptions{
    "Admin Name/Password", "Manager Name/Password", "User Name/Password"};

// QLineEdit applies the maximum length to setText as well as to typing. A 70-character name shown
// in a 64-character edit is cut to its first 64 characters, and Form then returns the cut text.
QLineEdit* LimitedEdit(int length, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(length);
    return edit;
}

const QString kSiteRestartQuestion = QStringLiteral(
    "All units in the site will need to be restarted for these changes to take effect.  Do "
    "you want to restart them now?");

}  // namespace

// Gathers what the dialog takes from the computer. The zones, the computer's zone and the login
// name are read once here, while now and changeAccount are functions because the dialog needs a
// fresh time on every tick and a new prompt for each account edit. Passing other options replaces
// the clock and the account dialog without touching the form.
SitePropertiesOptions SystemSiteOptions() {
    return {.zones = ZoneList(QTimeZone::availableTimeZoneIds()),
            .computerZone = QTimeZone::systemTimeZoneId(),
            .loginName = LoginName(),
            .now = [] { return QDateTime::currentDateTime(); },
            .changeAccount =
                [](const QString& caption, QString& name, QString& password, int& code) {
                    return RunChangePasswordDialog(
                        TUserInterface(), caption, name, password, kAccountLength, false, code);
                }};
}

TfrmSiteProperties::TfrmSiteProperties(ConsoleContext& context,
                                       IQVXSite& site,
                                       bool isNew,
                                       std::vector<com::ComPtr<IQVXUnitObj>> units,
                                       SitePropertiesOptions options,
                                       QWidget* owner)
    : TfrmQVXForm(TUserInterface(), owner), m_context(context), m_options(std::move(options)) {
    // The dialog lives on the heap and is deleted once it has closed, so nothing may use the
    // pointer after exec returns.
    setAttribute(Qt::WA_DeleteOnClose);
    // The presenter comes before the tabs because their change handlers call it. Its options are
    // copied from m_options, since the options parameter has already been moved from in the
    // initialiser list.
    m_presenter = std::make_unique<SitePropertiesPresenter>(
        site,
        isNew,
        std::move(units),
        SitePropertiesPresenter::Options{
            m_options.zones, m_options.computerZone, m_options.loginName});
    setWindowTitle(QStringLiteral("Site Properties"));
    auto* layout = new QVBoxLayout(this);
    // The order of the addTab calls gives the tabs the indexes 0, 1 and 2, which ShowFault uses
    // when it turns a fault's page into a tab index. A tab inserted between them would need the
    // page values changed too.
    m_pages = new QTabWidget(this);
    m_pages->addTab(GeneralPage(), QStringLiteral("General"));
    m_pages->addTab(ManagementPage(), QStringLiteral("Management"));
    m_pages->addTab(TimePage(), QStringLiteral("Time/Local"));
    layout->addWidget(m_pages);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    ok->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TfrmSiteProperties::Ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Filling the widgets emits the same change signals as typing. While this flag is set Track's
    // handler ignores them; otherwise just opening the dialog would mark the site as changed, and
    // Cancel would ask to save.
    m_loading = true;
    const SiteForm form = m_presenter->Load();
    setWindowTitle(m_presenter->Caption());
    ShowFileInfo();
    ShowForm(form);
    m_loading = false;
    m_clock = m_context.timers.CreateTimer([this] { Tick(); }, false);
    // Without communication the timer never starts, so the site time and the date and time fields
    // keep the values ShowForm gave them.
    if (m_presenter->HasComm()) {
        m_clock->Start(kClockMs);
    }
    // The help context is shared through the console context, so the earlier value is kept here
    // and put back by the destructor, however the dialog closes.
    m_previousHelp = m_context.CurrentHelpContext;
    m_context.CurrentHelpContext = kSitePropertiesHelpContext;
}

TfrmSiteProperties::~TfrmSiteProperties() {
    m_context.CurrentHelpContext = m_previousHelp;
}

bool TfrmSiteProperties::ShowSiteProperties(ConsoleContext& context,
                                            IQVXSite& site,
                                            bool isNew,
                                            std::vector<com::ComPtr<IQVXUnitObj>> units,
                                            QWidget* owner) {
    // Stays false unless exec returns Accepted, so a dialog that could not be built or run counts
    // as not accepted.
    bool accepted = false;
    Guarded(context.prompter, [&] {
        auto* dialog = new TfrmSiteProperties(
            context, site, isNew, std::move(units), SystemSiteOptions(), owner);
        // The result comes from exec's return value because the dialog has deleted itself by the
        // time exec returns.
        accepted = dialog->exec() == QDialog::Accepted;
    });
    return accepted;
}

// Builds the read-only file labels, filled later by ShowFileInfo, and the site info edits. The
// edits are tracked with restart false, so changing a name, author or description does not by
// itself call for restarting the units.
QWidget* TfrmSiteProperties::GeneralPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* file = new QGroupBox(QStringLiteral(" File "), page);
    auto* fileForm = new QFormLayout(file);
    m_fileName = new QLabel(file);
    m_path = new QLabel(file);
    m_created = new QLabel(file);
    m_modified = new QLabel(file);
    fileForm->addRow(QStringLiteral("File Name:"), m_fileName);
    fileForm->addRow(QStringLiteral("Path:"), m_path);
    fileForm->addRow(QStringLiteral("Created:"), m_created);
    fileForm->addRow(QStringLiteral("Modified:"), m_modified);
    layout->addWidget(file);
    auto* info = new QGroupBox(QStringLiteral(" Site Info. "), page);
    auto* infoForm = new QFormLayout(info);
    m_name = LimitedEdit(64, info);
    m_author = LimitedEdit(64, info);
    m_description = new QPlainTextEdit(info);
    m_description->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    infoForm->addRow(QStringLiteral("Name:"), m_name);
    infoForm->addRow(QStringLiteral("Author:"), m_author);
    infoForm->addRow(QStringLiteral("Description:"), m_description);
    layout->addWidget(info);
    Track(m_name, false);
    Track(m_author, false);
    Track(m_description, false);
    return page;
}

QWidget* TfrmSiteProperties::ManagementPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* masterRow = new QFormLayout;
    m_master = new QComboBox(page);
    masterRow->addRow(QStringLiteral("Control Master Unit:"), m_master);
    layout->addLayout(masterRow);
    auto* accounts = new QGroupBox(QStringLiteral(" Username/Passwords "), page);
    auto* accountLayout = new QVBoxLayout(accounts);
    // The loop index doubles as the SiteAccount value passed to EditAccount. The buttons have no
    // text yet; ShowForm sets it, and whether they are enabled, once the form is loaded.
    for (std::size_t i = 0; i < m_accountButtons.size(); ++i) {
        m_accountButtons[i] = new QPushButton(accounts);
        accountLayout->addWidget(m_accountButtons[i]);
        connect(m_accountButtons[i], &QPushButton::clicked, this, [this, i] {
            EditAccount(static_cast<SiteAccount>(i));
        });
    }
    layout->addWidget(accounts);
    m_mailGroup = new QGroupBox(QStringLiteral(" Email Notifications "), page);
    auto* mail = new QFormLayout(m_mailGroup);
    m_smtp = new controls::TIPAddressEdit(254, m_mailGroup);
    m_smtp->SetBlankWhileZero(true);
    m_email = LimitedEdit(40, m_mailGroup);
    mail->addRow(QStringLiteral("SMTP Server IP Address:"), m_smtp);
    mail->addRow(QStringLiteral("Email Address:"), m_email);
    layout->addWidget(m_mailGroup);
    m_snmpGroup = new QGroupBox(QStringLiteral(" SNMP "), page);
    auto* snmp = new QFormLayout(m_snmpGroup);
    m_snmpIP = new controls::TIPAddressEdit(254, m_snmpGroup);
    m_snmpPort = new QSpinBox(m_snmpGroup);
    // QSpinBox forces values into this range, so a loaded port of 0 shows as 1 and Form returns 1.
    m_snmpPort->setRange(1, 255);
    m_writeCommunity = LimitedEdit(30, m_snmpGroup);
    m_readCommunity = LimitedEdit(30, m_snmpGroup);
    snmp->addRow(QStringLiteral("Manager IP Address:"), m_snmpIP);
    snmp->addRow(QStringLiteral("Manager Port:"), m_snmpPort);
    snmp->addRow(QStringLiteral("Write Community:"), m_writeCommunity);
    snmp->addRow(QStringLiteral("Read Community:"), m_readCommunity);
    layout->addWidget(m_snmpGroup);
    // Everything tracked here passes restart true, unlike the accounts, which EditAccount marks
    // with false.
    for (QObject* control : std::initializer_list<QObject*>{
             m_master, m_smtp, m_email, m_snmpIP, m_snmpPort, m_writeCommunity, m_readCommunity}) {
        Track(control, true);
    }
    // This is separate from Track's handler on the same list: it has no loading check, so it also
    // runs while ShowForm fills the list. Both group boxes it enables or disables have to exist by
    // then.
    connect(m_master, &QComboBox::currentIndexChanged, this, [this] { ShowMasterGroups(); });
    return page;
}

// Lays the network settings out in the left two columns and the local clock in the right two, with
// the zone, daylight and site time rows below. The date, time and PC clock controls are not
// tracked, because they are not part of the form and are sent only by ApplyTime.
QWidget* TfrmSiteProperties::TimePage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* time = new QGroupBox(QStringLiteral(" Time "), page);
    auto* grid = new QGridLayout(time);
    m_networkTime = new QRadioButton(QStringLiteral("Network Time"), time);
    m_localTime = new QRadioButton(QStringLiteral("Local Time"), time);
    grid->addWidget(m_networkTime, 0, 0);
    grid->addWidget(m_localTime, 0, 2);
    for (int i = 0; i < 2; ++i) {
        m_timeServerLabels[i] = new QLabel(QStringLiteral("Time Server %1:").arg(i + 1), time);
        m_timeServers[i] = new controls::TIPAddressEdit(255, time);
        grid->addWidget(m_timeServerLabels[i], i + 1, 0);
        grid->addWidget(m_timeServers[i], i + 1, 1);
        Track(m_timeServers[i], true);
    }
    m_dateLabel = new QLabel(QStringLiteral("Date:"), time);
    m_timeLabel = new QLabel(QStringLiteral("Time:"), time);
    m_date = new QDateEdit(time);
    m_date->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    m_time = new QTimeEdit(time);
    m_time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    m_usePcClock = new QCheckBox(QStringLiteral("Use PC clock"), time);
    m_usePcClock->setChecked(true);
    m_applyTime = new QPushButton(QStringLiteral("Apply"), time);
    grid->addWidget(m_dateLabel, 1, 2);
    grid->addWidget(m_date, 1, 3);
    grid->addWidget(m_timeLabel, 2, 2);
    grid->addWidget(m_time, 2, 3);
    grid->addWidget(m_usePcClock, 3, 2);
    grid->addWidget(m_applyTime, 3, 3);
    m_zone = new QComboBox(time);
    m_zone->addItems(m_options.zones);
    grid->addWidget(new QLabel(QStringLiteral("Time Zone:"), time), 4, 0);
    grid->addWidget(m_zone, 4, 1, 1, 3);
    m_daylight = new QCheckBox(QStringLiteral("Use Daylight Savings"), time);
    grid->addWidget(m_daylight, 5, 1);
    m_siteTime = new QLabel(time);
    grid->addWidget(new QLabel(QStringLiteral("Current Site Time:"), time), 6, 0);
    grid->addWidget(m_siteTime, 6, 1, 1, 3);
    layout->addWidget(time);
    Track(m_zone, true);
    Track(m_daylight, true);
    for (QRadioButton* mode : {m_networkTime, m_localTime}) {
        // The clicked signal comes from the operator and not from setChecked, so ShowForm can set
        // the mode without marking a change and no loading check is needed here.
        connect(mode, &QRadioButton::clicked, this, [this] {
            m_presenter->Changed(true);
            ShowTimeMode();
        });
    }
    connect(m_applyTime, &QPushButton::clicked, this, &TfrmSiteProperties::ApplyTime);

    auto* location = new QGroupBox(QStringLiteral(" Location "), page);
    auto* locationForm = new QFormLayout(location);
    for (std::size_t i = 0; i < m_location.size(); ++i) {
        m_location[i] = LimitedEdit(63, location);
        locationForm->addRow(QString::fromLatin1(kLocationLabels[i]), m_location[i]);
        Track(m_location[i], false);
    }
    layout->addWidget(location);
    return page;
}

// Every edit, box and list of the dialog marks its change the same way.
void TfrmSiteProperties::Track(QObject* control, bool restart) {
    // The flag is tested when the signal arrives, not when it is connected, so one connection
    // serves both loading and editing. The restart value is captured per control.
    const auto changed = [this, restart] {
        if (!m_loading) {
            m_presenter->Changed(restart);
        }
    };
    // The address edits are line edits too and take this branch. A control of a kind not listed in
    // this chain gets no connection, so its edits would go unnoticed; a new kind needs its own
    // branch.
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        connect(edit, &QLineEdit::textChanged, this, changed);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
        connect(memo, &QPlainTextEdit::textChanged, this, changed);
    } else if (auto* list = qobject_cast<QComboBox*>(control)) {
        connect(list, &QComboBox::currentIndexChanged, this, changed);
    } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
        connect(box, &QCheckBox::toggled, this, changed);
    } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        connect(spin, &QSpinBox::valueChanged, this, changed);
    }
}

void TfrmSiteProperties::ShowFileInfo() {
    com::Bstr document;
    m_presenter->Site().get_DocumentName(&document);
    const QFileInfo file(QString::fromStdU16String(document));
    // An empty document name leaves the path and both dates blank. A name whose file is not on
    // disk still shows its name and folder, but no dates.
    const bool exists = !file.filePath().isEmpty() && file.exists();
    m_fileName->setText(file.fileName());
    m_path->setText(file.filePath().isEmpty() ? QString() : file.absolutePath());
    const QLocale locale;
    // Some file systems record no creation time. The modification time then stands in, and both
    // rows show the same moment.
    m_created->setText(exists ? locale.toString(file.birthTime().isValid() ? file.birthTime()
                                                                           : file.lastModified(),
                                                QLocale::ShortFormat)
                              : QString());
    m_modified->setText(exists ? locale.toString(file.lastModified(), QLocale::ShortFormat)
                               : QString());
}

// Meant to run once on a freshly built dialog: addItems appends, so a second call would list the
// master units twice.
void TfrmSiteProperties::ShowForm(const SiteForm& form) {
    m_name->setText(form.name);
    m_author->setText(form.author);
    m_description->setPlainText(form.description);
    for (std::size_t i = 0; i < m_location.size(); ++i) {
        m_location[i]->setText(form.location[i]);
    }
    m_siteTime->setText(m_presenter->SiteTime());
    const QDateTime now = m_options.now();
    m_date->setDate(now.date());
    m_time->setTime(now.time());
    // The two buttons exclude each other and only checking one has an effect here. With
    // networkTime false the first call changes nothing and the second checks Local Time.
    // ShowTimeMode reads the result, so it has to follow.
    m_networkTime->setChecked(form.networkTime);
    m_localTime->setChecked(!form.networkTime);
    m_timeServers[0]->setText(form.time1);
    m_timeServers[1]->setText(form.time2);
    m_daylight->setChecked(form.daylight);
    m_zone->setCurrentIndex(form.zone);
    ShowTimeMode();
    m_master->addItems(m_presenter->MasterCaptions());
    m_master->setCurrentIndex(form.master);
    // Called directly because the list signals only when its index changes; an index that is
    // already current would otherwise leave the groups as they were.
    ShowMasterGroups();
    m_smtp->setText(form.smtpIP);
    m_email->setText(form.email);
    m_snmpIP->setText(form.snmpIP);
    m_snmpPort->setValue(form.snmpPort);
    m_writeCommunity->setText(form.writeCommunity);
    m_readCommunity->setText(form.readCommunity);
    // No widget holds the names and passwords, so they are kept in this member. EditAccount
    // changes it and Form copies it back.
    m_accounts = form.accounts;
    for (std::size_t i = 0; i < m_accountButtons.size(); ++i) {
        const auto account = static_cast<SiteAccount>(i);
        m_accountButtons[i]->setEnabled(m_presenter->AccountEnabled(account));
        m_accountButtons[i]->setText(m_presenter->AccountButtonText(account, form));
    }
}

// The reverse of ShowForm for the stored values. The date, time, PC clock box and site time are
// left out, as they are not site properties to be saved.
SiteForm TfrmSiteProperties::Form() const {
    SiteForm form;
    form.name = m_name->text();
    form.author = m_author->text();
    form.description = m_description->toPlainText();
    for (std::size_t i = 0; i < m_location.size(); ++i) {
        form.location[i] = m_location[i]->text();
    }
    form.networkTime = m_networkTime->isChecked();
    form.time1 = m_timeServers[0]->text();
    form.time2 = m_timeServers[1]->text();
    form.zone = m_zone->currentIndex();
    form.daylight = m_daylight->isChecked();
    form.master = m_master->currentIndex();
    form.smtpIP = m_smtp->text();
    form.email = m_email->text();
    form.snmpIP = m_snmpIP->text();
    form.snmpPort = m_snmpPort->value();
    form.writeCommunity = m_writeCommunity->text();
    form.readCommunity = m_readCommunity->text();
    form.accounts = m_accounts;
    return form;
}

// Counts from 1, as the labels do: number 2 gives m_timeServers[1].
controls::TIPAddressEdit& TfrmSiteProperties::TimeServer(int number) const {
    return *m_timeServers.at(static_cast<std::size_t>(number - 1));
}

QPushButton& TfrmSiteProperties::AccountButton(SiteAccount account) const {
    return *m_accountButtons[static_cast<std::size_t>(account)];
}

// Network mode enables only the time servers. Local mode enables only the clock controls, and only
// with communication; local mode without it leaves both sets disabled. Disabling the PC clock box
// also stops Tick from updating the date and time.
void TfrmSiteProperties::ShowTimeMode() {
    const bool network = m_networkTime->isChecked();
    const bool local = !network && m_presenter->HasComm();
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_dateLabel, m_timeLabel, m_date, m_time, m_applyTime, m_usePcClock}) {
        control->setEnabled(local);
    }
    for (std::size_t i = 0; i < m_timeServers.size(); ++i) {
        m_timeServers[i]->setEnabled(network);
        m_timeServerLabels[i]->setEnabled(network);
    }
}

void TfrmSiteProperties::ShowMasterGroups() {
    // Index 0 is the entry for no master, and -1 means nothing is selected; both disable the mail
    // and SNMP groups. Index 1 and up enable them.
    const bool master = m_master->currentIndex() > 0;
    m_mailGroup->setEnabled(master);
    m_snmpGroup->setEnabled(master);
}

void TfrmSiteProperties::Tick() {
    m_siteTime->setText(m_presenter->SiteTime());
    // While the box is checked, a date or time typed by hand is overwritten at the next tick, so
    // the operator has to clear it first. The enabled test keeps the fields still in network mode.
    if (m_usePcClock->isChecked() && m_usePcClock->isEnabled()) {
        const QDateTime now = m_options.now();
        m_date->setDate(now.date());
        m_time->setTime(now.time());
    }
}

// Sends the date and time now in the fields straight away. It marks no change, and a later Cancel
// does not take the command back.
void TfrmSiteProperties::ApplyTime() {
    Guarded(m_context.prompter, [this] {
        Check(m_presenter->Site().SiteCommand(
            ClockCommand(m_date->date(), m_time->time()).toStdU16String()));
    });
}

void TfrmSiteProperties::EditAccount(SiteAccount account) {
    const auto index = static_cast<std::size_t>(account);
    // The account dialog edits these copies by reference, so a cancelled or failed change leaves
    // m_accounts untouched.
    QString name = m_accounts[index].name;
    QString password = m_accounts[index].password;
    int code = 0;
    if (m_options.changeAccount(
            QString::fromLatin1(kAccountCaptions[index]), name, password, code)) {
        // Stored before Form is called below, so the button text is built from the new name. The
        // site itself gets the account only when the form is applied.
        m_accounts[index] = {name, password};
        m_presenter->Changed(false);
        // A false result with code 0 falls through silently, as when the operator cancels; any
        // other code is shown as an error.
        m_accountButtons[index]->setText(m_presenter->AccountButtonText(account, Form()));
    } else if (code != 0) {
        m_context.prompter.MessageForm(
            AccountFailureText(code), QStringLiteral("Error"), kMbOk | kMbIconError, true);
    }
}

void TfrmSiteProperties::ShowFault(const SiteFault& fault) {
    m_context.prompter.MessageForm(fault.text, QStringLiteral("Error"), kMbOk | kMbIconError, true);
    // The tab is switched before focus is set, so the operator can see the field that needs
    // correcting.
    m_pages->setCurrentIndex(static_cast<int>(fault.page));
    QLineEdit* edit = nullptr;
    // The edit is used right after this switch, so a SiteField added later needs a case here.
    switch (fault.field) {
        case SiteField::TimeServer1:
            edit = m_timeServers[0];
            break;
        case SiteField::TimeServer2:
            edit = m_timeServers[1];
            break;
        case SiteField::ManagerIP:
            edit = m_snmpIP;
            break;
        case SiteField::SmtpIP:
            edit = m_smtp;
            break;
        case SiteField::Email:
            edit = m_email;
            break;
    }
    // A field in a disabled group cannot take the focus; the message and the tab switch then have
    // to do.
    if (edit->isEnabled()) {
        edit->setFocus();
        edit->selectAll();
    }
}

// Returns true when the dialog may close. Any false return leaves it open with the operator's
// entries still in the widgets.
bool TfrmSiteProperties::ValidateAndApply() {
    SiteForm form = Form();
    // Done before validation, so mail entries left behind after the master was removed cannot
    // block OK. Only this copy of the form is changed, not the edits.
    SitePropertiesPresenter::ClearMailWithoutMaster(form);
    if (const auto fault = ValidateSiteForm(form)) {
        ShowFault(*fault);
        return false;
    }
    // An unchanged form is validated but not written. If applying fails, the dialog stays open and
    // the restart question is not reached.
    if (m_presenter->Modified() &&
        !Guarded(m_context.prompter, [&] { m_presenter->Apply(form); })) {
        return false;
    }
    if (m_presenter->TakeRestartQuestion() &&
        m_context.prompter.MessageForm(
            kSiteRestartQuestion, QStringLiteral("Confirm"), kMbYesNo | kMbIconQuestion, true) ==
            kIdYes) {
        // The dialog is about to close and be deleted, so the command gets its own site pointer
        // and the parent widget rather than this dialog.
        SendSiteCommandLater(m_context.timers,
                             com::ComPtr<IQVXSite>(&m_presenter->Site()),
                             QStringLiteral("#** RESET"),
                             parentWidget());
    }
    return true;
}

void TfrmSiteProperties::Ok() {
    if (ValidateAndApply()) {
        QDialog::done(Accepted);
    }
}

// Cancel, Escape and the window's close button all arrive here as Rejected. Accepted passes
// straight through without applying anything, so callers must run ValidateAndApply first, as Ok
// does.
void TfrmSiteProperties::done(int result) {
    if (result == Accepted || !m_presenter->Modified()) {
        QDialog::done(result);
        return;
    }
    const int answer =
        m_context.prompter.MessageForm(QStringLiteral("Save Changes to Site Properties?"),
                                       QStringLiteral("Confirm"),
                                       kMbYesNoCancel | kMbIconQuestion,
                                       true);
    // No discards the edits. Yes closes as Accepted, so ShowSiteProperties returns true even
    // though the operator began with Cancel. With the Cancel answer, or a Yes whose validation or
    // apply fails, QDialog::done is not called and the dialog stays open.
    if (answer == kIdNo) {
        QDialog::done(Rejected);
    } else if (answer == kIdYes && ValidateAndApply()) {
        QDialog::done(Accepted);
    }
}

}  // namespace shell
