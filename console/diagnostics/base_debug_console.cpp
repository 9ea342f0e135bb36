/*
 * Gives the debug pages a common base: form colour and font, the assigned site, a remembered
 * position and guarded execution. AssignSite and AssignUnit store the site and then call a virtual
 * hook, where a derived page does its own work. The free functions convert between form and widget
 * pixels.
 */
#include "console/diagnostics/base_debug_console.h"

#include <cmath>

#include "console/shell/console_context.h"
#include "console/shell/controls/form_scaling.h"
#include "console/shell/form_bases.h"
#include "console/shell/service_error.h"
#include "console/shell/user_interface.h"

namespace diagnostics {

TfrmBaseDebugConsole::TfrmBaseDebugConsole(shell::ConsoleContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    const shell::TUserInterface ui;
    shell::SetFormColor(*this, ui.FormColor);
    QFont pageFont(ui.FontName);
    pageFont.setPointSize(8);
    setFont(pageFont);
}

TfrmBaseDebugConsole::~TfrmBaseDebugConsole() = default;

void TfrmBaseDebugConsole::AssignSite(IQVXSite& site, bool minimized) {
    // Set before the hook runs, so an override can already use it. Only the address is kept, so
    // the site must outlive its use here.
    m_site = &site;
    SiteAssigned(minimized);
}

void TfrmBaseDebugConsole::AssignUnit(IQVXSite& site, IQVXUnitObj* unit, bool minimized) {
    m_site = &site;
    UnitAssigned(unit, minimized);
}

void TfrmBaseDebugConsole::SiteAssigned(bool) {}

void TfrmBaseDebugConsole::UnitAssigned(IQVXUnitObj*, bool) {}

void TfrmBaseDebugConsole::RestorePosition() {
    // Returns to the last values given to SetPageLeft and SetPageTop, whatever moved the widget
    // since.
    move(m_pageLeft, m_pageTop);
}

void TfrmBaseDebugConsole::SetPageLeft(int value) {
    m_pageLeft = value;
    move(m_pageLeft, m_pageTop);
}

void TfrmBaseDebugConsole::SetPageTop(int value) {
    m_pageTop = value;
    move(m_pageLeft, m_pageTop);
}

bool TfrmBaseDebugConsole::Guarded(const std::function<void()>& body) {
    return shell::Guarded(m_context.prompter, body);
}

void PlaceScaled(QWidget& widget, const QRect& place) {
    widget.setGeometry(controls::FormScaling::ForWidget(widget, place));
}

void MoveScaled(QWidget& widget, QPoint at) {
    // The size is left empty because only the scaled corner is used.
    widget.move(controls::FormScaling::ForWidget(widget, QRect(at, QSize())).topLeft());
}

int FormPixels(const QWidget& widget, int pixels) {
    // Divides by the scaling ratio and rounds to the nearest: at 1.5, 31 pixels give 21.
    return static_cast<int>(std::lround(pixels / controls::FormScaling::Ratio(widget)));
}

}  // namespace diagnostics
