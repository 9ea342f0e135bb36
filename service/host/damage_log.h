#pragma once

#include <mutex>
#include <set>
#include <string>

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

    // Whether `message` was written. A change that fails on damage that stays where it is (a
    // damaged hive that cannot be locked or moved aside) fails in the words the log has written,
    // so its failure need not be written again. Any thread.
    bool Wrote(const std::string& message) const;

  private:
    mutable std::mutex m_mutex;
    std::set<std::string> m_written;
};

}  // namespace host
