/*
 * Shows the channel chosen for the selected unit as a single strip and keeps that strip in step
 * with the view's mode, context and activation. A choice from the navigation is written into the
 * unit item first; the strip follows at once if the view is active, otherwise at the next
 * activation. ShowSelectedChannel then decides between rebinding, reactivating and replacing the
 * strip.
 */
#include "console/views/channel_view.h"

#include "console/shell/console_context.h"
#include "console/shell/form_bases.h"
#include "console/shell/main_window.h"
#include "console/shell/service_error.h"
#include "console/shell/site_manager.h"
#include "console/shell/site_navigator.h"
#include "console/shell/startup_splash.h"
#include "console/views/strip_placement.h"

namespace views {

namespace {

constexpr int kStripLeft = 1;

}  // namespace

TfrmChannelView::TfrmChannelView(shell::ConsoleContext& context,
                                 const shell::TUserInterface& ui,
                                 QWidget* parent)
    : shell::TfrmQVXView(parent), m_context(context), m_ui(ui) {
    if (context.splash) {
        context.splash->BootLog(QStringLiteral("Creating Channel View form"));
    }
    shell::SetFormColor(*this, ui.FormColor);
}

TfrmChannelView::~TfrmChannelView() {
    CloseStrip();
}

void TfrmChannelView::SetMode(shell::TModeType mode) {
    shell::TfrmQVXView::SetMode(mode);
    // Kept even without a strip, because ReplaceStrip hands it to the next one it makes.
    m_mode = mode;
    if (m_strip) {
        shell::Guarded(m_context.prompter, [&] { m_strip->SetMode(mode); });
    }
}

void TfrmChannelView::SetContext(IDispatch* context) {
    shell::TfrmQVXView::SetContext(context);
    if (!context) {
        m_context.CurrentHelpContext = kHelpContext;
    }
    if (m_strip) {
        shell::Guarded(m_context.prompter, [&] {
            // The guard lasts to the end of the lambda and so covers the whole refresh.
            TfrmBaseChannel::UpdatingGuard updating(*m_strip);
            m_strip->RefreshAll();
        });
    }
}

void TfrmChannelView::ViewActivated() {
    shell::TfrmQVXView::ViewActivated();
    ShowSelectedChannel();
}

void TfrmChannelView::ViewDeactivated() {
    shell::TfrmQVXView::ViewDeactivated();
    if (m_strip) {
        m_strip->Deactivate();
    }
}

void TfrmChannelView::SelectChannel(int group, int channel) {
    const SelectedChannel selected = CurrentSelection();
    if (!selected.unit) {
        return;
    }
    BindUnitQuiet(selected.unit);
    // The unit is compared too, because each item remembers its own group and channel: moving to
    // another unit whose stored choice is the same must still update the view.
    if (*selected.group == group && *selected.channel == channel &&
        selected.unit == m_lastUnit.Get()) {
        return;
    }
    m_lastUnit = selected.unit;
    *selected.group = group;
    *selected.channel = channel;
    if (Active()) {
        ShowSelectedChannel();
    }
}

// Each missing link (main window, selected item) gives an empty selection, which callers recognise
// by its null unit. A SelectedUnit callback that returns a unit must also set both pointers, since
// they are dereferenced unchecked.
SelectedChannel TfrmChannelView::CurrentSelection() {
    if (SelectedUnit) {
        return SelectedUnit();
    }
    auto* mainWindow = dynamic_cast<shell::TfrmMain*>(window());
    shell::TQVXUnitItem* item = mainWindow ? mainWindow->SiteMan().SelectedUnit() : nullptr;
    return item ? SelectedChannel{item->Unit(), &item->SelectedGroup, &item->SelectedChannel}
                : SelectedChannel{};
}

void TfrmChannelView::ShowSelectedChannel() {
    const SelectedChannel selected = CurrentSelection();
    if (!Active() || !selected.unit || !Unit()) {
        return;
    }
    const auto group = static_cast<eGroup>(*selected.group);
    const auto channel = static_cast<short>(*selected.channel);
    shell::Guarded(m_context.prompter, [&] {
        // A strip of the same group is reused: it is rebound only if the unit or channel differs,
        // and otherwise just activated.
        if (m_strip && m_strip->Group() == group) {
            if (m_strip->Unit() != Unit() || m_strip->Channel() != channel) {
                m_strip->Rebind(Unit(), group, RoleOfGroup(group), channel, true);
            } else {
                m_strip->Activate();
            }
            return;
        }
        ReplaceStrip(group, channel);
    });
}

void TfrmChannelView::ReplaceStrip(eGroup group, short channel) {
    CloseStrip();
    TfrmBaseChannel* strip = MakeStrip(m_context, m_ui, group, this);
    // With no strip for the group the view stays empty, as the old one is already closed.
    if (!strip) {
        return;
    }
    // Stored before CreateChannel, so that CloseStrip can still reach the strip if that call
    // throws.
    m_strip = strip;
    strip->move(kStripLeft, PrimaryStripTop(group));
    strip->CreateChannel(Unit(), group, RoleOfGroup(group), channel, true);
    strip->show();
    strip->SetMode(m_mode);
    strip->Activate();
}

// Deactivates the strip before deleting it; without a strip this does nothing.
void TfrmChannelView::CloseStrip() {
    if (m_strip) {
        m_strip->Deactivate();
    }
    delete m_strip.data();
    m_strip = nullptr;
}

void TfrmChannelView::showEvent(QShowEvent* event) {
    shell::TfrmQVXView::showEvent(event);
    if (ViewMode() == shell::mtConfig) {
        m_context.CurrentHelpContext = kHelpContext;
    }
    auto* mainWindow = dynamic_cast<shell::TfrmMain*>(window());
    shell::TQVXUnitItem* item = mainWindow ? mainWindow->SiteMan().SelectedUnit() : nullptr;
    // A null item also covers a missing main window, so the pointer is valid whenever it is used.
    if (shell::SiteNavigator* navigation = item ? mainWindow->SiteNavigation() : nullptr) {
        navigation->SelectChannelNode(item, item->SelectedGroup, item->SelectedChannel, true);
    }
}

}  // namespace views
