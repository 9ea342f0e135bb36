/*
 * Moves a site's settings between the service's COM objects and a plain form struct, and holds the
 * rules that decide what may be written. Load fills the form and resets the change flags, Changed
 * raises them, ValidateSiteForm finds the first fault, and Apply writes the form back in one pass.
 * The zone helpers turn zone ids into list texts and read the offset back out of those same texts,
 * so the display format is also the data format. Loading, applying and enabling of accounts share
 * one authentication level, read in the constructor.
 */
#include "console/shell/site_properties_presenter.h"

#include <QTimeZone>
#include <algorithm>
#include <cmath>

#include "console/shell/controls/ip_address_edit.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"

namespace shell {

namespace {

// Longest zone text Apply stores, in characters. A longer text is cut, and FindZone still finds it
// because it compares by prefix.
constexpr int kMaxZoneName = 64;
const QString kOffline = QStringLiteral("Offline");
// The text that stands for no address: Load compares the time servers with it, and Apply and
// ClearMailWithoutMaster write it.
const QString kZero = QStringLiteral("0.0.0.0");

using TextGetter = HRESULT (IQVXSiteValues::*)(BSTR*);
using TextSetter = HRESULT (IQVXSiteValues::*)(const BSTR&);

// The location fields in the form's order.
constexpr std::array<std::pair<TextGetter, TextSetter>, 6> kLocation{{
    {&IQVXSiteValues::get_Building, &IQVXSiteValues::put_Building},
    {&IQVXSiteValues::get_City, &IQVXSiteValues::put_City},
    {&IQVXSiteValues::get_State, &IQVXSiteValues::put_State},
    {&IQVXSiteValues::get_Country, &IQVXSiteValues::put_Country},
    {&IQVXSiteValues::get_Company, &IQVXSiteValues::put_Company},
    {&IQVXSiteValues::get_Region, &IQVXSiteValues::put_Region},
}};

// How one login is reached in the site values and worded on its button. The table lets Load, Apply
// and the button texts treat the three accounts in the same way.
struct AccountProperties {
    TextGetter getName;
    TextSetter putName;
    TextGetter getPassword;
    TextSetter putPassword;
    eAuth above;  // the site's authentication must exceed this
    const char* role;
    const char* addWord;  // "Username" for the administrator, "UserName" for the others
};

// Indexed by the value of SiteAccount, so the rows must stay in the order administrator, manager,
// user. The same index picks the entry of SiteForm::accounts.
constexpr std::array<AccountProperties, 3> kAccounts{{
    {&IQVXSiteValues::get_AdminName,
     &IQVXSiteValues::put_AdminName,
     &IQVXSiteValues::get_AdminPass,
     &IQVXSiteValues::put_AdminPass,
     AUTH_MANAGER,
     "Administrator",
     "Username"},
    {&IQVXSiteValues::get_ManagerName,
     &IQVXSiteValues::put_ManagerName,
     &IQVXSiteValues::get_ManagerPass,
     &IQVXSiteValues::put_ManagerPass,
     AUTH_USER,
     "Manager",
     "UserName"},
    {&IQVXSiteValues::get_UserName,
     &IQVXSiteValues::put_UserName,
     &IQVXSiteValues::get_UserPass,
     &IQVXSiteValues::put_UserPass,
     AUTH_USER,
     "User",
     "UserName"},
}};

// The sign is taken from the seconds and the digits from their absolute value, so that an offset
// below one hour keeps its minus: -1800 gives 30 minutes and "-00:30", -12600 gives 210 minutes
// and "-03:30". Seconds beyond a whole minute are dropped.
QString OffsetText(int seconds) {
    const int minutes = std::abs(seconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(seconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

// Uses the standard offset, not the one in force today, so the text does not change with daylight
// saving and a stored text still matches its entry in the other half of the year. An id Qt does
// not know gets "+00:00".
QString ZoneDisplayText(const QByteArray& zoneId) {
    const QTimeZone zone(zoneId);
    const int offset =
        zone.isValid() ? zone.standardTimeOffset(QDateTime::currentDateTimeUtc()) : 0;
    return QStringLiteral("(GMT%1) %2").arg(OffsetText(offset), QString::fromLatin1(zoneId));
}

// Reads back what ZoneDisplayText wrote: in "(GMT-03:30) America/St_Johns" the first "T" ends
// "GMT", the offset is "-03:30", and the result is -3 - 0.5 = -3.5.
double ZoneOffsetHours(const QString& display) {
    const qsizetype t = display.indexOf(QLatin1Char('T'));
    if (t < 0) {
        return 0;
    }
    const qsizetype close = display.indexOf(QLatin1Char(')'), t + 1);
    // Without a closing bracket the length is -1, which makes mid() take the rest of the text.
    const QString offset = display.mid(t + 1, close < 0 ? -1 : close - t - 1);
    const QStringList parts = offset.split(QLatin1Char(':'));
    const double hours = parts.value(0).toInt();
    double minutes = parts.value(1).toInt() / 60.0;
    // The sign is tested on the text, not on the parsed hours: "-00:30" parses to 0 hours, which
    // has lost its minus, yet must give -0.5.
    if (offset.startsWith(QLatin1Char('-'))) {
        minutes = -minutes;
    }
    return hours + minutes;
}

// Each offset is computed once and kept beside its text, so the sort does not parse texts in its
// comparisons.
QStringList ZoneList(const QList<QByteArray>& zoneIds) {
    std::vector<std::pair<double, QString>> entries;
    entries.reserve(static_cast<std::size_t>(zoneIds.size()));
    for (const QByteArray& id : zoneIds) {
        const QString display = ZoneDisplayText(id);
        entries.emplace_back(ZoneOffsetHours(display), display);
    }
    // Only the offsets are compared; the stable sort keeps zones of equal offset in the order in
    // which the ids came.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.first < b.first;
    });
    QStringList zones;
    for (auto& entry : entries) {
        zones.append(std::move(entry.second));
    }
    return zones;
}

namespace {

// The computer's zone in the list: its own entry, else one of the same offset, chosen by name.
// The system may call a zone by another of its names ("Etc/UTC" where the list has "UTC"), or
// name one the list does not hold; then a zone named after the offset alone ("UTC+03:00") says
// no more than is known, and any zone of that offset is still better than another offset.
int ComputerZoneEntry(const QStringList& zones, const QByteArray& computerZone) {
    // An unknown id must stop here: ZoneDisplayText would show it as "+00:00" and it would then
    // match zones of that offset.
    if (computerZone.isEmpty() || !QTimeZone(computerZone).isValid()) {
        return -1;
    }
    const QString own = ZoneDisplayText(computerZone);
    // Splits the text behind ") ": for "(GMT+03:00) Europe/Moscow" nameAt is 12, the offset part
    // is "(GMT+03:00) " and the name part follows. Entries of the same offset share that prefix,
    // so nameAt also cuts their names.
    const qsizetype nameAt = own.indexOf(QStringLiteral(") ")) + 2;
    const QString offset = own.left(nameAt);
    // Only the last part of the id is compared, so "Etc/UTC" becomes "UTC" and matches a listed
    // "UTC".
    const QString name = QString::fromLatin1(computerZone).section(QLatin1Char('/'), -1);
    int sameName = -1;
    int offsetOnly = -1;
    int sameOffset = -1;
    for (qsizetype i = 0; i < zones.size(); ++i) {
        // The zone's own entry wins at once, even when a looser candidate was noted earlier in the
        // loop. The three candidates below each keep their first match.
        if (zones[i] == own) {
            return static_cast<int>(i);
        }
        if (!zones[i].startsWith(offset)) {
            continue;
        }
        const QString listed = zones[i].mid(nameAt);
        if (sameName < 0 &&
            listed.section(QLatin1Char('/'), -1).compare(name, Qt::CaseInsensitive) == 0) {
            sameName = static_cast<int>(i);
        }
        if (offsetOnly < 0 && listed.startsWith(QStringLiteral("UTC"))) {
            offsetOnly = static_cast<int>(i);
        }
        if (sameOffset < 0) {
            sameOffset = static_cast<int>(i);
        }
    }
    // From the most to the least specific: same last name, then a zone named after the offset,
    // then the first of that offset. The result stays -1 when no entry has the offset.
    return sameName >= 0 ? sameName : offsetOnly >= 0 ? offsetOnly : sameOffset;
}

}  // namespace

// The caller gets an index into `zones`, so the same list must be used later to turn it back into
// a text, as Apply does with the presenter's own list.
int FindZone(const QStringList& zones, const QString& storedName, const QByteArray& computerZone) {
    if (zones.isEmpty()) {
        return -1;
    }
    // An empty name is skipped because each text starts with the empty string, and the first entry
    // would be taken for the stored zone.
    if (!storedName.isEmpty()) {
        for (qsizetype i = 0; i < zones.size(); ++i) {
            if (zones[i].startsWith(storedName)) {
                return static_cast<int>(i);
            }
        }
    }
    if (const int own = ComputerZoneEntry(zones, computerZone); own >= 0) {
        return own;
    }
    // Last resort: the second entry, or the first when the list holds just one.
    return zones.size() > 1 ? 1 : 0;
}

// The numbers are padded with zeros to a fixed width, except the weekday, which is a single digit.
// Monday gives 1 % 7 + 1 = 2, Saturday 6 % 7 + 1 = 7 and Sunday 7 % 7 + 1 = 1.
QString ClockCommand(QDate date, QTime time) {
    // Qt counts the weekday from Monday (1) to Sunday (7).
    const int weekday = date.dayOfWeek() % 7 + 1;
    return QStringLiteral("#** CLOCK %1 %2 %3 %4 %5 %6 %7")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.second(), 2, 10, QLatin1Char('0'))
        .arg(weekday);
}

// Returns at the first fault, so the order of the checks decides which page and field the operator
// is sent to. The four address checks do not depend on the time mode or on the chosen master.
std::optional<SiteFault> ValidateSiteForm(const SiteForm& form) {
    if (!IsValidHostAddress(controls::IPv4OrZero(form.time1))) {
        return SiteFault{SitePage::Time,
                         SiteField::TimeServer1,
                         QStringLiteral("Invalid Time Server 1 address")};
    }
    if (!IsValidHostAddress(controls::IPv4OrZero(form.time2))) {
        return SiteFault{SitePage::Time,
                         SiteField::TimeServer2,
                         QStringLiteral("Invalid Time Server 2 address")};
    }
    if (!IsValidHostAddress(controls::IPv4OrZero(form.snmpIP))) {
        return SiteFault{SitePage::Management,
                         SiteField::ManagerIP,
                         QStringLiteral("Invalid Manager IP Address")};
    }
    // Kept as a number because the mail checks below use 0 as "not set". With a master chosen,
    // server and email must be both set or both blank.
    const std::uint32_t smtp = controls::IPv4OrZero(form.smtpIP);
    if (!IsValidHostAddress(smtp)) {
        return SiteFault{SitePage::Management,
                         SiteField::SmtpIP,
                         QStringLiteral("Invalid SMTP Server IP Address")};
    }
    // The mail fields are only enabled, and only count, while a master unit is chosen.
    if (form.master > 0 && smtp != 0 && form.email.isEmpty()) {
        return SiteFault{SitePage::Management,
                         SiteField::Email,
                         QStringLiteral("If the SMTP Server IP Address is set\r\n"
                                        "then the Email Address cannot be blank")};
    }
    if (form.master > 0 && !form.email.isEmpty() && smtp == 0) {
        return SiteFault{SitePage::Management,
                         SiteField::SmtpIP,
                         QStringLiteral("If the Email Address is set then the\r\n"
                                        "SMTP Server IP Address must be set")};
    }
    return std::nullopt;
}

// Codes without a message, such as the 0 of a cancelled dialog, give an empty text.
QString AccountFailureText(int code) {
    switch (code) {
        case -3:
            return QStringLiteral("New password and Confirm password don't match!");
        case -2:
            return QStringLiteral("Username and password can not contain spaces");
        case -1:
            return QStringLiteral("Username or password can not be blank");
        default:
            return {};
    }
}

// Throws ServiceError when the site values cannot be had, so a constructed presenter has a usable
// m_values. The authentication level is read once here; a later change of it at the site is not
// noticed.
SitePropertiesPresenter::SitePropertiesPresenter(IQVXSite& site,
                                                 bool isNew,
                                                 std::vector<com::ComPtr<IQVXUnitObj>> units,
                                                 Options options)
    : m_site(&site), m_isNew(isNew), m_units(std::move(units)), m_options(std::move(options)) {
    com::ComPtr<IDispatch> values;
    Check(site.get_QVXSiteValues(values.ReleaseAndGetAddressOf()));
    m_values = values ? values.As<IQVXSiteValues>() : nullptr;
    if (!m_values) {
        throw ServiceError(E_POINTER, QStringLiteral("The site has no site values."));
    }
    Check(site.get_Authentication(&m_authentication));
}

// Reads the whole form and starts change tracking afresh, so changes reported before a Load are
// forgotten. A failed Check leaves the flags as they were.
SiteForm SitePropertiesPresenter::Load() {
    SiteForm form;
    form.name = GetText(*m_site, &IQVXSite::get_Name);
    form.author = m_isNew ? m_options.loginName : GetText(*m_site, &IQVXSite::get_Author);
    form.description = GetText(*m_site, &IQVXSite::get_Description);
    IQVXSiteValues& values = *m_values;
    for (std::size_t i = 0; i < kLocation.size(); ++i) {
        form.location[i] = GetText(values, kLocation[i].first);
    }
    form.time1 = GetText(values, &IQVXSiteValues::get_Time1);
    form.time2 = GetText(values, &IQVXSiteValues::get_Time2);
    // The time mode is derived from the two addresses rather than read as a flag; its counterpart
    // is Apply, which passes two zero addresses for local time.
    form.networkTime = form.time1 != kZero || form.time2 != kZero;
    VARIANT_BOOL flag = VARIANT_FALSE;
    Check(values.get_Daylight(&flag));
    form.daylight = Flag(flag);
    form.zone = FindZone(m_options.zones,
                         GetText(values, &IQVXSiteValues::get_TimeZoneName),
                         m_options.computerZone);
    // The master is marked on the units with the value 1. The form holds the position plus one, so
    // the third unit gives 3 and no marked unit leaves 0. Should several be marked, the last one
    // wins.
    for (std::size_t i = 0; i < m_units.size(); ++i) {
        LONG master = 0;
        Check(m_units[i]->get_CtrlMaster(&master));
        if (master == 1) {
            form.master = static_cast<int>(i) + 1;
        }
    }
    const QString smtp = GetText(values, &IQVXSiteValues::get_SMTPServerIP);
    // A zero address is shown as a blank field.
    form.smtpIP = controls::IPv4OrZero(smtp) == 0 ? QString() : smtp;
    form.email = GetText(values, &IQVXSiteValues::get_SMTPServerEmail);
    form.snmpIP = GetText(values, &IQVXSiteValues::get_SNMPManagerIP);
    std::uint16_t port = 1;
    Check(values.get_SNMPManagerPort(&port));
    form.snmpPort = port;
    form.writeCommunity = GetText(values, &IQVXSiteValues::get_SNMPPrivateCommunity);
    form.readCommunity = GetText(values, &IQVXSiteValues::get_SNMPPublicCommunity);
    for (std::size_t i = 0; i < kAccounts.size(); ++i) {
        // Accounts above the site's level stay blank in the form. Apply repeats this test, and
        // must, or it would overwrite their stored logins with those blanks.
        if (m_authentication > kAccounts[i].above) {
            form.accounts[i] = {GetText(values, kAccounts[i].getName),
                                GetText(values, kAccounts[i].getPassword)};
        }
    }
    // A new site counts as modified from the start, before the operator has touched a field.
    m_modified = m_isNew;
    m_restartNeeded = false;
    return form;
}

QString SitePropertiesPresenter::Caption() const {
    return m_isNew ? QStringLiteral("Site Properties - New Site")
                   : QStringLiteral("Site Properties - ") + GetText(*m_site, &IQVXSite::get_Name);
}

// "<None>" comes first so that a position in this list is directly a value of SiteForm::master.
QStringList SitePropertiesPresenter::MasterCaptions() const {
    QStringList captions{QStringLiteral("<None>")};
    for (const auto& unit : m_units) {
        captions.append(UnitCaption(unit.Get()));
    }
    return captions;
}

// A failed call counts as no communication instead of throwing.
bool SitePropertiesPresenter::HasComm() const {
    VARIANT_BOOL comm = VARIANT_FALSE;
    return SUCCEEDED(m_site->get_HasComm(&comm)) && Flag(comm);
}

QString SitePropertiesPresenter::SiteTime() const {
    if (!HasComm()) {
        return kOffline;
    }
    // A unit that is offline or fails to give its clock is passed over, so the next one can still
    // supply the time.
    for (const auto& unit : m_units) {
        VARIANT_BOOL comm = VARIANT_FALSE;
        com::Bstr clock;
        if (SUCCEEDED(unit->get_UnitComm(&comm)) && Flag(comm) &&
            SUCCEEDED(unit->get_Clock(&clock))) {
            return QString::fromStdU16String(clock);
        }
    }
    return kOffline;
}

// The comparison is strict: a site exactly at the row's level does not have the account.
bool SitePropertiesPresenter::AccountEnabled(SiteAccount account) const {
    return m_authentication > kAccounts[static_cast<std::size_t>(account)].above;
}

QString SitePropertiesPresenter::AccountButtonText(SiteAccount account,
                                                   const SiteForm& form) const {
    const auto index = static_cast<std::size_t>(account);
    const AccountValues& values = form.accounts[index];
    const AccountProperties& look = kAccounts[index];
    // Both parts must be present for "Edit"; a name without a password still reads "Add Manager
    // UserName/Password".
    if (!values.name.isEmpty() && !values.password.isEmpty()) {
        return QStringLiteral("Edit %1 Username/Password").arg(QLatin1String(look.role));
    }
    return QStringLiteral("Add %1 %2/Password")
        .arg(QLatin1String(look.role), QLatin1String(look.addWord));
}

// The restart flag is sticky: a later change that needs no restart does not take it back.
void SitePropertiesPresenter::Changed(bool restart) {
    m_modified = true;
    m_restartNeeded = m_restartNeeded || restart;
}

// Must run on the form before Apply, which writes the mail fields whether or not there is a
// master.
void SitePropertiesPresenter::ClearMailWithoutMaster(SiteForm& form) {
    if (form.master == 0) {
        form.smtpIP = kZero;
        form.email.clear();
    }
}

// Writes value by value without undoing: when a Check throws, what was written before it stays
// written. The change flags are left alone, so TakeRestartQuestion can still be asked afterwards.
void SitePropertiesPresenter::Apply(const SiteForm& form) {
    PutText(*m_site, &IQVXSite::put_Name, form.name);
    PutText(*m_site, &IQVXSite::put_Author, form.author);
    PutText(*m_site, &IQVXSite::put_Description, form.description);
    IQVXSiteValues& values = *m_values;
    for (std::size_t i = 0; i < kLocation.size(); ++i) {
        PutText(values, kLocation[i].second, form.location[i]);
    }
    if (form.networkTime) {
        Check(values.NTPServers(controls::NormalizedIPv4(form.time1).toStdU16String(),
                                controls::NormalizedIPv4(form.time2).toStdU16String()));
    } else {
        Check(values.NTPServers(kZero.toStdU16String(), kZero.toStdU16String()));
    }
    Check(values.put_Daylight(Ole(form.daylight)));
    // With no zone chosen (-1) or an index outside the list, the stored name and offset are left
    // as they are.
    if (form.zone >= 0 && form.zone < m_options.zones.size()) {
        const QString& zone = m_options.zones[form.zone];
        PutText(values, &IQVXSiteValues::put_TimeZoneName, zone.left(kMaxZoneName));
        // The service takes seconds: "+05:30" gives 5.5 * 3600 = 19800.
        Check(values.put_TimeZone(static_cast<int>(ZoneOffsetHours(zone) * 3600)));
    }
    // Each unit is written, 1 for the master and 2 for the others, so the former master loses its
    // mark. For master 2 of three units the values are 2, 1, 2; "<None>" writes 2 to them all.
    if (!m_isNew) {
        for (std::size_t i = 0; i < m_units.size(); ++i) {
            Check(m_units[i]->put_CtrlMaster(form.master == static_cast<int>(i) + 1 ? 1 : 2));
        }
    }
    // Both SNMP switches follow the choice of a master and are not fields of the form.
    Check(values.put_SNMPEnableAuthen(Ole(form.master > 0)));
    Check(values.put_SNMPEnablePrivacy(Ole(form.master > 0)));
    PutText(values, &IQVXSiteValues::put_SNMPManagerIP, controls::NormalizedIPv4(form.snmpIP));
    // Narrowed to 16 bits, so the form must hold a port of at most 65535; 65536 would become 0.
    Check(values.put_SNMPManagerPort(static_cast<std::uint16_t>(form.snmpPort)));
    PutText(values, &IQVXSiteValues::put_SNMPPrivateCommunity, form.writeCommunity);
    PutText(values, &IQVXSiteValues::put_SNMPPublicCommunity, form.readCommunity);
    Check(values.SMTPServer(controls::NormalizedIPv4(form.smtpIP).toStdU16String(),
                            form.email.toStdU16String()));
    for (std::size_t i = 0; i < kAccounts.size(); ++i) {
        if (m_authentication > kAccounts[i].above) {
            PutText(values, kAccounts[i].putName, form.accounts[i].name);
            PutText(values, kAccounts[i].putPassword, form.accounts[i].password);
        }
    }
}

// The flag is cleared only when the question is due. While the site has no communication it is
// kept, and a later call can still return true.
bool SitePropertiesPresenter::TakeRestartQuestion() {
    if (!HasComm() || !m_restartNeeded) {
        return false;
    }
    m_restartNeeded = false;
    return true;
}

}  // namespace shell
