/*
 * Binds a view widget to one unit object of the service and takes it through activation and
 * deactivation. Activate binds the unit, runs ViewActivated, passes on the context and shows the
 * widget; Deactivate ends the activation but leaves the unit bound. The bound unit, its site and
 * the context are shared by these steps, and GetChannel reads from that unit.
 */
#include "console/shell/qvx_view.h"

#include "console/shell/service_error.h"

namespace shell {

namespace {

constexpr HRESULT kNoChannel = static_cast<HRESULT>(0x80040212);

}  // namespace

TfrmQVXView::TfrmQVXView(QWidget* parent) : QWidget(parent) {}

TfrmQVXView::~TfrmQVXView() = default;

void TfrmQVXView::ViewDeactivated() {
    QVXListener.Clear();
}

void TfrmQVXView::Activate(IQVXUnitObj* unit, IDispatch* context) {
    // The earlier activation ends without hiding, so the widget stays on screen while it changes
    // units.
    if (m_active) {
        Deactivate(false);
    }
    m_active = true;
    BindUnit(unit);
    ViewActivated();
    // Must follow BindUnit, because binding another unit clears the stored context.
    SetContextAndNotify(context);
    show();
}

void TfrmQVXView::Deactivate(bool hide) {
    if (!m_active) {
        return;
    }
    ViewDeactivated();
    if (hide) {
        this->hide();
    }
    m_active = false;
}

void TfrmQVXView::BindUnit(IQVXUnitObj* unit) {
    if (!unit) {
        throw ServiceError(E_POINTER, QStringLiteral("Unit value not assigned"));
    }
    if (unit == m_unit.Get()) {
        return;
    }
    Rebind(unit);
    QVXListener.ConnectTo(*unit);
    UnitChanged();
}

// Accepts null, which unbinds, and neither connects the listener nor calls UnitChanged.
void TfrmQVXView::BindUnitQuiet(IQVXUnitObj* unit) {
    if (unit != m_unit.Get()) {
        Rebind(unit);
    }
}

// The parent is fetched before any member changes, so a failed call throws with the earlier unit,
// site and context still in place.
void TfrmQVXView::Rebind(IQVXUnitObj* unit) {
    com::ComPtr<IDispatch> parent;
    if (unit) {
        Check(unit->get_Parent(parent.ReleaseAndGetAddressOf()));
    }
    m_site = parent ? parent.As<IQVXSite>() : nullptr;
    m_unit = unit;
    m_context = nullptr;
}

void TfrmQVXView::SetContextAndNotify(IDispatch* context) {
    m_context = context;
    SetContext(context);
}

void TfrmQVXView::LockRedraw(bool lock) {
    if (!CanLockRedraw() || !isVisible()) {
        return;
    }
    setUpdatesEnabled(!lock);
    if (!lock) {
        update();
    }
}

com::ComPtr<IDispatch> TfrmQVXView::GetChannel(eGroup group, short index) const {
    if (!m_unit) {
        throw ServiceError(E_POINTER, QStringLiteral("Unit value not assigned"));
    }
    com::ComPtr<IDispatch> channel;
    Check(m_unit->get_GetChannelObject(index, group, channel.ReleaseAndGetAddressOf()));
    if (!channel) {
        // A group that names no channel object: the unit's own answer for a missing one.
        throw ServiceError(kNoChannel, QStringLiteral("Invalid argument."));
    }
    return channel;
}

}  // namespace shell
