#pragma once

#include "platform/log/logger.h"

namespace host {

// Gives the registry its teller of damaged hives (platform/registry/damage_teller.h) for the life
// of the object: each damage the registry met, before or meanwhile, is written to `logger` as a
// warning, on the thread of the registry call that met it. `logger` outlives the object. Made
// and destroyed on one thread.
class DamageLog {
  public:
    explicit DamageLog(const platform::log::Logger& logger);
    ~DamageLog();
    DamageLog(const DamageLog&) = delete;
    DamageLog& operator=(const DamageLog&) = delete;
};

}  // namespace host
