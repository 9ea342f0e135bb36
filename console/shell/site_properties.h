#pragma once

#include <QDateTime>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "console/shell/form_bases.h"
#include "console/shell/site_properties_presenter.h"
#include "console/shell/timer_source.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTimeEdit;

namespace controls {
class TIPAddressEdit;
}

namespace shell {

class ConsoleContext;

// Asks for an account's name and password twice: true with accepted values; otherwise false
// with the failed check in `code` (0 when cancelled).
using ChangeAccountDialog =
    std::function<bool(const QString& caption, QString& name, QString& password, int& code)>;

// What the dialog takes from the system: the zone list, the computer's zone, the clock, the
// login name and the account dialog. Tests inject them.
struct SitePropertiesOptions {
    QStringList zones;
    QByteArray computerZone;
    QString loginName;
    std::function<QDateTime()> now;
    ChangeAccountDialog changeAccount;
};

// The system's own: every zone, the computer's zone, the wall clock, the login name and the
// account dialog.
SitePropertiesOptions SystemSiteOptions();

// "Site Properties": a site's name, author and description, location, time settings, control
// master with its SNMP and mail settings, and login accounts. OK applies (a new site's template
// is then created by the caller); Cancel with changes asks first. GUI thread.
class TfrmSiteProperties final : public TfrmQVXForm {
  public:
    TfrmSiteProperties(ConsoleContext& context,
                       IQVXSite& site,
                       bool isNew,
                       std::vector<com::ComPtr<IQVXUnitObj>> units,
                       SitePropertiesOptions options,
                       QWidget* owner);
    ~TfrmSiteProperties() override;

    // Runs the dialog modally: true on OK.
    static bool ShowSiteProperties(ConsoleContext& context,
                                   IQVXSite& site,
                                   bool isNew,
                                   std::vector<com::ComPtr<IQVXUnitObj>> units,
                                   QWidget* owner);

    SitePropertiesPresenter& Presenter() { return *m_presenter; }

    SiteForm Form() const;

    QTabWidget& Pages() const { return *m_pages; }

    QLineEdit& NameEdit() const { return *m_name; }

    controls::TIPAddressEdit& TimeServer(int number) const;

    QRadioButton& LocalTimeButton() const { return *m_localTime; }

    QRadioButton& NetworkTimeButton() const { return *m_networkTime; }

    QComboBox& ZoneBox() const { return *m_zone; }

    QComboBox& MasterBox() const { return *m_master; }

    QGroupBox& MailGroup() const { return *m_mailGroup; }

    QGroupBox& SnmpGroup() const { return *m_snmpGroup; }

    controls::TIPAddressEdit& SmtpEdit() const { return *m_smtp; }

    QLineEdit& EmailEdit() const { return *m_email; }

    QPushButton& AccountButton(SiteAccount account) const;

    QDateEdit& DateEdit() const { return *m_date; }

    QTimeEdit& TimeEdit() const { return *m_time; }

    QCheckBox& UsePcClock() const { return *m_usePcClock; }

    QPushButton& ApplyTimeButton() const { return *m_applyTime; }

    QLabel& SiteTimeLabel() const { return *m_siteTime; }

    void Ok();
    void EditAccount(SiteAccount account);
    void ApplyTime();

  protected:
    void done(int result) override;

  private:
    QWidget* GeneralPage();
    QWidget* ManagementPage();
    QWidget* TimePage();
    void ShowForm(const SiteForm& form);
    void ShowFileInfo();
    void ShowTimeMode();
    void ShowMasterGroups();
    void Tick();
    // Validates and applies; true when the dialog may close with OK.
    bool ValidateAndApply();
    void ShowFault(const SiteFault& fault);
    void Track(QObject* control, bool restart);

    ConsoleContext& m_context;
    SitePropertiesOptions m_options;
    std::unique_ptr<SitePropertiesPresenter> m_presenter;
    std::array<AccountValues, 3> m_accounts;
    std::unique_ptr<ConsoleTimer> m_clock;
    int m_previousHelp = 0;
    bool m_loading = false;

    QTabWidget* m_pages = nullptr;
    QLabel* m_fileName = nullptr;
    QLabel* m_path = nullptr;
    QLabel* m_created = nullptr;
    QLabel* m_modified = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_author = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QComboBox* m_master = nullptr;
    std::array<QPushButton*, 3> m_accountButtons{};
    QGroupBox* m_mailGroup = nullptr;
    controls::TIPAddressEdit* m_smtp = nullptr;
    QLineEdit* m_email = nullptr;
    QGroupBox* m_snmpGroup = nullptr;
    controls::TIPAddressEdit* m_snmpIP = nullptr;
    QSpinBox* m_snmpPort = nullptr;
    QLineEdit* m_writeCommunity = nullptr;
    QLineEdit* m_readCommunity = nullptr;
    QRadioButton* m_networkTime = nullptr;
    QRadioButton* m_localTime = nullptr;
    std::array<controls::TIPAddressEdit*, 2> m_timeServers{};
    std::array<QLabel*, 2> m_timeServerLabels{};
    QComboBox* m_zone = nullptr;
    QCheckBox* m_daylight = nullptr;
    QLabel* m_dateLabel = nullptr;
    QLabel* m_timeLabel = nullptr;
    QDateEdit* m_date = nullptr;
    QTimeEdit* m_time = nullptr;
    QCheckBox* m_usePcClock = nullptr;
    QPushButton* m_applyTime = nullptr;
    QLabel* m_siteTime = nullptr;
    std::array<QLineEdit*, 6> m_location{};
};

}  // namespace shell
