/*
 * Gives a configuration page its binding, its routing of notices and its error handling.
 * `BindChannel` stores the unit and channel, lets the derived page register its filters and then
 * has it load itself. From then on data notices pass through `ListenerData` to a full load or to
 * the refresh of one ordinal, while user writes go the other way through `Write` and `m_protocol`.
 * Notices and writes run inside `Guarded`, so that a service error ends in a message instead of
 * leaving a Qt slot.
 */
#include "console/processing/config/base_config.h"

#include "console/shell/console_context.h"
#include "console/shell/controls/exclusive_arrows.h"
#include "console/shell/service_error.h"
#include "console/views/strip_rules.h"
#include "console/views/suspended_handler.h"
#include "console/views/unit_notice.h"

namespace processing {

TfrmBaseConfig::TfrmBaseConfig(shell::ConsoleContext& context, QSize size, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setFixedSize(size);
    // A page writes a choice as it is checked: moving the focus must not choose.
    controls::KeepArrowKeysFromChecking(*this);
    // Set before the derived constructor runs, so the controls it creates inherit the font.
    QFont pageFont(QStringLiteral("Arial"));
    pageFont.setPointSize(8);
    setFont(pageFont);
    connect(&m_listener,
            &shell::TkwQVXListener::DataChanged,
            this,
            [this](const shell::ListenerNotice& notice, ePropertyOrd propId) {
                Guarded([&] {
                    // Lives inside the guarded body, so a refresh that throws still leaves the
                    // updating state as the stack unwinds.
                    const Updating updating(m_protocol);
                    ListenerData(notice, propId);
                });
            });
    connect(&m_listener,
            &shell::TkwQVXListener::QualityChanged,
            this,
            [this](const shell::ListenerNotice&, eQuality quality) {
                Guarded([&] { ListenerQuality(quality); });
            });
}

TfrmBaseConfig::~TfrmBaseConfig() {
    // The derived page is already gone here, and `m_unit`, declared after `m_listener`, would be
    // released before it. Disconnecting first detaches the listener while the unit is still held.
    m_listener.Disconnect();
}

void TfrmBaseConfig::BindChannel(
    IQVXUnitObj& unit, eGroup group, short channel, shell::TModeType mode, ePropertyOrd propId) {
    m_unit = &unit;
    m_listener.ConnectTo(unit);
    m_group = group;
    m_channel = channel;
    m_mode = mode;
    m_propId = propId;
    // The filters read the unit, group and channel, so those are stored first. An error here or in
    // the load goes to the caller.
    RegisterFilters();
    const Updating updating(m_protocol);
    LoadAll();
}

void TfrmBaseConfig::UpdateMeters(shell::TModeType) {}

void TfrmBaseConfig::RegisterFilters() {}

void TfrmBaseConfig::RefreshProperty(ePropertyOrd) {}

void TfrmBaseConfig::ListenerData(const shell::ListenerNotice&, ePropertyOrd propId) {
    if (propId == PRP_ALL) {
        LoadAll();
    } else {
        RefreshProperty(propId);
    }
}

void TfrmBaseConfig::ListenerQuality(eQuality) {}

void TfrmBaseConfig::Write(IQVXBaseObj* object,
                           ePropertyOrd propId,
                           const std::function<void()>& put) {
    // Without an object `put` never runs, so a caller's `put` may dereference that same object
    // without a check of its own.
    if (!object) {
        return;
    }
    Guarded([&] { m_protocol.Write(*object, propId, put); });
}

void TfrmBaseConfig::WriteSuspended(IQVXBaseObj* object,
                                    ePropertyOrd propId,
                                    const std::function<void()>& put) {
    // Lives until the function returns, so the handler is still detached while `Write` reports an
    // error.
    const views::SuspendedHandler suspended(m_listener);
    Write(object, propId, put);
}

void TfrmBaseConfig::Guarded(const std::function<void()>& body) {
    shell::Guarded(m_context.prompter, body);
}

void TfrmBaseConfig::AddDataFilter(eGroup group,
                                   short channel,
                                   ePropertyOrd propId,
                                   const QString& tag) {
    const views::UnitAddress address = views::AddressOf(*m_unit);
    m_listener.AddDataFilterS(address.typeId, address.deviceId, group, channel, 255, propId, tag);
}

void TfrmBaseConfig::AddQualityFilter(const QString& tag) {
    const views::UnitAddress address = views::AddressOf(*m_unit);
    m_listener.AddQualityFilterS(address.typeId, address.deviceId, grp_UNKNOWN, 0, 0, tag);
}

bool TfrmBaseConfig::MetersLive() const {
    if (!m_unit) {
        return false;
    }
    VARIANT_BOOL hasComm = VARIANT_FALSE;
    VARIANT_BOOL unitComm = VARIANT_FALSE;
    shell::Check(m_unit->get_HasComm(&hasComm));
    // VARIANT_TRUE is -1, not 1, so both flags are compared with VARIANT_FALSE.
    shell::Check(m_unit->get_UnitComm(&unitComm));
    return views::MetersLive(hasComm != VARIANT_FALSE, unitComm != VARIANT_FALSE, m_mode);
}

int TfrmBaseConfig::UnitType() const {
    LONG typeId = 0;
    if (m_unit) {
        shell::Check(m_unit->get_TypeID(&typeId));
    }
    return typeId;
}

}  // namespace processing
