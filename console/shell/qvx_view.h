#pragma once

#include <QWidget>

#include "console/shell/kw_qvx_listener.h"
#include "console/shell/site_manager_types.h"
#include "platform/com/com_ptr.h"
#include "service/idl/site_interfaces.h"
#include "service/idl/unit_interfaces.h"

namespace shell {

struct TViewFormData;

// The base of the ten docked views: binds a view to one unit of the service (and its site),
// owns the view's listener component, and carries the protocol by which the main window
// activates, deactivates and informs the views. GUI thread.
class TfrmQVXView : public QWidget {
  public:
    explicit TfrmQVXView(QWidget* parent = nullptr);
    ~TfrmQVXView() override;

    // Whether LockRedraw may suspend drawing.
    virtual bool CanLockRedraw() { return true; }

    // Asked before the main window switches the view or changes documents; false keeps the
    // current state.
    virtual bool CanLeave() { return true; }

    // True for the views that show one unit as such.
    virtual bool IsUnitView() { return false; }

    // Detaches or puts back the view's data handler while the view writes values itself;
    // suspending twice and resuming once restores it.
    virtual void SuspendListener(bool suspend) { QVXListener.SuspendDataHandler(suspend); }

    virtual void SetMode(TModeType mode) { m_viewMode = mode; }

    virtual void SetContext(IDispatch* context) { m_context = context; }

    // The view became the shown one (after binding).
    virtual void ViewActivated() {}

    // The view stops being shown: its listener's filters are cleared.
    virtual void ViewDeactivated();

    // The view was bound to another unit, after its listener was attached to it.
    virtual void UnitChanged() {}

    // Binds `unit` (rebinding the active view), activates the view, gives it `context`, shows
    // it. Throws ServiceError ("Unit value not assigned" without a unit).
    void Activate(IQVXUnitObj* unit, IDispatch* context);
    void Deactivate(bool hide);

    // Binds the view to `unit` and its site, attaching the listener and calling UnitChanged
    // when it differs from the bound one. Throws ServiceError.
    void BindUnit(IQVXUnitObj* unit);
    // The same without the listener and UnitChanged.
    void BindUnitQuiet(IQVXUnitObj* unit);
    void SetContextAndNotify(IDispatch* context);
    // Stops (true) or resumes drawing while the view is visible and may lock.
    void LockRedraw(bool lock);

    // The bound unit's channel objects. Throw ServiceError (0x80040212 for a kind the unit
    // lacks).
    com::ComPtr<IDispatch> GetChannel(eGroup group, short index) const;

    template <typename I>
    com::ComPtr<I> GetChannelAs(eGroup group, short index) const {
        return GetChannel(group, index).template As<I>();
    }

    bool Active() const { return m_active; }

    int ViewIndex() const { return m_viewIndex; }

    TModeType ViewMode() const { return m_viewMode; }

    IQVXUnitObj* Unit() const { return m_unit.Get(); }

    IQVXSite* Site() const { return m_site.Get(); }

    IDispatch* Context() const { return m_context.Get(); }

    TViewFormData* ViewData() const { return m_viewData; }

    TkwQVXListener QVXListener;

  private:
    friend class TViewManager;

    void Rebind(IQVXUnitObj* unit);

    int m_viewIndex = 0;
    TModeType m_viewMode = mtConfig;
    bool m_active = false;
    com::ComPtr<IQVXUnitObj> m_unit;
    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IDispatch> m_context;
    TViewFormData* m_viewData = nullptr;
};

}  // namespace shell
