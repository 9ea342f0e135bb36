/*
 * Installs a callback that logs each registry damage message and remembers its text, so that Wrote
 * can look it up later.
 */
#include "service/host/damage_log.h"

#include "platform/registry/damage_teller.h"

namespace host {

DamageLog::DamageLog(const platform::log::Logger& logger) {
    platform::registry::TellDamageBy([this, &logger](const std::string& message) {
        logger.Warning(message);
        const std::lock_guard lock(m_mutex);
        m_written.insert(message);
    });
}

DamageLog::~DamageLog() {
    // The callback holds `this`, so it is replaced by an empty one before the members go.
    platform::registry::TellDamageBy({});
}

bool DamageLog::Wrote(const std::string& message) const {
    const std::lock_guard lock(m_mutex);
    return m_written.contains(message);
}

}  // namespace host
