#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <array>
#include <optional>
#include <vector>

#include "platform/com/com_ptr.h"
#include "service/idl/site_interfaces.h"
#include "service/idl/site_values_interfaces.h"
#include "service/idl/unit_interfaces.h"

namespace shell {

// The pages of the site properties dialog, in tab order.
enum class SitePage { General = 0, Management = 1, Time = 2 };

// The fields validation points at.
enum class SiteField { TimeServer1, TimeServer2, ManagerIP, SmtpIP, Email };

struct SiteFault {
    SitePage page;
    SiteField field;
    QString text;
};

// The administrator, manager and user login of a site's units.
enum class SiteAccount { Admin = 0, Manager = 1, User = 2 };

struct AccountValues {
    QString name;
    QString password;
};

// Everything the dialog edits, as its controls hold it. Addresses are dotted texts; a blank
// one is 0.0.0.0. `master` is 0 for "<None>", else the position in the site's unit list + 1;
// `zone` the position in the zone list (-1: none).
struct SiteForm {
    QString name;
    QString author;
    QString description;
    std::array<QString, 6> location;  // Building, City, State, Country, Company, Region
    bool networkTime = false;
    QString time1;
    QString time2;
    int zone = -1;
    bool daylight = false;
    int master = 0;
    QString smtpIP;
    QString email;
    QString snmpIP;
    int snmpPort = 1;
    QString writeCommunity;
    QString readCommunity;
    std::array<AccountValues, 3> accounts;
};

// A zone's list text: "(GMT+hh:mm) " and its id, from its standard offset.
QString ZoneDisplayText(const QByteArray& zoneId);
// The offset in hours of a list text: the characters after its first "T" up to the next ")",
// hours and minutes around ":" (the minutes take the hours' sign); 0 without any.
double ZoneOffsetHours(const QString& display);
// The texts of `zoneIds`, ordered by offset.
QStringList ZoneList(const QList<QByteArray>& zoneIds);
// The entry that begins with `storedName` (never for an empty one), else the computer's zone
// (`computerZone`: the system's zone id; its own entry, else one of its offset, by name), else,
// where the system names no zone it knows, the second entry; -1 for an empty list.
int FindZone(const QStringList& zones, const QString& storedName, const QByteArray& computerZone);

// "#** CLOCK dd mm yyyy hh mm ss w", the weekday 1 (Sunday) to 7 (Saturday).
QString ClockCommand(QDate date, QTime time);

// The first fault of the form in the dialog's order; none when it may be applied.
std::optional<SiteFault> ValidateSiteForm(const SiteForm& form);

// The text of a failed account change (the check codes of ChangePasswordCheck); empty for 0.
QString AccountFailureText(int code);

// What the site properties dialog reads and writes of a site object and its site values,
// without a display: loading, the change flags, applying. `units` are the site's units in its
// order (empty for a new site). GUI thread.
class SitePropertiesPresenter {
  public:
    struct Options {
        QStringList zones;
        QByteArray computerZone;
        QString loginName;
    };

    SitePropertiesPresenter(IQVXSite& site,
                            bool isNew,
                            std::vector<com::ComPtr<IQVXUnitObj>> units,
                            Options options);

    SiteForm Load();

    QString Caption() const;

    const QStringList& Zones() const { return m_options.zones; }

    // "<None>", then each unit's caption.
    QStringList MasterCaptions() const;
    bool HasComm() const;
    // The clock of the first unit with communication; "Offline" without one.
    QString SiteTime() const;
    bool AccountEnabled(SiteAccount account) const;
    QString AccountButtonText(SiteAccount account, const SiteForm& form) const;

    // A change of the operator's; `restart` when the units apply it after a restart.
    void Changed(bool restart);

    bool Modified() const { return m_modified; }

    bool RestartNeeded() const { return m_restartNeeded; }

    // OK's own step: without a master unit the mail server is cleared.
    static void ClearMailWithoutMaster(SiteForm& form);

    // Writes the form; stops with ServiceError at a value the service refuses.
    void Apply(const SiteForm& form);
    // True once when the units must be asked to restart (communication and a restart change).
    bool TakeRestartQuestion();

    IQVXSite& Site() const { return *m_site; }

  private:
    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IQVXSiteValues> m_values;
    bool m_isNew;
    std::vector<com::ComPtr<IQVXUnitObj>> m_units;
    Options m_options;
    eAuth m_authentication = AUTH_NONE;
    bool m_modified = false;
    bool m_restartNeeded = false;
};

}  // namespace shell
