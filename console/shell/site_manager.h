#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <memory>

#include "console/shell/kw_qvx_listener.h"
#include "console/shell/object_events.h"
#include "console/shell/site_events.h"
#include "console/shell/site_item.h"
#include "console/shell/site_manager_owner.h"
#include "console/shell/site_manager_types.h"
#include "console/shell/usb_locator_events.h"
#include "platform/com/com_ptr.h"
#include "platform/com/hresult.h"
#include "service/idl/control_interfaces.h"

namespace shell {

class ConsoleContext;

// The console's hub of open site documents: the open sites (at most MaxSites), the selected
// site and unit, the mode, the one connection the console holds at a time, and every event of
// the service's sites, units and listeners and of the USB locator, passed on as its own
// signals on the GUI thread. Questions go to its owner. It never talks to a unit itself: all
// traffic goes through the site objects. GUI thread; `context` and `owner` outlive it.
class TQVXSiteManager : public QObject {
    Q_OBJECT

  public:
    // Error codes of OnManagerError besides 0.
    static constexpr int kOpenFailed = 0x190;
    static constexpr int kConnectFailed = 0x191;
    // The service's result for a document it cannot open.
    static constexpr HRESULT kDocumentNotOpened = MakeHresult(0x80040201u);

    // Holds the service's clipboard for its life; throws ServiceError when it cannot.
    TQVXSiteManager(ConsoleContext& context, SiteManagerOwner& owner, QObject* parent = nullptr);
    ~TQVXSiteManager() override;

    TQVXSites& Sites() { return *m_sites; }

    ConsoleContext& Context() const { return m_context; }

    SiteManagerOwner& Owner() const { return m_owner; }

    IQVXClipBoard& ClipBoard() const { return *m_clipboard; }

    QString DefaultPath() const { return m_defaultPath; }

    void SetDefaultPath(const QString& path);

    QString DocumentFolder() const { return m_documentFolder; }

    void SetDocumentFolder(const QString& folder) { m_documentFolder = folder; }

    int MaxSites() const { return m_maxSites; }

    void SetMaxSites(int maxSites) { m_maxSites = maxSites; }

    TModeType Mode() const { return m_mode; }

    // Asks the owner first; changes nothing without its consent.
    void SetMode(TModeType mode);

    bool OpeningDocument() const { return m_openingDocument; }

    bool Destroying() const { return m_destroying; }

    // True creates the USB locator and starts its watch; a failure is shown and the console
    // goes on without USB. False releases it.
    void SetUSBEnabled(bool enabled);

    bool USBEnabled() const { return static_cast<bool>(m_usbLocator); }

    TQVXSiteItem* SelectedSite() const { return m_selectedSite; }

    TQVXUnitItem* SelectedUnit() const { return m_selectedUnit; }

    TQVXSiteItem* ConnectingSite() const { return m_connectingSite; }

    // Why the connection whose OnSiteAsyncFinish is being raised failed, as its site reported
    // it (with the address and port); empty when it did not fail or the site gave no reason.
    const QString& LastConnectError() const { return m_lastConnectError; }

    // When the connection whose OnSiteAsyncFinish is being raised ended or opened (a box may
    // have been shown meanwhile).
    const QDateTime& LastConnectFinish() const { return m_lastConnectFinish; }

    // Opens a document as a new site; false (reported through OnManagerError, or silently for
    // a refused file password) when it could not be opened.
    bool OpenDocument(const QString& fileName);

    // Closes a site (disconnecting it when it has communication) and frees its item.
    void CloseSite(TQVXSiteItem* item);

    void SelectSite(TQVXSiteItem* item);

    bool HasSelectedSite() const { return m_selectedSite != nullptr; }

    bool HasSelectedUnit() const { return m_selectedUnit != nullptr; }

    bool IsSiteConnected() const;
    bool CanAddSite() const;
    bool CanEnterConfigMode() const;
    bool CanEnterPresetMode() const;
    bool CanExecutePreset() const;
    bool CanRunMacro() const;

    void RefreshQualities();

    // The selected site's MacroRecord is above 0 / that number (0 without a selected site).
    bool IsRecordingMacro() const;
    int MacroRecordNumber() const;
    // Has the selected site record the console's commands into macro `index` of the selected
    // unit, inside a transaction of that macro. Without a selected site and unit: mtConfig and
    // false. When the service refuses a step, what was begun is undone, the mode returns to
    // mtConfig and the ServiceError is thrown on.
    bool StartMacroRecording(int index);
    // Ends the recording and returns to mtConfig. True when commands were recorded: they stay
    // in the macro's open transaction for the macro builder to take (and roll back); a macro
    // that gained none is rolled back here. False without a recording.
    bool StopMacroRecording();

    IQVXMacro* MacroTarget() const { return m_macroTarget.Get(); }

    TQVXSiteItem* MacroSite() const { return m_macroSite; }

    TQVXUnitItem* MacroUnit() const { return m_macroUnit; }

    int MacroStartCount() const { return m_macroStartCount; }

    void SetRoutingShown(bool show, TQVXUnitItem* unit, int input, int group, int channel);

    bool RoutingShown() const { return m_routingShown; }

    TQVXUnitItem* RoutingUnit() const { return m_routingUnit; }

    // The routing selection's channel: whether it is a source, its group and its number.
    bool RoutingIsSource() const { return m_routingInput != 0; }

    int RoutingGroup() const { return m_routingGroup; }

    int RoutingChannel() const { return m_routingChannel; }

    static int MaxUnitsOfType(int type);

    bool USBDevicePresent() const { return m_usbDevicePresent; }

    QString GetUSBConnectionString() const { return m_usbConnectionString; }

    QString GetUSBDHCPString() const { return m_usbDhcpString; }

    QString USBUniqueID() const { return m_usbUniqueId; }

    int USBDeviceID() const { return m_usbDeviceId; }

    int USBDeviceType() const { return m_usbDeviceType; }

    void ClearUSBDHCPString();

    // For the items: raise the manager's events and keep its selection and connection.
    // `details`: what only a reader who wants to know more needs (the service's code).
    void RaiseManagerError(const QString& format,
                           const QVariantList& args,
                           int code,
                           const QString& details = {});
    void RaiseSiteUpdate(TQVXSiteItem* item, TSiteData change);
    void RaiseUnitUpdate(TQVXUnitItem* unit, TUnitData change);
    void RaiseSigGenChanged(TQVXSiteItem* item, bool state);
    // Binds the unit sink and listener to the selected unit (none unbinds); the macro and
    // preset filters take groups 14 and 13 when a site selection binds it, 255 otherwise.
    void BindSelectedUnit(TQVXUnitItem* unit, bool bySiteSelection);
    void RaiseUnitSelection(TQVXSiteItem* item, TQVXUnitItem* unit);
    // The connection of `item` starts / ends.
    void StartConnecting(TQVXSiteItem& item);
    void EndConnecting(TQVXSiteItem& item);
    // Posts the restart offer for `item` to the owner (a queued call).
    void PostRestartOffer(TQVXSiteItem& item);
    // A unit the connecting site reports found, as its sink hands it on: condition 0 a unit
    // the document lacks, 1 one of the document's, 2 and 3 the two conflicts.
    void ConnectingUnitFound(eObjectType type, int deviceId, const QString& unitId, int code);
    // Forgets a unit item that is being freed.
    void ForgetUnit(TQVXUnitItem* unit);

  signals:
    void OnManagerError(const QString& aFormat,
                        const QVariantList& aArgs,
                        int errorCode,
                        const QString& details);
    void OnModeChanged(shell::TModeType mode);
    void OnSigGenChanged(shell::TQVXSiteItem* item, bool state);
    void OnSiteAnimateComm();
    void OnSiteAsyncError(int asyncErrNo, const QString& asyncMessage);
    void OnSiteAsyncFinish(int asyncFinishCode);
    void OnSiteAsyncReceive(const QString& bytesReceived);
    void OnSiteAsyncRequestPassword();
    void OnSiteAsyncUnitLost(int deviceType, int deviceId, const QString& unitId);
    void OnSiteAsyncUpdate(const QString& asyncMsg, int percent);
    // Part of the manager's event set for its forms, never raised: the service reports no
    // monitored frames, and the manager takes found units itself.
    void OnSiteAsyncMonitorReceive(int deviceType,
                                   int deviceId,
                                   int commandId,
                                   int group,
                                   int channel,
                                   int subChannel,
                                   const QString& firstDataArg,
                                   const QString& allArgs,
                                   int errors);
    void OnSiteAsyncUnitFound(int deviceType,
                              int deviceId,
                              const QString& unitId,
                              int conditionCode);
    void OnSiteDataChanged(const shell::ListenerNotice& notice, ePropertyOrd propertyOrd);
    void OnSiteError(int asyncErrNo, const QString& asyncMessage);
    void OnSiteQualityChanged(int newQuality);
    void OnSiteDirtyChanged(bool dirty);
    void OnSiteSelectionChange(shell::TQVXSiteItem* item);
    void OnSiteUpdate(shell::TQVXSiteItem* item, shell::TSiteData changeType);
    void OnUpdateRouting(bool show, int input, int group, int channel);
    void OnConversionError(int conversionErrNo, const QString& conversionMessage);
    void OnUnitDataChanged(const shell::ListenerNotice& notice, ePropertyOrd propertyOrd);
    void OnUnitQualityChanged(int newQuality);
    void OnUnitSelectionChange(shell::TQVXSiteItem* item, shell::TQVXUnitItem* unit);
    void OnUnitUpdate(shell::TQVXUnitItem* unit, shell::TUnitData changeType);
    void OnUnitAsyncError(int asyncErrNo, const QString& asyncMessage);
    void OnUSBLocatorDeviceArrival(const QString& ipConnectionString,
                                   const QString& uniqueId,
                                   int devId,
                                   int devType,
                                   const QString& dhcpString);
    void OnUSBLocatorDeviceRemoval(const QString& uniqueId);
    void OnUSBLocatorDeviceCustom(const QString& connectionString,
                                  const QString& uniqueId,
                                  int devId,
                                  int devType,
                                  const QString& serialNumber);

  private:
    class SelectedSiteHandler;
    class ConnectingSiteHandler;
    class SelectedUnitHandler;
    class ConversionHandler;
    class UsbHandler;

    void SiteDataChanged(const ListenerNotice& notice, ePropertyOrd propertyOrd);
    void ConnectingFinished(eAsyncFinish code);
    void ConnectingQualityChanged(eQuality quality);
    bool OpenInto(TQVXSiteItem& item, const QString& fileName);
    void LoadUnits(TQVXSiteItem& item);
    // One report of the units of a loading or a connection that the limits keep out of sight
    // (they stay in the document).
    void ReportUnitsNotShown();
    void DetachSelected();
    bool SelectedUnitReady() const;

    ConsoleContext& m_context;
    SiteManagerOwner& m_owner;
    com::ComPtr<IQVXClipBoard> m_clipboard;
    QString m_defaultPath;
    QString m_documentFolder;
    int m_maxSites = 4;
    TModeType m_mode = mtConfig;
    bool m_openingDocument = false;
    bool m_destroying = false;
    int m_unitsNotShown = 0;

    TQVXSiteItem* m_selectedSite = nullptr;
    TQVXUnitItem* m_selectedUnit = nullptr;
    TQVXSiteItem* m_connectingSite = nullptr;
    // Whether the connection started has reported its first step. A connection always reports
    // "Connecting to" before anything else of its own, so a close heard earlier belongs to the
    // connection the site was still closing when the user connected again.
    bool m_connectingStarted = false;
    QString m_lastConnectError;
    QDateTime m_lastConnectFinish;

    std::unique_ptr<SelectedSiteHandler> m_selectedSiteHandler;
    std::unique_ptr<ConnectingSiteHandler> m_connectingSiteHandler;
    std::unique_ptr<SelectedUnitHandler> m_selectedUnitHandler;
    std::unique_ptr<UsbHandler> m_usbHandler;
    std::unique_ptr<SiteEvents> m_selectedSiteEvents;
    std::unique_ptr<SiteEvents> m_connectingSiteEvents;
    std::unique_ptr<UnitEvents> m_selectedUnitEvents;
    TkwQVXListener m_siteListener;
    TkwQVXListener m_unitListener;

    com::ComPtr<locator::IDevUSBLocator> m_usbLocator;
    std::unique_ptr<UsbLocatorEvents> m_usbEvents;
    bool m_usbDevicePresent = false;
    QString m_usbConnectionString;
    QString m_usbUniqueId;
    int m_usbDeviceId = 0;
    int m_usbDeviceType = 0;
    QString m_usbDhcpString;

    com::ComPtr<IQVXMacro> m_macroTarget;
    com::ComPtr<IQVXSite> m_macroSiteObject;
    TQVXSiteItem* m_macroSite = nullptr;
    TQVXUnitItem* m_macroUnit = nullptr;
    int m_macroStartCount = 0;

    bool m_routingShown = false;
    TQVXUnitItem* m_routingUnit = nullptr;
    int m_routingInput = 0;
    int m_routingGroup = 0;
    int m_routingChannel = 0;

    std::unique_ptr<TQVXSites> m_sites;
};

}  // namespace shell
