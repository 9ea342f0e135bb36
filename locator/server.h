#pragma once

#include "platform/com/inproc_server.h"

namespace locator {

// Locator's in-process server: its three classes and its registration. One per binary that
// links this library, made on first use.
com::InprocServer& LocatorServer();

}  // namespace locator
