#pragma once

#include <QString>

#include "console/shell/site_manager_types.h"
#include "service/idl/site_interfaces.h"
#include "service/idl/unit_interfaces.h"

namespace shell {

class TQVXSiteItem;

// What the site manager asks of its owner (the main window; a scripted owner in tests): the
// questions whose answers decide what the manager does next. Each is called on the GUI thread;
// the defaults give the answer a question starts with.
class SiteManagerOwner {
  public:
    virtual ~SiteManagerOwner() = default;

    // May the mode change to `mode`?
    virtual bool ModeChangeQuery(TModeType /*mode*/) { return false; }

    // Is the operator granted a document with this file password?
    virtual bool PassWordQuery(const QString& /*caption*/, const QString& /*password*/) {
        return false;
    }

    // The synchronisation of a connection started with stPrompt on a site with units.
    virtual TSyncType SyncTypeQuery(TSyncType syncType) { return syncType; }

    // May the new site be created? The owner may fill `site` (the new site's own object).
    virtual bool SiteCreate(IQVXSite& /*site*/) { return false; }

    // May the unit be created? The owner may fill `unit` (a template) and change `deviceId`.
    virtual bool UnitCreate(IQVXUnitObj& /*unit*/, int /*unitType*/, int& /*deviceId*/) {
        return false;
    }

    // The display name of a unit type; empty for the fallback name.
    virtual QString DeviceNameRequest(int /*deviceType*/) { return {}; }

    // May the selected site / the selected unit of a site change?
    virtual bool SiteChangeQuery() { return true; }

    virtual bool UnitChangeQuery() { return true; }

    // A user name and password for `site`: put TCPUser and TCPPass on it before returning
    // (TCPPass "{CANCEL}" gives up) and say whether they were given. Asked before a connect
    // whose site holds no user name, and with `refused` when the connecting site's units
    // refused the login (the connection waits meanwhile).
    virtual bool CredentialRequest(TQVXSiteItem& /*item*/, IQVXSite& site, bool /*refused*/) {
        site.put_TCPPass(u"{CANCEL}");
        return false;
    }

    // A pushed document has reached the units of `item`: offer to restart them. Queued, so it
    // runs after the event that caused it.
    virtual void RestartOffer(TQVXSiteItem& /*item*/) {}
};

}  // namespace shell
