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

    // The connecting site's units ask for a user name and password: put TCPUser and TCPPass on
    // `site` before returning (TCPPass "{CANCEL}" gives up). The connection waits meanwhile.
    virtual void CredentialRequest(TQVXSiteItem& /*item*/, IQVXSite& site) {
        site.put_TCPPass(u"{CANCEL}");
    }

    // A pushed document has reached the units of `item`: offer to restart them. Queued, so it
    // runs after the event that caused it.
    virtual void RestartOffer(TQVXSiteItem& /*item*/) {}
};

}  // namespace shell
