#pragma once

#include <span>
#include <vector>

#include "platform/sync/clock.h"
#include "service/module/exe_module.h"

namespace server {

// The classes the service offers, one entry per creatable class that is built: the site (with
// the real connection engine on the real clock), the unit, the output and the meter, and the
// listener and the clipboard, whose class objects are singletons. The `dormane` program and the
// in-process server register the same map.
std::span<const ObjectMapEntry> ServiceObjectMap();

// The same classes, with sites whose connection and tick run on `clock`, which must outlive
// every site they make: a client's tests run the service through activation on a sped-up clock.
std::vector<ObjectMapEntry> ServiceObjectMap(platform::sync::Clock& clock);

}  // namespace server
