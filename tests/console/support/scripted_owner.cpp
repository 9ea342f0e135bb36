/*
 * Turns the signals of a site manager into a list a test can read, and answers the manager's
 * questions from fields the test sets beforehand. Attach gives each signal it connects a lambda
 * that packs the arguments into a QVariantList for Record, which appends them to m_events;
 * EventsNamed then filters that list by name. Questions take a separate path: most overrides write
 * a line to `queries` and return the matching answer field, while credential requests and restart
 * offers have lists of their own. Nothing here is locked, so events and questions must not arrive
 * on two threads at the same time.
 */
#include "tests/console/support/scripted_owner.h"

namespace test {

using shell::TQVXSiteItem;
using shell::TQVXSiteManager;
using shell::TQVXUnitItem;

// The connections have no context object, so Qt calls each lambda directly in the thread that
// emits, which is what makes the recorded thread id meaningful. They capture `this` and last as
// long as the manager, so the owner must outlive the manager's last signal. Attaching the same
// manager twice records each signal twice.
void ScriptedOwner::Attach(TQVXSiteManager& manager) {
    using M = TQVXSiteManager;
    QObject::connect(&manager,
                     &M::OnManagerError,
                     [this](const QString& format, const QVariantList& args, int code) {
                         Record("OnManagerError", {format, args, code});
                     });
    // Enums are stored as plain ints, here and below, so a test compares the argument with the
    // enum's number.
    QObject::connect(&manager, &M::OnModeChanged, [this](shell::TModeType mode) {
        Record("OnModeChanged", {int(mode)});
    });
    QObject::connect(&manager, &M::OnSigGenChanged, [this](TQVXSiteItem* item, bool on) {
        Record("OnSigGenChanged", {Item(item), on});
    });
    QObject::connect(&manager, &M::OnSiteAnimateComm, [this] { Record("OnSiteAnimateComm", {}); });
    QObject::connect(&manager, &M::OnSiteAsyncError, [this](int number, const QString& text) {
        Record("OnSiteAsyncError", {number, text});
    });
    QObject::connect(
        &manager, &M::OnSiteAsyncFinish, [this](int code) { Record("OnSiteAsyncFinish", {code}); });
    QObject::connect(&manager, &M::OnSiteAsyncUnitLost, [this](int type, int id, const QString& u) {
        Record("OnSiteAsyncUnitLost", {type, id, u});
    });
    // Only the notice's typeId and group are kept, followed by the property: args[0], args[1] and
    // args[2].
    QObject::connect(&manager, &M::OnSiteDataChanged, [this](const auto& notice, ePropertyOrd ord) {
        Record("OnSiteDataChanged", {int(notice.typeId), int(notice.group), int(ord)});
    });
    QObject::connect(&manager, &M::OnSiteError, [this](int number, const QString& text) {
        Record("OnSiteError", {number, text});
    });
    QObject::connect(&manager, &M::OnSiteQualityChanged, [this](int quality) {
        Record("OnSiteQualityChanged", {quality});
    });
    QObject::connect(&manager, &M::OnSiteDirtyChanged, [this](bool dirty) {
        Record("OnSiteDirtyChanged", {dirty});
    });
    QObject::connect(&manager, &M::OnSiteSelectionChange, [this](TQVXSiteItem* item) {
        Record("OnSiteSelectionChange", {Item(item)});
    });
    QObject::connect(&manager, &M::OnSiteUpdate, [this](TQVXSiteItem* item, shell::TSiteData c) {
        Record("OnSiteUpdate", {Item(item), int(c)});
    });
    QObject::connect(&manager, &M::OnConversionError, [this](int number, const QString& text) {
        Record("OnConversionError", {number, text});
    });
    QObject::connect(&manager, &M::OnUnitDataChanged, [this](const auto& notice, ePropertyOrd ord) {
        Record("OnUnitDataChanged", {int(notice.typeId), int(notice.group), int(ord)});
    });
    QObject::connect(&manager, &M::OnUnitQualityChanged, [this](int quality) {
        Record("OnUnitQualityChanged", {quality});
    });
    QObject::connect(
        &manager, &M::OnUnitSelectionChange, [this](TQVXSiteItem* item, TQVXUnitItem* unit) {
            Record("OnUnitSelectionChange", {Item(item), Item(unit)});
        });
    QObject::connect(&manager, &M::OnUnitUpdate, [this](TQVXUnitItem* unit, shell::TUnitData c) {
        Record("OnUnitUpdate", {Item(unit), int(c)});
    });
    QObject::connect(&manager, &M::OnUnitAsyncError, [this](int number, const QString& text) {
        Record("OnUnitAsyncError", {number, text});
    });
    QObject::connect(
        &manager,
        &M::OnUSBLocatorDeviceArrival,
        [this](const QString& ip, const QString& id, int dev, int type, const QString& d) {
            Record("OnUSBLocatorDeviceArrival", {ip, id, dev, type, d});
        });
    QObject::connect(&manager, &M::OnUSBLocatorDeviceRemoval, [this](const QString& id) {
        Record("OnUSBLocatorDeviceRemoval", {id});
    });
    QObject::connect(
        &manager,
        &M::OnUSBLocatorDeviceCustom,
        [this](const QString& c, const QString& id, int dev, int type, const QString& serial) {
            Record("OnUSBLocatorDeviceCustom", {c, id, dev, type, serial});
        });
}

// Returns copies, so the result stays valid after ClearEvents or further signals; it is empty when
// no event has that name.
std::vector<ScriptedOwner::Event> ScriptedOwner::EventsNamed(const QString& name) const {
    std::vector<Event> named;
    for (const Event& event : m_events) {
        if (event.name == name) {
            named.push_back(event);
        }
    }
    return named;
}

void ScriptedOwner::Record(const QString& name, QVariantList args) {
    m_events.push_back({name, std::move(args), std::this_thread::get_id()});
}

bool ScriptedOwner::ModeChangeQuery(shell::TModeType mode) {
    queries.push_back(QStringLiteral("ModeChangeQuery %1").arg(int(mode)));
    return modeChange;
}

// Both values go in through one arg call, so a "%1" or "%2" inside the caption is not itself
// replaced.
bool ScriptedOwner::PassWordQuery(const QString& caption, const QString& password) {
    queries.push_back(QStringLiteral("PassWordQuery %1 %2").arg(caption, password));
    return accessGranted;
}

// The type the manager proposes is neither recorded nor used; the answer is the `syncType` field
// alone.
shell::TSyncType ScriptedOwner::SyncTypeQuery(shell::TSyncType) {
    queries.push_back(QStringLiteral("SyncTypeQuery"));
    return syncType;
}

bool ScriptedOwner::SiteCreate(IQVXSite&) {
    queries.push_back(QStringLiteral("SiteCreate"));
    return siteCreate;
}

// deviceId is a reference the owner could change, but it is only read, so the caller's number
// stands.
bool ScriptedOwner::UnitCreate(IQVXUnitObj&, int unitType, int& deviceId) {
    queries.push_back(QStringLiteral("UnitCreate %1 %2").arg(unitType).arg(deviceId));
    return unitCreate;
}

QString ScriptedOwner::DeviceNameRequest(int) {
    return {};
}

// Thread and refusal are stored before the callback runs, so entry n of both lists belongs to the
// same request and the callback already finds its own entry there.
bool ScriptedOwner::CredentialRequest(TQVXSiteItem& item, IQVXSite& site, bool refused) {
    credentialThreads.push_back(std::this_thread::get_id());
    credentialRefusals.push_back(refused);
    if (onCredentials) {
        return onCredentials(item, site);
    }
    site.put_TCPPass(u"{CANCEL}");
    return false;
}

// Keeps the bare address, good for counting and comparing; it does not keep the item alive.
void ScriptedOwner::RestartOffer(TQVXSiteItem& item) {
    restartOffers.push_back(&item);
}

}  // namespace test
