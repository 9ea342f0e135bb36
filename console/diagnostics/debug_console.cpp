#include "console/diagnostics/debug_console.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>

#include "console/diagnostics/gate_status.h"
#include "console/diagnostics/metering.h"
#include "console/diagnostics/signal_generator.h"
#include "console/diagnostics/site_units.h"
#include "console/diagnostics/sys_check_config.h"
#include "console/diagnostics/system_checks.h"
#include "console/shell/console_context.h"
#include "console/shell/controls/form_scaling.h"
#include "console/shell/controls/image_selector.h"
#include "console/shell/service_error.h"
#include "console/shell/user_interface.h"
#include "console/shell/veto_tab_widget.h"

namespace diagnostics {

namespace {

constexpr int kMargin = 4;
constexpr int kFooterHeight = 40;

// The sheets whose page is built; the others stay empty.
TfrmBaseDebugConsole* MakePage(Sheet sheet, shell::ConsoleContext& context, QWidget* parent) {
    switch (sheet) {
        case Sheet::MeterView:
            return new TfrmMetering(context, parent);
        case Sheet::GateView:
            return new TfrmGateStatus(context, parent);
        case Sheet::SignalGenerator:
            return new TfrmSignalGenerator(context, parent);
        case Sheet::SystemChecks:
            return new TfrmSystemChecks(context, parent);
        case Sheet::SystemCheckConfig:
            return new TfrmSysCheckConfig(context, parent);
    }
    return nullptr;
}

bool BindsSite(Sheet sheet) {
    return sheet == Sheet::MeterView || sheet == Sheet::GateView;
}

// The toggle's pictures: a window frame, filled while the mouse is over it; two stacked bars
// while down (compact), one large pane while up.
QPixmap TogglePicture(bool down, bool mouseOver) {
    QPixmap picture(24, 24);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(mouseOver ? QColor(0xFF, 0xCC, 0x33) : QColor(0xDD, 0xDD, 0xDD));
    painter.drawRect(2, 2, 19, 19);
    painter.setBrush(QColor(0x33, 0x66, 0x66));
    if (down) {
        painter.drawRect(5, 7, 13, 3);
        painter.drawRect(5, 13, 13, 3);
    } else {
        painter.drawRect(5, 5, 13, 13);
    }
    return picture;
}

// The part of `widget` that its window shows, in its own coordinates: all of it, but where the
// window's contents scroll.
QRect PartInSight(const QWidget& widget) {
    QRect seen = widget.rect();
    QPoint origin;  // the widget's origin in the coordinates of the parent reached
    for (const QWidget* part = &widget; !part->isWindow() && part->parentWidget();
         part = part->parentWidget()) {
        origin += part->pos();
        seen &= part->parentWidget()->rect().translated(-origin);
    }
    return seen;
}

}  // namespace

TfrmDebugConsole::TfrmDebugConsole(
    shell::ConsoleContext& context, IQVXSite& site, IQVXUnitObj* unit, Sheet sheet, QWidget* owner)
    : shell::TfrmBasePopup(shell::TUserInterface(), owner),
      m_context(context),
      m_site(&site),
      m_unit(unit),
      m_tabs(new shell::VetoTabWidget(this)),
      m_toggle(new controls::TkwImageSelector(this)),
      m_btnClose(new QPushButton(QStringLiteral("Close"), this)) {
    setWindowTitle(QStringLiteral("Debug Console"));
    // A tool window of a fixed size: a title, minimise and close, no maximise.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    m_tabs->Bar().SetTabColor(shell::ColorFromBgr(shell::TUserInterface().FormColor));
    for (int i = 0; i < kSheetCount; ++i) {
        m_sheets[static_cast<std::size_t>(i)] = new QWidget;
        m_tabs->addTab(m_sheets[static_cast<std::size_t>(i)],
                       QString::fromLatin1(SheetCaption(static_cast<Sheet>(i))));
    }
    m_tabs->Bar().CanChange = [this](int) { return PageIdle(); };
    m_toggle->SetImageUp(TogglePicture(false, false));
    m_toggle->SetImageUpMouseOver(TogglePicture(false, true));
    m_toggle->SetImageDown(TogglePicture(true, false));
    m_toggle->SetImageDownMouseOver(TogglePicture(true, true));
    m_toggle->resize(24, 24);
    m_toggle->setToolTip(QStringLiteral("Minimize View"));
    m_toggle->OnMouseDown = [this] { ApplyLayout(); };
    connect(m_btnClose, &QPushButton::clicked, this, &QWidget::close);

    m_tabs->setCurrentIndex(static_cast<int>(sheet));
    ApplyLayout();
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });
    PageControlChange();
    if (owner) {
        move(owner->window()->geometry().center() - rect().center());
    }
}

TfrmDebugConsole::~TfrmDebugConsole() {
    delete m_currentPage.data();
}

bool TfrmDebugConsole::PageIdle() const {
    return !m_currentPage || m_currentPage->IsIdle();
}

bool TfrmDebugConsole::Minimized() const {
    return m_toggle->Down();
}

QSize TfrmDebugConsole::SheetSize() const {
    return m_tabs->currentWidget()->size();
}

bool TfrmDebugConsole::SelectSheet(Sheet sheet) {
    if (static_cast<int>(sheet) != m_tabs->currentIndex() && !PageIdle()) {
        return false;
    }
    m_tabs->setCurrentIndex(static_cast<int>(sheet));
    return true;
}

void TfrmDebugConsole::SetMinimized(bool minimized) {
    m_toggle->SetDown(minimized);
    ApplyLayout();
}

void TfrmDebugConsole::PageControlChange() {
    const auto active = static_cast<Sheet>(m_tabs->currentIndex());
    if (!m_site || (m_sheetShown && active == m_shownSheet)) {
        return;
    }
    delete m_currentPage.data();
    m_shownSheet = active;
    m_sheetShown = true;
    m_context.CurrentHelpContext = SheetHelpContext(active);
    CreatePage(active);
    m_toggle->setVisible(active != Sheet::SystemCheckConfig);
}

void TfrmDebugConsole::CreatePage(Sheet sheet) {
    QWidget* sheetWidget = m_sheets[static_cast<std::size_t>(sheet)];
    TfrmBaseDebugConsole* page = MakePage(sheet, m_context, sheetWidget);
    if (!page) {
        return;
    }
    m_currentPage = page;
    if (PositionBeforeBinding(sheet)) {
        PlacePage(*page, sheet);
        BindPage(*page, sheet);
    } else {
        BindPage(*page, sheet);
        PlacePage(*page, sheet);
    }
    page->show();
}

void TfrmDebugConsole::BindPage(TfrmBaseDebugConsole& page, Sheet sheet) {
    shell::Guarded(m_context.prompter, [&] {
        if (BindsSite(sheet)) {
            page.AssignSite(*m_site, Minimized());
        } else {
            page.AssignUnit(*m_site, m_unit.Get(), Minimized());
        }
    });
}

void TfrmDebugConsole::PlacePage(TfrmBaseDebugConsole& page, Sheet sheet) {
    // Placed as polished: a larger font scales a page's size when it is polished, and would
    // scale a place given before it again.
    page.ensurePolished();
    // The scrolling area a small screen gives the console has its size, and its bars show or
    // hide for the size of what it scrolls (a request it would handle only later), before what
    // it shows of the sheet is measured.
    if (QLayout* scrolled = layout()) {
        scrolled->activate();
    }
    if (QWidget* contents = controls::FormScaling::ScrolledContents(*this)) {
        if (auto* area = qobject_cast<QScrollArea*>(contents->parentWidget()->parentWidget())) {
            QEvent request(QEvent::LayoutRequest);
            QCoreApplication::sendEvent(area, &request);
        }
    }
    const QWidget& shown = *m_tabs->currentWidget();
    const QPoint at =
        PagePosition(sheet, Minimized(), SheetSize(), PartInSight(shown), page.size());
    page.SetPageTop(at.y());
    page.SetPageLeft(at.x());
}

void TfrmDebugConsole::Rebind(IQVXSite& site) {
    m_site = &site;
    if (m_currentPage) {
        BindPage(*m_currentPage, m_shownSheet);
    }
}

void TfrmDebugConsole::ApplyLayout() {
    const bool minimized = Minimized();
    // In the forms' pixels, scaled for the user's font once the console has been shown.
    const QSize client = ConsoleClientSize(minimized);
    setFixedSize(controls::FormScaling::ForWidget(*this, client));
    const QRect tabs =
        controls::FormScaling::ForWidget(*m_tabs,
                                         QRect(kMargin,
                                               kMargin,
                                               client.width() - 2 * kMargin,
                                               client.height() - kFooterHeight - kMargin));
    const QSize oldTabsSize = m_tabs->size();
    m_tabs->setGeometry(tabs);
    // The tab widget lays out its sheets on its resize event, which a hidden window defers.
    QResizeEvent resized(tabs.size(), oldTabsSize);
    QCoreApplication::sendEvent(m_tabs, &resized);
    m_tabs->setTabVisible(static_cast<int>(Sheet::SystemCheckConfig), !minimized);
    m_toggle->move(controls::FormScaling::ForWidget(
                       *m_toggle, QRect(kMargin * 2, client.height() - kFooterHeight + 8, 0, 0))
                       .topLeft());
    m_btnClose->setGeometry(controls::FormScaling::ForWidget(
        *m_btnClose, QRect(client.width() - 75 - 2 * kMargin, client.height() - 33, 75, 25)));
    // Within its screen at its new size before the page is placed in what it shows of the
    // sheet: where its contents scroll, that part is the new size's, not the old one's.
    controls::FormScaling::KeepWithinScreen(*this);
    if (m_currentPage) {
        TfrmBaseDebugConsole& page = *m_currentPage;
        if (m_shownSheet == Sheet::MeterView) {
            PlacePage(page, m_shownSheet);
            page.SetMinimized(minimized);
        } else {
            page.SetMinimized(minimized);
            PlacePage(page, m_shownSheet);
        }
    }
    m_toggle->setToolTip(minimized ? QStringLiteral("Maximize View")
                                   : QStringLiteral("Minimize View"));
}

void TfrmDebugConsole::showEvent(QShowEvent* event) {
    m_context.CurrentHelpContext = 20;
    if (m_currentPage) {
        // A hidden tab widget does not lay out its sheets, so a page placed before the first
        // showing was placed by a sheet's size of no meaning; its sheets have their size now.
        PlacePage(*m_currentPage, m_shownSheet);
        m_currentPage->RestorePosition();
    }
    shell::TfrmBasePopup::showEvent(event);
}

void TfrmDebugConsole::resizeEvent(QResizeEvent* event) {
    shell::TfrmBasePopup::resizeEvent(event);
    // Sized again once shown (by the window manager, or kept within its screen once its frame
    // is known), it may show another part of the sheet, a scroll bar more or less: the page
    // stays placed in what it shows.
    if (m_currentPage && isVisible()) {
        PlacePage(*m_currentPage, m_shownSheet);
    }
}

void TfrmDebugConsole::closeEvent(QCloseEvent* event) {
    if (!PageIdle()) {
        event->ignore();
        return;
    }
    if (QWidget* owner = parentWidget()) {
        owner->activateWindow();
    }
    shell::TfrmBasePopup::closeEvent(event);
}

void TfrmDebugConsole::reject() {
    // Escape, like closing, waits for a running check.
    if (PageIdle()) {
        shell::TfrmBasePopup::reject();
    }
}

DebugConsoleEntry::DebugConsoleEntry(shell::ConsoleContext& context, QWidget* mainWindow)
    : m_context(context), m_mainWindow(mainWindow) {}

void DebugConsoleEntry::Show(IQVXSite* site, IQVXUnitObj* unit, int page) {
    if (!m_console) {
        if (!site) {
            return;
        }
        m_console = new TfrmDebugConsole(m_context, *site, unit, SheetForPage(page), m_mainWindow);
    }
    m_console->show();
    m_console->raise();
}

void DebugConsoleEntry::SiteChanged(IQVXSite* site) {
    if (!m_console) {
        return;
    }
    bool usable = false;
    shell::Guarded(m_context.prompter,
                   [&] { usable = site && UnitCountOf(*site, kConsoleUnitTypes) > 0; });
    if (usable) {
        m_console->Rebind(*site);
    } else {
        Close();
    }
}

void DebugConsoleEntry::Close() {
    if (m_console) {
        m_console->close();
    }
}

void InstallDebugConsole(shell::ConsoleContext& context, QWidget& mainWindow) {
    auto entry = std::make_shared<DebugConsoleEntry>(context, &mainWindow);
    context.entryPoints.ShowDebugConsole = [entry](IQVXSite* site, IQVXUnitObj* unit, int page) {
        entry->Show(site, unit, page);
    };
    context.entryPoints.DebugConsoleSiteChanged = [entry](IQVXSite* site) {
        entry->SiteChanged(site);
    };
    context.entryPoints.CloseDebugConsole = [entry] { entry->Close(); };
}

}  // namespace diagnostics
