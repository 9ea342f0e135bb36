#pragma once

#include <QString>
#include <QVariantList>
#include <functional>
#include <thread>
#include <vector>

#include "console/shell/site_manager.h"
#include "console/shell/site_manager_owner.h"

namespace test {

// The site manager's owner in tests: answers its questions as set up, and records every event
// the manager raises, in order, with the thread it came on. Site and unit items are recorded
// as their addresses (`Item`). GUI thread.
class ScriptedOwner final : public shell::SiteManagerOwner {
  public:
    struct Event {
        QString name;
        QVariantList args;
        std::thread::id thread;
    };

    // Records every signal of `manager` from now on.
    void Attach(shell::TQVXSiteManager& manager);

    static QVariant Item(const void* item) {
        return QVariant::fromValue(reinterpret_cast<quintptr>(item));
    }

    const std::vector<Event>& Events() const { return m_events; }

    std::vector<Event> EventsNamed(const QString& name) const;

    int Count(const QString& name) const { return static_cast<int>(EventsNamed(name).size()); }

    void ClearEvents() { m_events.clear(); }

    bool ModeChangeQuery(shell::TModeType mode) override;
    bool PassWordQuery(const QString& caption, const QString& password) override;
    shell::TSyncType SyncTypeQuery(shell::TSyncType syncType) override;
    bool SiteCreate(IQVXSite& site) override;
    bool UnitCreate(IQVXUnitObj& unit, int unitType, int& deviceId) override;
    QString DeviceNameRequest(int deviceType) override;

    bool SiteChangeQuery() override { return siteChange; }

    bool UnitChangeQuery() override { return unitChange; }

    bool CredentialRequest(shell::TQVXSiteItem& item, IQVXSite& site, bool refused) override;
    void RestartOffer(shell::TQVXSiteItem& item) override;

    // The answers.
    bool modeChange = true;
    bool accessGranted = false;
    shell::TSyncType syncType = shell::stDevice;
    bool siteCreate = true;
    bool unitCreate = true;
    bool siteChange = true;
    bool unitChange = true;
    // Runs inside the credential request (answering it, true when it gave credentials);
    // "{CANCEL}" when not set.
    std::function<bool(shell::TQVXSiteItem&, IQVXSite&)> onCredentials;

    // What was asked.
    std::vector<QString> queries;
    std::vector<std::thread::id> credentialThreads;
    // The `refused` of each credential request, in order.
    std::vector<bool> credentialRefusals;
    std::vector<shell::TQVXSiteItem*> restartOffers;

  private:
    void Record(const QString& name, QVariantList args);

    std::vector<Event> m_events;
};

}  // namespace test
