#pragma once

#include <QWidget>

#include "platform/com/com_ptr.h"
#include "service/idl/site_interfaces.h"
#include "service/idl/unit_interfaces.h"

namespace shell {
class ConsoleContext;
}

namespace diagnostics {

// The base of the debug console's pages: a borderless child of its sheet, bound to a site (the
// meters and gates) or to a unit of it (the generator and the checks), and rearranged for the
// console's normal or compact layout. GUI thread.
class TfrmBaseDebugConsole : public QWidget {
  public:
    explicit TfrmBaseDebugConsole(shell::ConsoleContext& context, QWidget* parent = nullptr);
    ~TfrmBaseDebugConsole() override;

    // Store the site (and the unit) and let the page build its content. Throw ServiceError.
    void AssignSite(IQVXSite& site, bool minimized);
    void AssignUnit(IQVXSite& site, IQVXUnitObj* unit, bool minimized);

    virtual void SetMinimized(bool minimized) = 0;
    virtual void RestorePosition();

    // False while the page runs something the console must not interrupt.
    virtual bool IsIdle() const { return true; }

    void SetPageLeft(int value);
    void SetPageTop(int value);

    int PageLeft() const { return m_pageLeft; }

    int PageTop() const { return m_pageTop; }

  protected:
    virtual void SiteAssigned(bool minimized);
    virtual void UnitAssigned(IQVXUnitObj* unit, bool minimized);

    // Runs `body`, showing a service error through the Prompter; false after an error.
    bool Guarded(const std::function<void()>& body);

    IQVXSite* Site() const { return m_site.Get(); }

    shell::ConsoleContext& m_context;

  private:
    com::ComPtr<IQVXSite> m_site;
    int m_pageLeft = 0;
    int m_pageTop = 0;
};

// Places `widget` at `place`, of the forms' pixels, scaled for a larger font as the widget
// stands (FormScaling::ForWidget): a page arranged again once shown keeps the scale it first
// showed with.
void PlaceScaled(QWidget& widget, const QRect& place);

// Moves `widget` to `at`, of the forms' pixels, likewise; its size stays.
void MoveScaled(QWidget& widget, QPoint at);

// `pixels` measured on `widget` (a text's height in its font), in the forms' pixels.
int FormPixels(const QWidget& widget, int pixels);

}  // namespace diagnostics
