#pragma once

#include <QString>
#include <functional>

#include "console/diagnostics/channel_routing_rows.h"
#include "console/diagnostics/report_rows.h"
#include "console/shell/form_bases.h"

class QLabel;
class QTreeWidget;

namespace shell {
class TfrmMain;
class TQVXUnitItem;
}  // namespace shell

namespace diagnostics {

// The "Channel Routing" dialog: for one channel of a unit, every channel of that unit, and of
// the units reached through the expansion bus, that the matrices route it to (a source) or
// from (a destination), with names, types and mutes; Print hands the list to the channel
// report. Computed when bound; it does not follow later changes. GUI thread.
class TfrmRouting final : public shell::TfrmQVXForm {
  public:
    using PrintReport = std::function<void(const ChannelRoutingReport&)>;

    TfrmRouting(PrintReport print, QWidget* owner);

    // Binds the dialog to the channel and fills the labels and the list. Throws
    // shell::ServiceError.
    void SetChannel(shell::TQVXUnitItem& unitItem, bool isSource, int group, int channel);
    // The bound channel, on `unitItem`. Throws shell::ServiceError.
    void Rebind(shell::TQVXUnitItem& unitItem);

    // What Print hands to the report: the four labels and the list's rows in order.
    ChannelRoutingReport Report() const;

    QTreeWidget& List() const { return *m_list; }

    QLabel& UnitLabel() const { return *m_unit; }

    QLabel& ChannelNameLabel() const { return *m_channelName; }

    QLabel& ChannelTypeLabel() const { return *m_channelType; }

    QLabel& MuteLabel() const { return *m_mute; }

    QLabel& RoutedLabel() const { return *m_routed; }

  private:
    PrintReport m_print;
    bool m_isSource = false;
    int m_group = 0;
    int m_channel = 0;
    QLabel* m_unit;
    QLabel* m_channelName;
    QLabel* m_channelType;
    QLabel* m_mute;
    QLabel* m_routed;
    QTreeWidget* m_list;
};

// Fills the window's "Channel Routing" entry point: one routing dialog at a time, bound to the
// site manager's routing selection and shown modally; while it shows, it follows the unit
// selection to the same channel of the newly selected unit.
void InstallChannelRouting(shell::TfrmMain& window, TfrmRouting::PrintReport print);

// What the rows need of a unit object, read from the service. Throws shell::ServiceError.
RoutingUnitView RoutingViewOf(IQVXUnitObj& unit);

}  // namespace diagnostics
