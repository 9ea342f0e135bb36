/*
 * Hosts the two database pages on tabs and creates each when its tab is first shown. The tab bar's
 * CanChange hook and the view's CanLeave both go through QueryActivePage, so the page in front can
 * refuse a change of tab or view. TabShown creates the pages, and the tab change handler and
 * showEvent keep the console's help topic in step.
 */
#include "console/diagnostics/database_builder.h"

#include <QVBoxLayout>

#include "console/diagnostics/database_builder_av_objects.h"
#include "console/diagnostics/database_builder_channel_objects.h"
#include "console/shell/console_context.h"
#include "console/shell/form_bases.h"
#include "console/shell/startup_splash.h"
#include "console/shell/system_settings.h"
#include "console/shell/veto_tab_widget.h"
#include "console/shell/view_manager.h"

namespace diagnostics {

namespace {

constexpr int kAVDevicesTab = 0;
constexpr int kObjectsTab = 1;

// Puts `page` on `tab`, filling it, without a frame of its own.
void PlacePage(QWidget& tab, QWidget& page) {
    // The pages are forms with window flags of their own; Qt::Widget makes them plain children.
    // Changing the flags hides a widget, which is why the page is shown explicitly at the end.
    page.setWindowFlags(Qt::Widget);
    auto* layout = new QVBoxLayout(&tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&page);
    page.show();
}

}  // namespace

TfrmDatabaseBuilder::TfrmDatabaseBuilder(shell::ConsoleContext& context, QWidget* parent)
    : shell::TfrmQVXView(parent), m_context(context), m_pcView(new shell::VetoTabWidget(this)) {
    if (context.splash) {
        context.splash->BootLog(QStringLiteral("Creating Database Builder form"));
    }
    const shell::TUserInterface& ui = context.SystemSettings().UserInterface();
    shell::SetFormColor(*this, ui.FormColor);
    m_pcView->setObjectName(QStringLiteral("pcView"));
    m_pcView->Bar().SetTabColor(palette().color(QPalette::Window));
    auto* avTab = new QWidget;
    avTab->setObjectName(QStringLiteral("tsAVObjects"));
    auto* objectsTab = new QWidget;
    objectsTab->setObjectName(QStringLiteral("tsChannels"));
    m_pcView->addTab(avTab, QStringLiteral("AV Devices"));
    m_pcView->addTab(objectsTab, QStringLiteral("Objects"));
    // Asked before the tab changes, while currentIndex still names the page being left.
    m_pcView->Bar().CanChange = [this](int) { return QueryActivePage(); };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pcView);
    m_pcView->setCurrentIndex(kAVDevicesTab);
    // The first page is made by this direct call, because the signal is connected only afterwards;
    // opening the view therefore does not set the tab change help topic.
    TabShown(kAVDevicesTab);
    connect(m_pcView, &QTabWidget::currentChanged, this, [this](int index) {
        m_context.CurrentHelpContext = kTabChangeHelp;
        TabShown(index);
    });
}

TfrmDatabaseBuilder::~TfrmDatabaseBuilder() = default;

// The null tests make repeated calls harmless: a page is created once and then kept.
void TfrmDatabaseBuilder::TabShown(int index) {
    if (index == kAVDevicesTab && !m_avObjects) {
        m_avObjects = new TfrmDatabaseBuilderAVObjects(m_context, m_pcView->widget(index));
        PlacePage(*m_pcView->widget(index), *m_avObjects);
    } else if (index == kObjectsTab && !m_channelObjects) {
        m_channelObjects =
            new TfrmDatabaseBuilderChannelObjects(m_context, m_pcView->widget(index));
        // The objects page is initialised before PlacePage makes it visible.
        m_channelObjects->Initialise();
        PlacePage(*m_pcView->widget(index), *m_channelObjects);
    }
}

// A page that was not created yet has nothing to save, so it does not hold up the change.
// Otherwise the page's own QuerySave decides.
bool TfrmDatabaseBuilder::QueryActivePage() {
    switch (m_pcView->currentIndex()) {
        case kAVDevicesTab:
            return !m_avObjects || m_avObjects->QuerySave();
        case kObjectsTab:
            return !m_channelObjects || m_channelObjects->QuerySave();
        default:
            return true;
    }
}

bool TfrmDatabaseBuilder::CanLeave() {
    return QueryActivePage();
}

// Each time the view is shown the topic is chosen from the tab in front, replacing the one a tab
// change left behind.
void TfrmDatabaseBuilder::showEvent(QShowEvent* event) {
    shell::TfrmQVXView::showEvent(event);
    m_context.CurrentHelpContext =
        m_pcView->currentIndex() == kAVDevicesTab ? kAVDevicesHelp : kObjectsHelp;
}

// The factory keeps `context` by reference, so the context must outlive the view manager's use of
// it.
void RegisterDatabaseView(shell::ConsoleContext& context) {
    context.ViewManager().RegisterView(
        [&context](QWidget* parent) { return new TfrmDatabaseBuilder(context, parent); },
        QStringLiteral("Database"),
        TfrmDatabaseBuilder::kViewIndex);
}

}  // namespace diagnostics
