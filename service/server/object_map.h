#pragma once

#include <span>

#include "service/module/exe_module.h"

namespace server {

// The classes the service offers, one entry per creatable class that is built: the site (with
// the real connection engine on the real clock), the unit, the output and the meter, and the
// listener and the clipboard, whose class objects are singletons. The `dormane` program and the
// in-process server register the same map.
std::span<const ObjectMapEntry> ServiceObjectMap();

}  // namespace server
