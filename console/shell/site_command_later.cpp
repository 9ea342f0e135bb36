#include "console/shell/site_command_later.h"

#include <QObject>
#include <memory>

#include "console/shell/widget_utilities.h"

namespace shell {

void SendSiteCommandLater(TimerSource& timers,
                          com::ComPtr<IQVXSite> site,
                          const QString& command,
                          QObject* keeper) {
    // The holder owns the wait: it goes after the command has left, or with its keeper.
    auto* holder = new QObject(keeper);
    auto wait = std::make_shared<std::unique_ptr<ConsoleTimer>>();
    *wait = WaitSeconds(timers, 1.0, [holder, site, text = command.toStdU16String()] {
        site->SiteCommand(text);
        holder->deleteLater();
    });
    QObject::connect(holder, &QObject::destroyed, [wait] { wait->reset(); });
}

}  // namespace shell
