#pragma once

#include <QString>

#include "console/shell/timer_source.h"
#include "platform/com/com_ptr.h"
#include "service/idl/site_interfaces.h"

class QObject;

namespace shell {

// Sends `command` through the site's SiteCommand one second from now on the timer source,
// without blocking meanwhile; it leaves also when the form that asked has closed. The wait
// ends unsent when `keeper` (the form's owner; may be null) goes first. GUI thread.
void SendSiteCommandLater(TimerSource& timers,
                          com::ComPtr<IQVXSite> site,
                          const QString& command,
                          QObject* keeper);

}  // namespace shell
