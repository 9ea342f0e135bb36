/*
 * Ties the open sites to the rest of the console: it records which site and unit are selected and
 * which site is connecting, subscribes to their service events and passes these on as Qt signals.
 * Small handler classes receive the events, store what must outlast them, then emit. SelectSite
 * and BindSelectedUnit move the subscriptions along with the selection, while StartConnecting and
 * EndConnecting bracket a connection. The site and unit pointers kept here own nothing, so one
 * that goes must first be dropped through SelectSite, EndConnecting or ForgetUnit.
 */
#include "console/shell/site_manager.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

#include "console/shell/console_context.h"
#include "console/shell/prompter.h"
#include "console/shell/service_binding.h"
#include "console/shell/service_error.h"
#include "console/shell/unit_limits.h"

namespace shell {

namespace {

QString FolderOf(const QString& fileName) {
    return QFileInfo(fileName).absolutePath();
}

// An error the service reported, as the quality report shows it.
QString ErrorNote(int number, const QString& message) {
    // The message is put in last, so a "%1" inside it is not taken for a place marker. Number 12
    // with "Link lost" gives "Event Code: 12: Link lost".
    return QStringLiteral("Event Code: %1: %2").arg(number).arg(message);
}

}  // namespace

// The selected site's quality, dirty state and errors.
class TQVXSiteManager::SelectedSiteHandler final : public SiteEventHandler {
  public:
    explicit SelectedSiteHandler(TQVXSiteManager& manager) : m_manager(manager) {}

    void QualityChanged(eQuality quality) override { emit m_manager.OnSiteQualityChanged(quality); }

    void DirtyChanged(bool dirty) override { emit m_manager.OnSiteDirtyChanged(dirty); }

    void Error(int number, const QString& message) override {
        if (TQVXSiteItem* item = m_manager.m_selectedSite) {
            // Stored before the signal goes out, so that a slot reading LastError already sees
            // this error.
            item->SetLastError(ErrorNote(number, message));
        }
        emit m_manager.OnSiteError(number, message);
    }

  private:
    TQVXSiteManager& m_manager;
};

// Everything the connecting site reports.
class TQVXSiteManager::ConnectingSiteHandler final : public SiteEventHandler {
  public:
    explicit ConnectingSiteHandler(TQVXSiteManager& manager) : m_manager(manager) {}

    void QualityChanged(eQuality quality) override { m_manager.ConnectingQualityChanged(quality); }

    void AsyncUpdate(const QString& message, int percent) override {
        // Any progress report marks the connection as begun. Until then ConnectingFinished ignores
        // a CLOSED event.
        m_manager.m_connectingStarted = true;
        emit m_manager.OnSiteAsyncUpdate(message, percent);
    }

    void AsyncFinish(eAsyncFinish code) override { m_manager.ConnectingFinished(code); }

    void AsyncError(int number, const QString& message) override {
        if (TQVXSiteItem* item = m_manager.m_connectingSite) {
            item->SetLastError(ErrorNote(number, message));
        }
        emit m_manager.OnSiteAsyncError(number, message);
    }

    void AnimateComm() override { emit m_manager.OnSiteAnimateComm(); }

    void AsyncUnitFound(eObjectType type, int id, const QString& unitId, int condition) override {
        m_manager.ConnectingUnitFound(type, id, unitId, condition);
    }

    void AsyncUnitLost(eObjectType type, int id, const QString& unitId) override {
        emit m_manager.OnSiteAsyncUnitLost(type, id, unitId);
    }

    void AsyncReceive(const QString& bytes) override { emit m_manager.OnSiteAsyncReceive(bytes); }

    void AsyncRequestPassword() override { emit m_manager.OnSiteAsyncRequestPassword(); }

    void AsyncRequestUserPassword() override {
        if (TQVXSiteItem* item = m_manager.m_connectingSite) {
            // Runs while the service's connection waits for the answer, so an exception is shown
            // and swallowed here instead of leaving the event handler. The last argument is true
            // for a request from the units; Connect passes false when it asks before the first
            // login.
            Guarded(m_manager.m_context.prompter,
                    [&] { m_manager.m_owner.CredentialRequest(*item, item->Site(), true); });
        }
    }

  private:
    TQVXSiteManager& m_manager;
};

// The selected unit's quality and errors.
class TQVXSiteManager::SelectedUnitHandler final : public UnitEventHandler {
  public:
    explicit SelectedUnitHandler(TQVXSiteManager& manager) : m_manager(manager) {}

    void QualityChanged(eQuality quality) override { emit m_manager.OnUnitQualityChanged(quality); }

    void AsyncError(int number, const QString& message) override {
        if (TQVXUnitItem* unit = m_manager.m_selectedUnit) {
            unit->SetLastError(ErrorNote(number, message));
        }
        emit m_manager.OnUnitAsyncError(number, message);
    }

  private:
    TQVXSiteManager& m_manager;
};

// The conversion errors of an older document while it is opened.
class TQVXSiteManager::ConversionHandler final : public SiteEventHandler {
  public:
    explicit ConversionHandler(TQVXSiteManager& manager) : m_manager(manager) {}

    void ConversionError(int number, const QString& message) override {
        emit m_manager.OnConversionError(number, message);
    }

  private:
    TQVXSiteManager& m_manager;
};

// What the USB locator reports, stored, then passed on.
class TQVXSiteManager::UsbHandler final : public UsbLocatorEventHandler {
  public:
    explicit UsbHandler(TQVXSiteManager& manager) : m_manager(manager) {}

    void DeviceArrival(const QString& ip,
                       const QString& uniqueId,
                       int devId,
                       int devType,
                       const QString& dhcp) override {
        // Stored before the signal, so that a slot asking the manager about the USB device gets
        // the new one.
        Store(ip, uniqueId, devId, devType);
        m_manager.m_usbDhcpString = dhcp;
        emit m_manager.OnUSBLocatorDeviceArrival(ip, uniqueId, devId, devType, dhcp);
    }

    void DeviceRemoval(const QString& uniqueId) override {
        // Only the presence flag falls; the address and IDs of the removed device stay readable.
        // ClearUSBDHCPString drops the DHCP string later.
        m_manager.m_usbDevicePresent = false;
        emit m_manager.OnUSBLocatorDeviceRemoval(uniqueId);
    }

    void DeviceCustom(const QString& connection,
                      const QString& uniqueId,
                      int devId,
                      int devType,
                      const QString& serial) override {
        // This report carries no DHCP address, so the string from an earlier arrival is left as it
        // is.
        Store(connection, uniqueId, devId, devType);
        emit m_manager.OnUSBLocatorDeviceCustom(connection, uniqueId, devId, devType, serial);
    }

  private:
    void Store(const QString& connection, const QString& uniqueId, int devId, int devType) {
        m_manager.m_usbDevicePresent = true;
        m_manager.m_usbConnectionString = connection;
        m_manager.m_usbUniqueId = uniqueId;
        m_manager.m_usbDeviceId = devId;
        m_manager.m_usbDeviceType = devType;
    }

    TQVXSiteManager& m_manager;
};

// The document folder is initialised from the default path, so m_defaultPath has to be declared
// before it in the class. Throws ServiceError when the clipboard object cannot be created, since
// the manager does not work without one.
TQVXSiteManager::TQVXSiteManager(ConsoleContext& context, SiteManagerOwner& owner, QObject* parent)
    : QObject(parent),
      m_context(context),
      m_owner(owner),
      m_defaultPath(QString::fromStdString(context.directories.DataDir().string())),
      m_documentFolder(m_defaultPath),
      m_selectedSiteHandler(std::make_unique<SelectedSiteHandler>(*this)),
      m_connectingSiteHandler(std::make_unique<ConnectingSiteHandler>(*this)),
      m_selectedUnitHandler(std::make_unique<SelectedUnitHandler>(*this)),
      m_usbHandler(std::make_unique<UsbHandler>(*this)),
      m_sites(std::make_unique<TQVXSites>(*this)) {
    // The server's one clipboard, shared by every site.
    Check(m_context.service.Activator().CreateInstance(
        CLSID_kwQVXClipBoard, &m_clipboard, CLSCTX_LOCAL_SERVER));
    connect(&m_siteListener, &TkwQVXListener::DataChanged, this, &TQVXSiteManager::SiteDataChanged);
    connect(
        &m_unitListener, &TkwQVXListener::DataChanged, this, &TQVXSiteManager::OnUnitDataChanged);
    // A lambda is needed here because the signal takes just the quality, without the listener's
    // notice.
    connect(
        &m_unitListener,
        &TkwQVXListener::QualityChanged,
        this,
        [this](const ListenerNotice&, eQuality quality) { emit OnUnitQualityChanged(quality); });
}

TQVXSiteManager::~TQVXSiteManager() {
    // Set first: it mutes the unit and selection signals raised further down, and makes Delete
    // skip the handover of the selection to another site.
    m_destroying = true;
    SetUSBEnabled(false);
    // The selection is dropped without SelectSite, so neither the owner is asked nor a neighbour
    // selected. The connecting site stays recorded, and Delete still disconnects it.
    m_selectedUnit = nullptr;
    m_selectedSite = nullptr;
    m_siteListener.Disconnect();
    m_unitListener.Disconnect();
    m_selectedSiteEvents.reset();
    m_connectingSiteEvents.reset();
    m_selectedUnitEvents.reset();
    // Comes after the listeners and event links are cut, so that no service event reaches a
    // handler while the sites go.
    m_sites->Clear();
    m_clipboard = nullptr;
}

void TQVXSiteManager::SetDefaultPath(const QString& path) {
    // The document folder follows the default just as long as it still equals it. With both at /a,
    // a new default /b moves both; once a document was opened or saved in /c, the folder stays /c.
    if (m_documentFolder == m_defaultPath) {
        m_documentFolder = path;
    }
    m_defaultPath = path;
}

void TQVXSiteManager::SetMode(TModeType mode) {
    // The owner may refuse, so a caller cannot take the new mode for granted after this call.
    if (mode == m_mode || !m_owner.ModeChangeQuery(mode)) {
        return;
    }
    m_mode = mode;
    emit OnModeChanged(m_mode);
}

void TQVXSiteManager::SetUSBEnabled(bool enabled) {
    if (enabled == USBEnabled()) {
        return;
    }
    if (!enabled) {
        // The events go before the locator is switched off, so its shutdown sends no reports to
        // the handler.
        m_usbEvents.reset();
        if (m_usbLocator) {
            m_usbLocator->put_Active(VARIANT_FALSE);
        }
        m_usbLocator = nullptr;
        return;
    }
    // An optional feature: without it the console goes on, with the reason shown once.
    try {
        com::ComPtr<locator::IDevUSBLocator> usbLocator;
        Check(m_context.service.Activator().CreateInstance(
            locator::CLSID_DevUSBLocator, &usbLocator, CLSCTX_INPROC_SERVER));
        // Subscribed before put_Active, so that a device reported on activation is not missed.
        m_usbEvents = std::make_unique<UsbLocatorEvents>(*usbLocator, *m_usbHandler);
        m_usbLocator = usbLocator;
        Check(m_usbLocator->put_Active(VARIANT_TRUE));
    } catch (const ServiceError& error) {
        // Undoes a half-made start: put_Active can fail when the events and the locator pointer
        // are already in place.
        m_usbEvents.reset();
        m_usbLocator = nullptr;
        m_context.prompter.MessageForm(QStringLiteral("DevUSBLocator ") + error.Description(),
                                       QStringLiteral("Dovrance Console Error"),
                                       kMbOk | kMbIconError,
                                       true);
    }
}

bool TQVXSiteManager::OpenDocument(const QString& fileName) {
    if (!QFileInfo(fileName).isFile()) {
        RaiseManagerError(QStringLiteral("File not found!"), {}, 0);
        return false;
    }
    // Makes AddForDocument return a bare item, without name, notice or selection, as OpenInto
    // takes care of these.
    m_openingDocument = true;
    TQVXSiteItem* item = nullptr;
    bool opened = false;
    try {
        item = m_sites->AddForDocument();
        // A null item means the site limit was reached; LimitReached has already raised the error
        // for it.
        opened = item && OpenInto(*item, fileName);
    } catch (const ServiceError& error) {
        // The service's own words and code are for whoever wants details; a file that could be
        // read but not taken is simply no site document.
        if (error.Result() == kDocumentNotOpened && QFileInfo(fileName).isReadable()) {
            RaiseManagerError(QStringLiteral("This file is not a site document.\r%s"),
                              {QDir::toNativeSeparators(fileName)},
                              kOpenFailed,
                              error.Description() + QStringLiteral(" (") +
                                  ResultText(error.Result()) + QLatin1Char(')'));
        } else {
            RaiseManagerError(error.Description(), {}, kOpenFailed);
        }
    }
    // Covers a thrown error as well as a refused password. The item may already be announced and
    // selected when a unit fails to load, and Delete undoes that too.
    if (!opened && item) {
        m_sites->Delete(item);
    }
    m_openingDocument = false;
    return opened;
}

// Loads the file into the item, then announces, selects and fills it with units, in this order.
// Returns false only when the password query is refused; service failures leave as ServiceError
// and are reported by OpenDocument.
bool TQVXSiteManager::OpenInto(TQVXSiteItem& item, const QString& fileName) {
    IQVXSite& site = item.Site();
    const QFileInfo file(fileName);
    if (file.suffix().compare(QStringLiteral("qfs"), Qt::CaseInsensitive) == 0) {
        // Declared before the subscription, so that it is destroyed after it and outlives the last
        // event.
        ConversionHandler handler(*this);
        SiteEvents conversion(site, handler, m_context.timers);
        emit OnConversionError(0, QStringLiteral("Converting %1").arg(file.fileName()));
        Check(site.OpenDocument(fileName.toStdU16String(), VARIANT_TRUE, VARIANT_FALSE));
        // The document gets a new name beside the old file: "Hall.qfs" becomes "Hall.dvn" in the
        // same folder. Nothing is written yet, which m_convertedUnsaved records until SaveDocument
        // succeeds.
        const QString converted = file.dir().filePath(file.completeBaseName() + ".dvn");
        Check(site.put_DocumentName(converted.toStdU16String()));
        item.m_convertedUnsaved = true;
        conversion.Close();
        emit OnConversionError(0, QStringLiteral("Conversion completed."));
    } else {
        Check(site.OpenDocument(fileName.toStdU16String(), VARIANT_TRUE, VARIANT_FALSE));
    }
    item.SetCaption(file.completeBaseName());
    m_documentFolder = FolderOf(fileName);
    BSTR password;
    Check(site.get_FilePassword(&password));
    // Asked before the sdAdd notice, so a refused document is not shown as added. No error is
    // raised for the refusal.
    if (!password.empty() && !m_owner.PassWordQuery(QStringLiteral("File Password"),
                                                    QString::fromStdU16String(password))) {
        return false;
    }
    RaiseSiteUpdate(&item, sdAdd);
    item.SetSelected(true);
    // Comes after the site is selected: SelectUnit binds events and signals the selection only for
    // a unit of the selected site.
    LoadUnits(item);
    return true;
}

void TQVXSiteManager::LoadUnits(TQVXSiteItem& item) {
    IQVXSite& site = item.Site();
    m_unitsNotShown = 0;
    // Units are walked type by type in the order of this table, which thereby also sets the order
    // in which the items are added.
    for (const int type : kUnitLoadingOrder) {
        const auto objectType = static_cast<eObjectType>(type);
        com::ComPtr<IDispatch> unit;
        Check(site.get_GetFirstUnit(objectType, unit.ReleaseAndGetAddressOf()));
        while (unit) {
            // A unit that gets no item is counted and the walk goes on, so that one message at the
            // end covers them all.
            if (!item.Units().AddUnitObject(type, unit.As<IQVXUnitObj>())) {
                ++m_unitsNotShown;
            }
            // The next unit goes into a pointer of its own, because the call still needs the
            // current one as its argument.
            com::ComPtr<IDispatch> next;
            Check(site.get_GetNextUnit(objectType, unit.Get(), next.ReleaseAndGetAddressOf()));
            unit = std::move(next);
        }
    }
    ReportUnitsNotShown();
    if (item.Units().Count() > 0) {
        item.Units().GetItem(0)->SetSelected(true);
    }
}

void TQVXSiteManager::ReportUnitsNotShown() {
    if (m_unitsNotShown > 0) {
        RaiseManagerError(
            QStringLiteral("%d unit(s) exceed the limits of the site and are not shown."),
            {m_unitsNotShown},
            0);
    }
    // Reset after the report, so that a later finish event does not report the same units again.
    m_unitsNotShown = 0;
}

void TQVXSiteManager::CloseSite(TQVXSiteItem* item) {
    m_sites->Delete(item);
}

// Moves the selection, event links and listener filters to `item`, or clears them for null. The
// owner may refuse, and then nothing has changed. The order is fixed: old mark off, new site
// bound, site signals, then its unit.
void TQVXSiteManager::SelectSite(TQVXSiteItem* item) {
    if (item == m_selectedSite) {
        return;
    }
    // A site that is going cannot stay selected, whatever the owner says.
    const bool leaving = m_selectedSite && m_selectedSite->Destroying();
    if (!leaving && !m_owner.SiteChangeQuery()) {
        return;
    }
    if (m_selectedSite) {
        m_selectedSite->m_selected = false;
    }
    m_selectedSite = item;
    if (!item) {
        DetachSelected();
        if (!m_destroying) {
            // Tells receivers to blank what they show, as no further event comes from the site or
            // unit left behind.
            emit OnSiteQualityChanged(0);
            emit OnUnitSelectionChange(nullptr, nullptr);
            emit OnUnitQualityChanged(0);
        }
        emit OnSigGenChanged(nullptr, false);
        return;
    }
    item->m_selected = true;
    IQVXSite& site = item->Site();
    // Dropped before the new one is built; a plain assignment would have both subscriptions alive
    // for a moment and both feeding this handler.
    m_selectedSiteEvents.reset();
    m_selectedSiteEvents =
        std::make_unique<SiteEvents>(site, *m_selectedSiteHandler, m_context.timers);
    m_siteListener.ConnectTo(site);
    // The filters let through the four properties that SiteDataChanged acts on; a property handled
    // there in future needs its own filter here.
    m_siteListener.AddDataFilterS(ID_QVXAll, 255, grp_ALL, 255, 255, PRP_NAME, "Site: NAME");
    m_siteListener.AddDataFilterS(
        ID_QVXAll, 255, grp_ALL, 255, 255, PRP_CHILDNAME, "Site: CHILDNAME");
    m_siteListener.AddDataFilterS(
        ID_QVXAll, 255, grp_ALL, 255, 255, PRP_SAFETYMUTE, "Site: SAFETYMUTE");
    m_siteListener.AddDataFilterS(ID_QVXAll, 255, grp_ALL, 255, 255, PRP_SIGENABLE, "Site: SIGGEN");
    if (!m_destroying) {
        emit OnSiteSelectionChange(item);
        emit OnSiteQualityChanged(item->GetQuality());
    }
    item->UpdateSigGenState();
    // Each site remembers its selected unit, so returning to a site brings that unit back. It is
    // bound first and announced after, when its events are already connected.
    BindSelectedUnit(item->SelectedUnit(), true);
    RaiseUnitSelection(item, item->SelectedUnit());
    // Makes good on an offer that SetRestartPending held back because the site was not selected.
    // The flag is cleared so that it is made once.
    if (item->GetQuality() == QUALITY_CURRENT && item->RestartPending()) {
        PostRestartOffer(*item);
        item->m_restartPending = false;
    }
}

void TQVXSiteManager::DetachSelected() {
    m_selectedUnit = nullptr;
    m_selectedUnitEvents.reset();
    m_unitListener.Disconnect();
    m_selectedSiteEvents.reset();
    m_siteListener.Disconnect();
}

// Replaces the selected unit together with its events and listener filters; null just detaches. It
// emits nothing itself, so callers announce the change through RaiseUnitSelection where it is due.
void TQVXSiteManager::BindSelectedUnit(TQVXUnitItem* unit, bool bySiteSelection) {
    m_selectedUnit = unit;
    m_selectedUnitEvents.reset();
    m_unitListener.Disconnect();
    // A unit without a service object remains the selected unit but has no events to follow.
    if (!unit || !unit->Unit()) {
        return;
    }
    IQVXUnitObj& object = *unit->Unit();
    m_selectedUnitEvents = std::make_unique<UnitEvents>(object, *m_selectedUnitHandler);
    m_unitListener.ConnectTo(object);
    const auto type = static_cast<eObjectType>(unit->TypeID());
    // The filters are fixed to the type and device ID read at this moment.
    const auto id = static_cast<short>(unit->GetDeviceID());
    m_unitListener.AddDataFilterS(type, id, grp_ALL, 255, 255, PRP_DEVICEID, "Unit: DEVICEID");
    // A change of site narrows the macro and preset filters to one group, while a change of unit
    // within the site listens to all groups.
    m_unitListener.AddDataFilterS(
        type, id, bySiteSelection ? grp_C : grp_ALL, 255, 255, PRP_QVXMACRO, "Unit: MACRO");
    m_unitListener.AddDataFilterS(
        type, id, bySiteSelection ? grp_S : grp_ALL, 255, 255, PRP_QVXPRESET, "Unit: PRESET");
    m_unitListener.AddQualityFilterS(type, id, grp_ALL, 255, 255, "Unit: Quality");
}

void TQVXSiteManager::RaiseUnitSelection(TQVXSiteItem* item, TQVXUnitItem* unit) {
    if (m_destroying) {
        return;
    }
    emit OnUnitSelectionChange(item, unit);
    // Without a unit, or when its quality cannot be read, receivers get QUALITY_UNKNOWN in place
    // of the previous unit's value.
    eQuality quality = QUALITY_UNKNOWN;
    if (unit && unit->Unit()) {
        unit->Unit()->get_Quality(&quality);
    }
    emit OnUnitQualityChanged(quality);
}

// Clears the manager's plain pointers to a unit, so that none outlives it. A running macro
// recording keeps its own COM pointers, which StopMacroRecording still needs.
void TQVXSiteManager::ForgetUnit(TQVXUnitItem* unit) {
    if (m_selectedUnit == unit) {
        BindSelectedUnit(nullptr, false);
    }
    if (m_routingUnit == unit) {
        m_routingUnit = nullptr;
    }
    if (m_macroUnit == unit) {
        m_macroUnit = nullptr;
        m_macroSite = nullptr;
    }
}

bool TQVXSiteManager::IsSiteConnected() const {
    // State 2 is set when a connection starts, so this is true while the site is still connecting,
    // not just once it is open.
    return m_connectingSite && m_connectingSite->State() == 2;
}

bool TQVXSiteManager::CanAddSite() const {
    // A limit of 0 means no limit; sites can be added in configuration mode only.
    return (m_maxSites == 0 || m_sites->Count() < m_maxSites) && m_mode == mtConfig;
}

bool TQVXSiteManager::SelectedUnitReady() const {
    if (!m_selectedUnit || !m_selectedUnit->Unit()) {
        return false;
    }
    // A unit without communication is ready, as it is worked on offline. With communication its
    // quality must have reached at least QUALITY_CURRENT_ERROR.
    if (!m_selectedUnit->HasComm()) {
        return true;
    }
    eQuality quality = QUALITY_UNKNOWN;
    m_selectedUnit->Unit()->get_Quality(&quality);
    return quality >= QUALITY_CURRENT_ERROR;
}

bool TQVXSiteManager::CanEnterConfigMode() const {
    return m_mode != mtMacro && SelectedUnitReady();
}

bool TQVXSiteManager::CanEnterPresetMode() const {
    // SelectedUnitReady has to come before LimitOf, because it guarantees that there is a selected
    // unit to ask. A type without an entry in the limits table has no preset mode.
    return m_mode == mtConfig && SelectedUnitReady() && LimitOf(m_selectedUnit->TypeID());
}

bool TQVXSiteManager::CanExecutePreset() const {
    VARIANT_BOOL has = VARIANT_FALSE;
    // The tests run left to right, so the service is asked last and only with a unit whose object
    // is present. A failed call counts as no preset.
    return m_mode != mtPreset && m_mode != mtMacro && SelectedUnitReady() &&
           SUCCEEDED(m_selectedUnit->Unit()->get_HasPreset(-1, &has)) && has != VARIANT_FALSE;
}

bool TQVXSiteManager::CanRunMacro() const {
    VARIANT_BOOL has = VARIANT_FALSE;
    return m_mode != mtPreset && m_mode != mtMacro && SelectedUnitReady() &&
           SUCCEEDED(m_selectedUnit->Unit()->get_HasMacro(-1, &has)) && has != VARIANT_FALSE;
}

int TQVXSiteManager::MacroRecordNumber() const {
    int number = 0;
    if (m_selectedSite) {
        m_selectedSite->Site().get_MacroRecord(&number);
    }
    return number;
}

bool TQVXSiteManager::IsRecordingMacro() const {
    return MacroRecordNumber() > 0;
}

// Opens a transaction on the macro, points the site at the unit and switches recording on. Returns
// false without a selected unit. A service failure is undone and thrown on, so the caller needs a
// guard to show it.
bool TQVXSiteManager::StartMacroRecording(int index) {
    if (!m_selectedSite || !m_selectedUnit || !m_selectedUnit->Unit()) {
        SetMode(mtConfig);
        return false;
    }
    IQVXUnitObj& unit = *m_selectedUnit->Unit();
    IQVXSite& site = m_selectedSite->Site();
    com::ComPtr<IQVXMacro> macro;
    bool begun = false;
    try {
        Check(unit.get_QVXMacro(static_cast<short>(index), macro.ReleaseAndGetAddressOf()));
        Check(macro->BeginTrans());
        begun = true;
        LONG count = 0;
        Check(macro->get_CommandCount(&count));
        LONG typeId = 0;
        Check(unit.get_TypeID(&typeId));
        short deviceId = 0;
        Check(unit.get_DeviceID(&deviceId));
        Check(site.put_MacroDeviceType(static_cast<eObjectType>(typeId)));
        Check(site.put_MacroUnit(deviceId));
        // Put after the device type and unit, so that recording starts with its target already
        // set.
        Check(site.put_MacroRecord(index));
        // StopMacroRecording compares against this count to see whether anything was recorded.
        m_macroStartCount = static_cast<int>(count);
    } catch (const ServiceError&) {
        // A refused start must not leave the console in a recording mode that disables every
        // mode command.
        site.put_MacroRecord(0);
        // Only a transaction that was really begun is rolled back; the macro may not even have
        // been fetched when the error came.
        if (begun) {
            macro->RollBack();
        }
        SetMode(mtConfig);
        throw;
    }
    // The members are filled after the last step that can throw, so a failed start leaves no trace
    // of a recording in them.
    m_macroTarget = std::move(macro);
    m_macroSiteObject = &site;
    m_macroSite = m_selectedSite;
    m_macroUnit = m_selectedUnit;
    return true;
}

bool TQVXSiteManager::StopMacroRecording() {
    // Taken over into locals, which keep both objects alive to the end of this call.
    const com::ComPtr<IQVXMacro> macro = std::move(m_macroTarget);
    const com::ComPtr<IQVXSite> site = std::move(m_macroSiteObject);
    m_macroSite = nullptr;
    m_macroUnit = nullptr;
    LONG count = 0;
    bool recorded = false;
    if (macro && SUCCEEDED(macro->get_CommandCount(&count))) {
        // With 3 commands at the start, 5 now means something was recorded, while 3 means nothing
        // was and leads to the rollback below. A count that cannot be read is treated like nothing
        // recorded.
        recorded = count > m_macroStartCount;
    }
    if (macro && !recorded) {
        // The site pointer needs no test here, as StartMacroRecording stores macro and site
        // together. Recording is switched off before the rollback.
        site->put_MacroRecord(0);
        macro->RollBack();
    }
    SetMode(mtConfig);
    if (site) {
        site->put_MacroRecord(0);
    }
    return recorded;
}

void TQVXSiteManager::RefreshQualities() {
    emit OnSiteQualityChanged(m_selectedSite ? m_selectedSite->GetQuality() : 0);
    eQuality quality = QUALITY_UNKNOWN;
    if (m_selectedUnit && m_selectedUnit->Unit()) {
        m_selectedUnit->Unit()->get_Quality(&quality);
    }
    emit OnUnitQualityChanged(quality);
}

void TQVXSiteManager::SetRoutingShown(
    bool show, TQVXUnitItem* unit, int input, int group, int channel) {
    m_routingShown = show;
    m_routingUnit = show ? unit : nullptr;
    m_routingInput = show ? input : 0;
    m_routingGroup = show ? group : 0;
    m_routingChannel = show ? channel : 0;
    // When hiding, the members are zeroed but the signal still carries the caller's input, group
    // and channel, so receivers can tell which routing went away.
    emit OnUpdateRouting(show, input, group, channel);
}

int TQVXSiteManager::MaxUnitsOfType(int type) {
    const UnitTypeLimit* limit = LimitOf(type);
    // A type missing from the limits table counts as not allowed at all, hence 0.
    return limit ? limit->maxUnits : 0;
}

void TQVXSiteManager::ClearUSBDHCPString() {
    // While the device is attached the string is kept, because Connect compares the site's address
    // with it to recognise a USB connection.
    if (!m_usbDevicePresent) {
        m_usbDhcpString.clear();
    }
}

void TQVXSiteManager::RaiseManagerError(const QString& format,
                                        const QVariantList& args,
                                        int code,
                                        const QString& details) {
    emit OnManagerError(format, args, code, details);
}

void TQVXSiteManager::RaiseSiteUpdate(TQVXSiteItem* item, TSiteData change) {
    emit OnSiteUpdate(item, change);
}

void TQVXSiteManager::RaiseUnitUpdate(TQVXUnitItem* unit, TUnitData change) {
    // Silent while the manager is being destroyed, when units are cleared along with their sites.
    if (!m_destroying) {
        emit OnUnitUpdate(unit, change);
    }
}

void TQVXSiteManager::RaiseSigGenChanged(TQVXSiteItem* item, bool state) {
    emit OnSigGenChanged(item, state);
}

void TQVXSiteManager::StartConnecting(TQVXSiteItem& item) {
    m_connectingSiteEvents.reset();
    // Set before the subscription is made, so that the first event already finds its site.
    m_connectingSite = &item;
    m_connectingStarted = false;
    m_unitsNotShown = 0;
    m_connectingSiteEvents =
        std::make_unique<SiteEvents>(item.Site(), *m_connectingSiteHandler, m_context.timers);
}

void TQVXSiteManager::EndConnecting(TQVXSiteItem& item) {
    // Lets Disconnect be called for any site: one that does not hold the connection leaves the
    // current one untouched.
    if (m_connectingSite != &item) {
        return;
    }
    // Cut first: a credential request still waiting is answered cancelled.
    m_connectingSiteEvents.reset();
    m_connectingSite = nullptr;
}

// The offer runs from the event loop, after the event or selection change that led to it has
// finished.
void TQVXSiteManager::PostRestartOffer(TQVXSiteItem& item) {
    QMetaObject::invokeMethod(
        this,
        [this, target = &item] {
            // The site may have been deleted while the call was queued; Contains compares
            // addresses and does not touch the item.
            if (m_sites->Contains(target)) {
                m_owner.RestartOffer(*target);
            }
        },
        Qt::QueuedConnection);
}

void TQVXSiteManager::SiteDataChanged(const ListenerNotice& notice, ePropertyOrd propertyOrd) {
    Guarded(m_context.prompter, [&] {
        // The notice does not name the unit, so the site is asked which child it was. A child
        // without an item is passed over.
        if ((propertyOrd == PRP_NAME || propertyOrd == PRP_CHILDNAME) &&
            notice.group == grp_UNKNOWN && notice.channel == 0 && m_selectedSite) {
            IQVXSite& site = m_selectedSite->Site();
            eObjectType type = ID_QVXNone;
            short id = 0;
            Check(site.get_ChildDeviceType(&type));
            Check(site.get_ChildDeviceID(&id));
            if (TQVXUnitItem* unit = m_selectedSite->FindUnit(type, id)) {
                RaiseUnitUpdate(unit, udName);
            }
        } else if (propertyOrd == PRP_SAFETYMUTE && m_connectingSite) {
            VARIANT_BOOL mute = VARIANT_FALSE;
            Check(m_connectingSite->Site().get_SafetyMute(&mute));
            // Written directly, because SetSafetyMute would send the command back to the site that
            // has just reported the change.
            m_connectingSite->m_safetyMute = mute != VARIANT_FALSE;
        } else if (propertyOrd == PRP_SIGENABLE && m_selectedSite) {
            m_selectedSite->UpdateSigGenState();
        }
    });
    // Emitted even when the guarded part failed, so receivers hear of each change that passed the
    // filters.
    emit OnSiteDataChanged(notice, propertyOrd);
}

void TQVXSiteManager::ConnectingFinished(eAsyncFinish code) {
    TQVXSiteItem* item = m_connectingSite;
    // A CLOSED before any progress belongs to an earlier connection's end, not to the one being
    // started, and must not end it.
    if (!item || (code == ASYNCFINISH_CLOSED && !m_connectingStarted)) {
        return;
    }
    m_lastConnectFinish = QDateTime::currentDateTime();
    // The units found so far are known once the connection opens or ends.
    ReportUnitsNotShown();
    BSTR why;
    m_lastConnectError = SUCCEEDED(item->Site().get_LastConnectError(&why))
                             ? QString::fromStdU16String(why)
                             : QString();
    if (code != ASYNCFINISH_OPEN) {
        // Without an open connection there is no synchronisation to complete, so a later quality
        // event must not lead to a restart offer.
        item->m_syncType = stNotSet;
    }
    // A connect the service gave up for a disconnect asked meanwhile (the link found lost, the
    // program ending) is over too, though the disconnect's CLOSED may come before it started.
    if (code == ASYNCFINISH_CLOSED || code == ASYNCFINISH_OPENFAILED ||
        code == ASYNCFINISH_ALREADYCONNECTED || code == ASYNCFINISH_CANCELLED) {
        for (int i = 0; i < item->Units().Count(); ++i) {
            item->Units().GetItem(i)->SetState(1);
        }
        item->SetState(1);
        // Only the event link goes here; the handler object this call came through belongs to the
        // manager and stays.
        EndConnecting(*item);
        // A plain close ends without the finish signal, while the other three endings still emit
        // it.
        if (code == ASYNCFINISH_CLOSED) {
            return;
        }
    }
    emit OnSiteAsyncFinish(code);
}

// Brings the item's units in line with a unit the connection found. Code 0 adds it, 1 marks it
// found, 2 marks it and reports a conflict, 3 reports a conflict and adds it; other codes do
// nothing.
void TQVXSiteManager::ConnectingUnitFound(eObjectType type,
                                          int deviceId,
                                          const QString& unitId,
                                          int code) {
    TQVXSiteItem* item = m_connectingSite;
    if (!item) {
        return;
    }
    const auto markFound = [&] {
        if (TQVXUnitItem* unit = item->FindUnit(type, deviceId)) {
            unit->SetState(2);
        }
    };
    const auto addFound = [&] {
        // A unit the document has already gets no second item.
        if (item->FindUnit(type, deviceId)) {
            markFound();
            return;
        }
        com::ComPtr<IDispatch> found;
        Check(item->Site().get_GetItemUnit(
            type, static_cast<short>(deviceId), found.ReleaseAndGetAddressOf()));
        if (!found) {
            return;
        }
        TQVXUnitItem* unit = item->Units().AddUnitObject(type, found.As<IQVXUnitObj>());
        if (!unit) {
            // Counted here and reported in one message by ConnectingFinished.
            ++m_unitsNotShown;
            return;
        }
        // Only the first newly added unit is selected; clearing the flag keeps later ones from
        // taking the selection away from it.
        if (item->Connecting()) {
            unit->SetSelected(true);
            item->m_connecting = false;
        }
        unit->SetState(2);
    };
    Guarded(m_context.prompter, [&] {
        switch (code) {
            case 0:
                addFound();
                break;
            case 1:
                markFound();
                break;
            case 2:
                markFound();
                RaiseManagerError(QStringLiteral("CONFLICT: The Unit ID Exists At A Different "
                                                 "Device ID In The Document"),
                                  {deviceId},
                                  0);
                break;
            case 3:
                // Reported before adding, because addFound can throw and the conflict would then
                // go unmentioned.
                RaiseManagerError(QStringLiteral("CONFLICT: Unit Id %s already exists as "
                                                 "different Device ID in document"),
                                  {unitId},
                                  0);
                addFound();
                break;
            default:
                break;
        }
    });
}

void TQVXSiteManager::ConnectingQualityChanged(eQuality quality) {
    TQVXSiteItem* item = m_connectingSite;
    // After a connection that sends the document to the units, the first current quality marks the
    // transfer as complete. Clearing the sync type makes this happen once per connection, though
    // the quality may turn current again.
    if (IsSiteConnected() && quality == QUALITY_CURRENT && item->SyncType() == stDocument) {
        item->m_syncType = stNotSet;
        item->SetRestartPending(true);
    }
}

}  // namespace shell
