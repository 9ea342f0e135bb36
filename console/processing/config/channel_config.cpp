/*
 * Runs the modal dialog that configures one channel. `ChannelConfigEntry::Show` opens the dialog
 * or rebinds the open one through `SetChannel`, which stores the channel and calls `ArrangePages`
 * to choose the visible tabs, the current one and the size. `PageChanged` then replaces the single
 * live page with one made from `kPageFactories` and binds it to the stored channel. It serves both
 * the user's tab changes and the end of an arrangement, with `m_loading` and `m_currentSheet`
 * deciding whether a call has work to do.
 */
#include "console/processing/config/channel_config.h"

#include <QGridLayout>

#include "console/processing/config/aec_config.h"
#include "console/processing/config/agc_config.h"
#include "console/processing/config/compressor_config.h"
#include "console/processing/config/delay_config.h"
#include "console/processing/config/filter_config.h"
#include "console/processing/config/gating_config.h"
#include "console/processing/config/nc_config.h"
#include "console/processing/config/telco_config.h"
#include "console/processing/config/telco_meters_config.h"
#include "console/shell/console_context.h"
#include "console/shell/controls/form_scaling.h"
#include "console/shell/main_window.h"
#include "console/shell/service_error.h"
#include "console/shell/startup_splash.h"

namespace processing {

namespace {

using PageFactory = std::unique_ptr<TfrmBaseConfig> (*)(shell::ConsoleContext&);

// Gives the page constructors one signature, so that they fit in a constant table of plain
// function pointers.
template <typename Page>
std::unique_ptr<TfrmBaseConfig> Make(shell::ConsoleContext& context) {
    return std::make_unique<Page>(context);
}

// The page of each tab, in tab order; tabs without a page stay hidden.
constexpr std::array<PageFactory, kConfigTabCount> kPageFactories = {
    &Make<TfrmAECConfig>,          // AEC
    &Make<TfrmNCConfig>,           // NC
    &Make<TfrmFilterConfig>,       // Filter
    &Make<TfrmAGCConfig>,          // AGC/ALC
    &Make<TfrmGatingConfig>,       // Gating
    &Make<TfrmDelayConfig>,        // Delay
    &Make<TfrmCompressorConfig>,   // Compressor
    &Make<TfrmTelcoConfig>,        // Telco Settings
    &Make<TfrmTelcoMetersConfig>,  // Telco Meters
};

constexpr QPoint kPagesAt{10, 10};

}  // namespace

TfrmChannelConfig::TfrmChannelConfig(ChannelConfigHost host, QWidget* parent)
    : QDialog(parent),
      m_host(std::move(host)),
      m_pages(new QTabWidget(this)),
      m_close(new QPushButton(QStringLiteral("Close"), this)) {
    if (m_host.context.splash) {
        m_host.context.splash->BootLog(QStringLiteral("Creating Channel Configuration form"));
    }
    QFont dialogFont(QStringLiteral("Arial"));
    dialogFont.setPointSize(8);
    setFont(dialogFont);
    setObjectName(QStringLiteral("frmChannelConfig"));
    resize(kChannelConfigDesignSize);
    m_pages->move(kPagesAt);
    for (int index = 0; index < kConfigTabCount; ++index) {
        // The sheets last as long as the dialog and start empty; `PageChanged` adds a page to the
        // layout of the sheet it enters.
        auto* sheet = new QWidget;
        auto* centred = new QGridLayout(sheet);
        centred->setContentsMargins(0, 0, 0, 0);
        m_sheets[static_cast<std::size_t>(index)] = sheet;
        m_pages->addTab(sheet, ConfigTabCaption(static_cast<ConfigTab>(index)));
    }
    m_close->setDefault(true);
    connect(m_close, &QPushButton::clicked, this, &QDialog::close);
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) { PageChanged(index); });
}

TfrmChannelConfig::~TfrmChannelConfig() {
    // The tab widget is a child and is destroyed later, by the base class. Cut off first, it
    // cannot call `PageChanged` on a dialog whose own members are gone.
    m_pages->disconnect(this);
    delete m_page;
}

bool TfrmChannelConfig::HasPage(ConfigTab tab) {
    return kPageFactories.at(static_cast<std::size_t>(tab)) != nullptr;
}

void TfrmChannelConfig::SetChannel(
    IQVXUnitObj& unit, eGroup group, short channel, ePropertyOrd propId, shell::TModeType mode) {
    m_mode = mode;
    m_unit = &unit;
    m_group = group;
    m_channel = channel;
    m_propId = propId;
    BSTR name;
    shell::Check(unit.get_ChildLookup(group, channel, &name));
    setWindowTitle(ChannelConfigCaption(QString::fromStdU16String(name), group, channel));
    ArrangePages();
}

void TfrmChannelConfig::ArrangePages() {
    // Hiding and showing tabs can change the current index; while this is set `PageChanged`
    // ignores that, so no page is made for a passing state.
    m_loading = true;
    delete m_page;
    m_page = nullptr;
    // Forgetting the sheet makes the closing `PageChanged` build a new page even when the same tab
    // stays current for another channel.
    m_currentSheet = -1;
    LONG typeId = 0;
    shell::Check(m_unit->get_TypeID(&typeId));
    const PageArrangement arrangement = processing::ArrangePages(m_group, typeId, m_propId);
    for (int index = kConfigTabCount - 1; index >= 0; --index) {
        m_pages->setTabVisible(index, false);
    }
    std::optional<ConfigTab> current;
    for (const ConfigTab tab : arrangement.tabs) {
        if (!HasPage(tab)) {
            continue;
        }
        m_pages->setTabVisible(SheetIndex(tab), true);
        // The first tab with a page is the fallback, and the wanted tab replaces it. With tabs
        // AEC, NC, Filter and NC wanted, `current` goes from AEC to NC and Filter leaves it alone;
        // if the wanted tab has no page, AEC stays.
        if (!current || tab == arrangement.current) {
            current = tab;
        }
    }
    m_pages->setTabText(
        SheetIndex(ConfigTab::AGC),
        arrangement.agcOnly ? QStringLiteral("AGC") : ConfigTabCaption(ConfigTab::AGC));
    const QSize client =
        arrangement.clientSize.isEmpty() ? kChannelConfigDesignSize : arrangement.clientSize;
    // In the forms' pixels, scaled for the user's font once the dialog has been shown; within
    // its screen, as its first show kept it.
    controls::FormScaling::Resize(*this, client);
    controls::FormScaling::Resize(
        *m_pages, QSize(client.width() - 2 * kPagesAt.x(), client.height() - kPagesAt.y() - 43));
    // The tabs end 43 above the bottom edge and the button starts at 34, which leaves 9 between
    // them, 9 below the button and 10 to its right.
    m_close->setGeometry(controls::FormScaling::ForWidget(
        *m_close, QRect(client.width() - 90, client.height() - 34, 80, 25)));
    controls::FormScaling::KeepWithinScreen(*this);
    m_pages->setVisible(current.has_value());
    m_loading = false;
    if (current) {
        // Selecting the tab emits a signal only if the index changes. It is blocked here and
        // `PageChanged` is called directly below, so the page is made in both cases, and once.
        const QSignalBlocker blocker(m_pages);
        m_pages->setCurrentIndex(SheetIndex(*current));
    }
    PageChanged(current ? SheetIndex(*current) : -1);
}

void TfrmChannelConfig::PageChanged(int index) {
    if (m_loading || !m_unit || index < 0 || index == m_currentSheet) {
        return;
    }
    // The page of the tab left goes with its meters and its listener.
    delete m_page;
    m_page = nullptr;
    m_currentSheet = index;
    const auto tab = static_cast<ConfigTab>(index);
    if (const std::optional<int> help = ConfigTabHelpContext(tab)) {
        m_host.context.CurrentHelpContext = *help;
    }
    const PageFactory factory = kPageFactories.at(static_cast<std::size_t>(index));
    if (!factory) {
        return;
    }
    std::unique_ptr<TfrmBaseConfig> page = factory(m_host.context);
    // A line input's page sits at the top of its sheet, every other one in its middle.
    const Qt::Alignment place =
        m_group == grp_L ? Qt::AlignTop | Qt::AlignHCenter : Qt::AlignCenter;
    m_sheets.at(static_cast<std::size_t>(index))->layout()->addWidget(page.get());
    m_sheets.at(static_cast<std::size_t>(index))->layout()->setAlignment(page.get(), place);
    if (auto* aec = dynamic_cast<TfrmAECConfig*>(page.get())) {
        aec->OnShowReferences = [this] {
            if (m_host.showView) {
                m_host.showView(3);
            }
            close();
        };
    }
    // `addWidget` has made the sheet the page's parent, so the `unique_ptr` must let go. `m_page`
    // is kept to delete the page early, on the next tab change.
    m_page = page.release();
    // A failed binding is reported and the page is still shown, with whatever it had loaded by
    // then.
    shell::Guarded(m_host.context.prompter,
                   [this] { m_page->BindChannel(*m_unit, m_group, m_channel, m_mode, m_propId); });
    m_page->show();
}

ChannelConfigEntry::ChannelConfigEntry(ChannelConfigHost host,
                                       QWidget* mainWindow,
                                       std::function<shell::TModeType()> mode)
    : m_host(std::move(host)), m_mainWindow(mainWindow), m_mode(std::move(mode)) {}

void ChannelConfigEntry::Show(IQVXUnitObj& unit, eGroup group, short channel, ePropertyOrd propId) {
    const shell::TModeType mode = m_mode ? m_mode() : shell::mtConfig;
    // `exec` below runs its own event loop, so a call can arrive while the dialog is open. It only
    // rebinds the dialog and returns at once.
    if (m_dialog) {
        m_dialog->SetChannel(unit, group, channel, propId, mode);
        return;
    }
    auto dialog = std::make_unique<TfrmChannelConfig>(m_host, m_mainWindow.data());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Bound before it is released: if this throws, the `unique_ptr` deletes the dialog and
    // `m_dialog` stays null. Later the `QPointer` clears itself when the closed dialog is deleted,
    // so the next call makes a new one.
    dialog->SetChannel(unit, group, channel, propId, mode);
    m_dialog = dialog.release();
    m_dialog->exec();
}

void InstallChannelConfig(shell::TfrmMain& mainWindow) {
    shell::TfrmMain* window = &mainWindow;
    // Shared because a `std::function` must be copyable; the stored entry point keeps the object
    // alive. The window is captured as a plain pointer and must outlive it.
    auto entry = std::make_shared<ChannelConfigEntry>(
        ChannelConfigHost{mainWindow.Context(), [window](int view) { window->ShowView(view); }},
        window,
        [window] { return window->SiteMan().Mode(); });
    mainWindow.Context().entryPoints.ShowChannelConfig =
        [entry](IQVXUnitObj& unit, eGroup group, short channel, ePropertyOrd propId) {
            entry->Show(unit, group, channel, propId);
        };
}

}  // namespace processing
