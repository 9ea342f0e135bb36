/*
 * Shows where one channel is routed and keeps the dialog bound to the site manager's selection.
 * The entry point set by InstallChannelRouting creates the modal dialog; SetChannel then fills the
 * labels, reads a routing mask for the channel's own unit and for each other connected unit, and
 * has RoutingRowsOf turn the masks into list rows. A QPointer shared by the entry point and the
 * unit selection handler tells both whether a dialog is open, so a selection change rebinds it
 * through Rebind. Print goes through Report, which reads the widgets back rather than asking the
 * service again.
 */
#include "console/diagnostics/channel_routing.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

#include "console/shell/console_context.h"
#include "console/shell/main_window.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"
#include "console/shell/site_item.h"
#include "console/shell/site_manager.h"
#include "console/shell/unit_item.h"
#include "console/shell/user_interface.h"
#include "platform/com/com_ptr.h"
#include "service/idl/input_interfaces.h"
#include "service/idl/mixer_interfaces.h"
#include "service/idl/telco_interfaces.h"

namespace diagnostics {

namespace {

// A null channel object counts as not muted, since `mute` starts as OFF and the service is not
// asked.
template <typename I>
bool MuteOf(const com::ComPtr<I>& channel) {
    eOnOffToggle mute = OFF;
    if (channel) {
        shell::Check(channel->get_Mute(&mute));
    }
    return shell::OleToBool(mute);
}

// `getter` is a pointer to the unit's accessor for one kind of channel, so one body serves all
// numbered groups. ReleaseAndGetAddressOf hands the returned reference to the ComPtr, which
// releases it on return, also when Check throws.
template <typename I>
bool IndexedMute(IQVXUnitObj& unit, HRESULT (IQVXUnitObj::*getter)(short, I**), int channel) {
    com::ComPtr<I> object;
    shell::Check((unit.*getter)(static_cast<short>(channel), object.ReleaseAndGetAddressOf()));
    return MuteOf(object);
}

// The same for the telephone's two channels, whose accessors take no channel number.
template <typename I>
bool SingleMute(IQVXUnitObj& unit, HRESULT (IQVXUnitObj::*getter)(I**)) {
    com::ComPtr<I> object;
    shell::Check((unit.*getter)(object.ReleaseAndGetAddressOf()));
    return MuteOf(object);
}

// Picks the accessor by group. A group without a case here, such as the bus group grp_E, reads as
// not muted without a call to the service.
bool ChannelMuted(IQVXUnitObj& unit, int group, int channel) {
    switch (group) {
        case grp_O:
            return IndexedMute(unit, &IQVXUnitObj::get_QVXOutput, channel);
        case grp_M:
            return IndexedMute(unit, &IQVXUnitObj::get_QVXMIC, channel);
        case grp_P:
            return IndexedMute(unit, &IQVXUnitObj::get_QVXProcBlock, channel);
        case grp_L:
            return IndexedMute(unit, &IQVXUnitObj::get_QVXInput, channel);
        case grp_F:
            return IndexedMute(unit, &IQVXUnitObj::get_QVXFader, channel);
        case grp_TELCOTX:
            return SingleMute(unit, &IQVXUnitObj::get_QVXTelcoTX);
        case grp_TELCORX:
            return SingleMute(unit, &IQVXUnitObj::get_QVXTelcoRX);
        default:
            return false;
    }
}

// With `first` true the answer is the group's first channel number, otherwise the number of its
// channels.
int Count(IQVXUnitObj& unit, eGroup group, bool first) {
    short value = 0;
    shell::Check(first ? unit.get_FirstChannel(group, &value)
                       : unit.get_ChannelCount(group, &value));
    return value;
}

}  // namespace

// The counts are read at once, but names and mutes only when a row asks for them. Both lambdas
// hold `unit` by reference, so the view must not outlive the unit object; SetChannel uses each
// view within a single expression.
RoutingUnitView RoutingViewOf(IQVXUnitObj& unit) {
    return {
        .caption = shell::UnitCaption(&unit),
        .micCount = Count(unit, grp_M, false),
        .lineFirst = Count(unit, grp_L, true),
        .lineCount = Count(unit, grp_L, false),
        .name = [&unit](int group, int channel) { return shell::ChildName(unit, group, channel); },
        .muted = [&unit](int group, int channel) { return ChannelMuted(unit, group, channel); }};
}

TfrmRouting::TfrmRouting(PrintReport print, QWidget* owner)
    : TfrmQVXForm(shell::TUserInterface(), owner),
      m_print(std::move(print)),
      m_unit(new QLabel(this)),
      m_channelName(new QLabel(this)),
      m_channelType(new QLabel(this)),
      m_mute(new QLabel(this)),
      m_routed(new QLabel(this)),
      m_list(new QTreeWidget(this)) {
    setWindowTitle(QStringLiteral("Channel Routing"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setFixedSize(456, 573);
    auto* layout = new QVBoxLayout(this);
    auto* labels = new QGridLayout;
    layout->addLayout(labels);
    int row = 0;
    for (QLabel* label : {m_unit, m_channelName, m_channelType, m_mute, m_routed}) {
        labels->addWidget(label, row++, 0);
    }
    m_list->setHeaderLabels({QStringLiteral("Unit Name"),
                             QStringLiteral("Channel Name"),
                             QStringLiteral("Channel Type"),
                             QStringLiteral("Mute Status")});
    for (const auto& [column, width] : {std::pair{0, 120}, {1, 120}, {2, 100}, {3, 75}}) {
        m_list->setColumnWidth(column, width);
    }
    m_list->setRootIsDecorated(false);
    m_list->setSortingEnabled(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setStyleSheet(QStringLiteral("QTreeView::item { border: 1px solid #d0d0d0; }"));
    layout->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* printButton = new QPushButton(QStringLiteral("Print"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(printButton);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(printButton, &QPushButton::clicked, this, [this] {
        // An empty PrintReport is allowed: the button then does nothing.
        if (m_print) {
            m_print(Report());
        }
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

// Stores the binding first, so that Rebind can later apply the same direction, group and channel
// to another unit. The service calls below throw through to the caller.
void TfrmRouting::SetChannel(shell::TQVXUnitItem& unitItem, bool isSource, int group, int channel) {
    m_isSource = isSource;
    m_group = group;
    m_channel = channel;
    IQVXUnitObj& unit = *unitItem.Unit();
    QString name = shell::ChildName(unit, group, channel);
    const QString label = shell::ChannelLabel(group, channel);
    // A channel without a name is shown by its routing group name and label instead.
    if (name.isEmpty()) {
        name = QStringLiteral("%1 %2").arg(shell::RoutingGroupName(group, isSource), label);
    }
    m_routed->setText(isSource ? QStringLiteral("routed to:") : QStringLiteral("routed from:"));
    m_unit->setText(shell::UnitCaption(&unit));
    m_channelName->setText(name);
    m_channelType->setText(QStringLiteral("%1 %2").arg(shell::GroupName(group), label));
    m_mute->setText(ChannelMuted(unit, group, channel) ? QStringLiteral("Muted") : QString());

    // The channel's own unit comes first in the list; rows of the other units are appended in the
    // site's order.
    std::vector<RoutingListRow> rows =
        RoutingRowsOf(RoutingViewOf(unit), shell::GetChannelRouting(&unit, group, channel, false));
    const shell::TQVXUnits& units = unitItem.SiteItem().Units();
    for (int i = 0; i < units.Count(); ++i) {
        IQVXUnitObj* other = units.GetItem(i)->Unit();
        // Skips units that have no service object, and the channel's own unit, whose rows are
        // already in the list.
        if (other == nullptr || other == &unit) {
            continue;
        }
        // Here the mask describes channels of `other`, while group and channel still name the
        // channel on `unit`.
        const auto more = RoutingRowsOf(RoutingViewOf(*other),
                                        shell::GetBusRouting(other, &unit, group, channel));
        rows.insert(rows.end(), more.begin(), more.end());
    }
    // The rows were gathered completely before this point, so a service error leaves the old list
    // standing. Updates are off while it is refilled to avoid a repaint for each row.
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    for (const RoutingListRow& row : rows) {
        m_list->addTopLevelItem(new QTreeWidgetItem(
            QStringList{row.unitName, row.channelName, row.channelType, row.muteStatus}));
    }
    m_list->setUpdatesEnabled(true);
}

void TfrmRouting::Rebind(shell::TQVXUnitItem& unitItem) {
    SetChannel(unitItem, m_isSource, m_group, m_channel);
}

ChannelRoutingReport TfrmRouting::Report() const {
    ChannelRoutingReport report{.unitName = m_unit->text(),
                                .channelName = m_channelName->text(),
                                .channelType = m_channelType->text(),
                                .mute = m_mute->text(),
                                .rows = {}};
    // Line numbers in the report count from 0, in list order.
    for (int k = 0; k < m_list->topLevelItemCount(); ++k) {
        const QTreeWidgetItem& item = *m_list->topLevelItem(k);
        // A missing sub-item stays empty.
        report.rows.push_back({.lineNumber = k,
                               .toUnitNameId = item.text(0),
                               .toChannelName = item.columnCount() > 1 ? item.text(1) : QString(),
                               .toChannelType = item.columnCount() > 2 ? item.text(2) : QString(),
                               .toMuteStatus = item.columnCount() > 3 ? item.text(3) : QString()});
    }
    return report;
}

// Both lambdas share one QPointer through the shared_ptr, so it lives as long as either of them.
// The handler keeps the prompter by reference and is disconnected when `window` is destroyed.
void InstallChannelRouting(shell::TfrmMain& window, TfrmRouting::PrintReport print) {
    // The dialog shown, if any: the unit selection may change while it is modal.
    auto shown = std::make_shared<QPointer<TfrmRouting>>();
    shell::Prompter& prompter = window.Context().prompter;
    QObject::connect(&window.SiteMan(),
                     &shell::TQVXSiteManager::OnUnitSelectionChange,
                     &window,
                     [shown, &prompter](shell::TQVXSiteItem*, shell::TQVXUnitItem* unit) {
                         // Without an open dialog, or for a unit without a service object, the
                         // selection change is ignored. Errors are shown here, because no caller
                         // of the signal could catch them usefully.
                         if (*shown && unit && unit->Unit()) {
                             shell::Guarded(prompter, [&] { (*shown)->Rebind(*unit); });
                         }
                     });
    // The unit passed in is not used: the site manager's routing selection names the unit,
    // direction, group and channel.
    window.Context().entryPoints.ShowChannelRouting =
        [shown, print = std::move(print), &window](IQVXUnitObj&) {
            shell::TQVXSiteManager& sites = window.SiteMan();
            shell::TQVXUnitItem* unit = sites.RoutingUnit();
            // A second request while a dialog is open, or one without a routing selection, ends
            // here.
            if (*shown || !sites.RoutingShown() || unit == nullptr) {
                return;
            }
            // The dialog lives on the stack, so the QPointer becomes null by itself when this call
            // ends, also when SetChannel throws. `print` is copied, not moved, because the entry
            // point can be called again.
            TfrmRouting routing(print, &window);
            *shown = &routing;
            routing.SetChannel(
                *unit, sites.RoutingIsSource(), sites.RoutingGroup(), sites.RoutingChannel());
            routing.exec();
        };
}

}  // namespace diagnostics
