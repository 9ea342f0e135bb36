#pragma once

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

#include "console/shell/controls/led_switch.h"
#include "console/shell/kw_qvx_listener.h"
#include "console/shell/site_manager_types.h"
#include "console/shell/user_interface.h"
#include "console/views/strip_rules.h"
#include "console/views/suspended_handler.h"
#include "platform/com/com_ptr.h"
#include "service/idl/channel_interfaces.h"
#include "service/idl/preset_interfaces.h"
#include "service/idl/unit_interfaces.h"

namespace shell {
class ConsoleContext;
}

namespace views {

// The base of the channel strips: binds a strip to one channel object of a unit, subscribes it
// to the unit's changes through its own listener, and runs the write and read protocols: a
// refresh raises the updating counter, so that control changes it causes are never written
// back; a write detaches the data handler, so that the strip's own announcement does not come
// back into it. Also the include-in-preset box, renaming, "Apply to all", export, object-file
// drops and the frame. GUI thread.
class TfrmBaseChannel : public QWidget {
  public:
    // Raises the updating counter for its life.
    class UpdatingGuard {
      public:
        explicit UpdatingGuard(TfrmBaseChannel& strip) : m_strip(strip) {
            m_strip.SetUpdating(true);
        }

        ~UpdatingGuard() { m_strip.SetUpdating(false); }

        UpdatingGuard(const UpdatingGuard&) = delete;
        UpdatingGuard& operator=(const UpdatingGuard&) = delete;

      private:
        TfrmBaseChannel& m_strip;
    };

    using SuspendedHandler = views::SuspendedHandler;

    TfrmBaseChannel(shell::ConsoleContext& context,
                    const shell::TUserInterface& ui,
                    QSize designSize,
                    QWidget* parent);
    ~TfrmBaseChannel() override;

    // Binds the strip to a live channel (refreshed, not activated). Throws ServiceError, and
    // std::invalid_argument without a unit.
    void CreateChannel(
        IQVXUnitObj* unit, eGroup group, TStripRole role, short channel, bool primary);
    // Binds the strip to a channel of a scratch unit object of the object library: no
    // listener, role destination, read-only presentation when `readOnly`.
    void CreateObjectChannel(IQVXUnitObj& unit, eGroup group, short channel, bool readOnly);
    // CreateChannel on a strip that may be live; the strip is active afterwards.
    void Rebind(IQVXUnitObj* unit, eGroup group, TStripRole role, short channel, bool primary);
    void Activate();
    void Deactivate();
    virtual void SetMode(TModeType mode);
    virtual void RefreshAll();

    bool IsUpdating() const { return m_updateCount > 0; }

    // Adds or takes one from the updating counter, never below 0.
    void SetUpdating(bool enter);

    // Asks, then copies this channel's settings onto every other channel of its group,
    // keeping each target's name.
    void ApplyToAll();
    // Writes the name edit's text as the channel's name; a name with a separator is refused.
    void CommitName();
    // Fills the popup menu's items for the strip's group, mode and entry points.
    void PreparePopupMenu();
    bool IsIncludedInPreset() const;

    IQVXPreset* Preset() const { return m_preset.Get(); }

    // The write path of a user edit with its error shown in the box (see WriteProperty).
    void WriteGuarded(ePropertyOrd propId, const std::function<void()>& put);

    IQVXChannel* ChannelObject() const { return m_channelObject.Get(); }

    IQVXUnitObj* Unit() const { return m_unit.Get(); }

    eGroup Group() const { return m_group; }

    short Channel() const { return m_channel; }

    TStripRole Role() const { return m_role; }

    TModeType Mode() const { return m_mode; }

    bool Primary() const { return m_primary; }

    bool IsLibraryObject() const { return m_isLibraryObject; }

    bool IsActive() const { return m_active; }

    bool FiltersRegistered() const { return m_filtersRegistered; }

    shell::TkwQVXListener& Listener() { return m_listener; }

    QCheckBox& IncludeInPresetBox() { return *m_includeInPreset; }

    QLineEdit& NameEdit() { return *m_nameEdit; }

    QLabel& NameLabel() { return *m_nameLabel; }

    QAction& ApplyToAllAction() { return *m_applyToAll; }

    QAction& ExportAction() { return *m_export; }

    // The matrix strips a primary strip places beside itself, in the order of CompanionRoles.
    const std::vector<QPointer<TfrmBaseChannel>>& Companions() const { return m_companions; }

  protected:
    virtual void DoActivate();
    virtual void DoDeactivate();
    virtual void SetControlsEnabled(bool enabled);
    virtual void SetupControls();
    virtual void RegisterFilters();
    virtual void ClearFilters();
    // A refresh of `propId` (PRP_ALL: every property) inside the updating guard.
    virtual void RefreshProperty(ePropertyOrd propId);
    virtual bool CanEnableControl(const QWidget& control, bool enabled) const;
    virtual void ShowAsObject();
    // The listener's notices after the base's handling.
    virtual void ListenerData(const shell::ListenerNotice& notice, ePropertyOrd propId);
    virtual void ListenerQuality(eQuality quality);
    // The resource picture drawn behind the controls; 0: none (nothing is asked of the
    // resource file).
    virtual int PictureId() const = 0;

    // The write path of every user edit: nothing while updating; otherwise `put` and the
    // channel's announcement of `propId` with the data handler detached. Errors reach the
    // error box.
    void WriteProperty(ePropertyOrd propId, const std::function<void()>& put);
    // Runs a user handler's body, showing a service error in the box.
    void Guarded(const std::function<void()>& body);
    // One data filter on the strip's unit, named `name`.
    void AddFilter(eGroup group, short channel, ePropertyOrd propId, const QString& name);
    // A configuration lamp shows a state and does not write it: the user's click sets it back
    // to what `state` reads and opens the channel configuration on the page of `propId`.
    void WireConfiguration(controls::TLedSwitch& lamp,
                           ePropertyOrd propId,
                           std::function<bool()> state);
    // The meter display rule's condition for this strip's unit and mode.
    bool MetersLive() const;
    // The channel object of another channel of the unit; null when it has none.
    com::ComPtr<IQVXChannel> ChannelOf(eGroup group, short channel) const;

    shell::ConsoleContext& m_context;
    const shell::TUserInterface m_ui;
    bool m_isMatrixStrip = false;
    // A strip whose writes keep the data handler attached re-reads its own change inside the
    // updating guard.
    bool m_writesDetached = true;

    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BindChannelObject();
    void RefreshPresetInclude();
    void RefreshName();
    void IncludeInPresetClicked();
    void ExportClicked();
    void OpenConfiguration(QAbstractButton& lamp, bool state, ePropertyOrd propId);
    bool AcceptsDrag(const QMimeData* mime) const;
    void DropObjectFile(const QString& fileName);
    // Creates (once) and binds the companions of a primary strip; a strip that is not primary
    // has none.
    void SetupCompanions();
    void CloseCompanions();
    void ActivateCompanions(bool activate);

    QLabel* m_nameLabel;
    QCheckBox* m_includeInPreset;
    QLineEdit* m_nameEdit;
    QMenu* m_popupMenu;
    QAction* m_export;
    QAction* m_applyToAll;
    shell::TkwQVXListener m_listener;
    QPixmap m_picture;

    bool m_filtersRegistered = false;
    short m_channel = 0;
    bool m_primary = false;
    bool m_isLibraryObject = false;
    com::ComPtr<IQVXChannel> m_channelObject;
    int m_updateCount = 0;
    eGroup m_group = grp_UNKNOWN;
    TStripRole m_role = srDestination;
    TModeType m_mode = mtConfig;
    // The preset being edited while the unit is in preset mode.
    com::ComPtr<IQVXPreset> m_preset;
    com::ComPtr<IQVXUnitObj> m_unit;
    bool m_active = false;
    std::vector<QPointer<TfrmBaseChannel>> m_companions;
};

}  // namespace views
