#pragma once

#include <QWidget>
#include <functional>

#include "console/processing/config/page_protocol.h"
#include "console/shell/kw_qvx_listener.h"
#include "console/shell/site_manager_types.h"
#include "platform/com/com_ptr.h"
#include "service/idl/unit_interfaces.h"

namespace shell {
class ConsoleContext;
}

namespace processing {

// The base of the configuration dialog's pages: a fixed-size page bound to one channel of a
// unit, subscribed to the unit's changes through its own listener, with the refresh and write
// protocols of `PageProtocol`. A page reads everything it shows in `LoadAll`, refreshes one
// ordinal in `RefreshProperty` and writes only from the user's signals. GUI thread.
class TfrmBaseConfig : public QWidget {
  public:
    TfrmBaseConfig(shell::ConsoleContext& context, QSize size, QWidget* parent = nullptr);
    ~TfrmBaseConfig() override;

    // Connects the page to the unit's listener, registers its filters and loads it. Throws
    // ServiceError.
    void BindChannel(
        IQVXUnitObj& unit, eGroup group, short channel, shell::TModeType mode, ePropertyOrd propId);

    void SetUpdating(bool enter) { m_protocol.SetUpdating(enter); }

    bool IsUpdating() const { return m_protocol.IsUpdating(); }

    IQVXUnitObj* Unit() const { return m_unit.Get(); }

    eGroup Group() const { return m_group; }

    short Channel() const { return m_channel; }

    shell::TModeType Mode() const { return m_mode; }

    ePropertyOrd PropId() const { return m_propId; }

    shell::TkwQVXListener& Listener() { return m_listener; }

    // Nothing in the console calls it: the mode cannot change while the dialog is modal.
    virtual void UpdateMeters(shell::TModeType mode);

  protected:
    using Updating = PageProtocol::Updating;

    PageProtocol& Protocol() { return m_protocol; }

    // Data and quality filters of the page, and its meters switched on.
    virtual void RegisterFilters();
    virtual void LoadAll() = 0;
    // A refresh of one ordinal; runs inside the updating guard.
    virtual void RefreshProperty(ePropertyOrd propId);
    // The listener's data notice inside the updating guard: `LoadAll` for ordinal 0, else
    // `RefreshProperty`.
    virtual void ListenerData(const shell::ListenerNotice& notice, ePropertyOrd propId);
    virtual void ListenerQuality(eQuality quality);

    // A user write through the protocol, its error shown in the box.
    void Write(IQVXBaseObj* object, ePropertyOrd propId, const std::function<void()>& put);
    // `Write` with the page's data handler detached, so that its own echo does not come back.
    void WriteSuspended(IQVXBaseObj* object, ePropertyOrd propId, const std::function<void()>& put);
    // Runs a handler's body, showing a service error in the box.
    void Guarded(const std::function<void()>& body);
    // A data filter on the page's unit for (group, channel, item 255) and one quality filter.
    void AddDataFilter(eGroup group, short channel, ePropertyOrd propId, const QString& tag);
    void AddQualityFilter(const QString& tag);
    // Level events are shown only with the unit's link up in configuration mode.
    bool MetersLive() const;

    // The channel object of (group, channel) of the unit as `I`; null when it has none.
    template <typename I>
    com::ComPtr<I> ChannelAs(eGroup group, short channel) const {
        com::ComPtr<IDispatch> object;
        if (!m_unit ||
            FAILED(m_unit->get_GetChannelObject(channel, group, object.ReleaseAndGetAddressOf())) ||
            !object) {
            return nullptr;
        }
        return object.As<I>();
    }

    int UnitType() const;

    shell::ConsoleContext& m_context;

  private:
    PageProtocol m_protocol;
    shell::TkwQVXListener m_listener;
    com::ComPtr<IQVXUnitObj> m_unit;
    eGroup m_group = grp_UNKNOWN;
    short m_channel = 0;
    shell::TModeType m_mode = shell::mtConfig;
    ePropertyOrd m_propId = PRP_ALL;
};

}  // namespace processing
