/*
 * Counts the references that keep a binary loaded and calls an installed hook when the count falls
 * to 0.
 */
#include "platform/com/module.h"

#include <cassert>

#include "platform/com/no_destructor.h"

namespace com {

ULONG Module::Lock() {
    return m_count.fetch_add(1, std::memory_order_acq_rel) + 1;
}

ULONG Module::Unlock() {
    const ULONG before = m_count.fetch_sub(1, std::memory_order_acq_rel);
    assert(before > 0 && "module unlocked more often than locked");
    const ULONG count = before - 1;
    if (count == 0) {
        // Copied under the mutex and called after it is released: a hook that calls SetIdleHook
        // would otherwise deadlock on m_hookMutex.
        IdleHook hook;
        {
            std::lock_guard lock(m_hookMutex);
            hook = m_hook;
        }
        if (hook) {
            hook();
        }
    }
    return count;
}

void Module::SetIdleHook(IdleHook hook) {
    std::lock_guard lock(m_hookMutex);
    m_hook = std::move(hook);
}

Module& ThisModule() {
    static detail::NoDestructor<Module> module;
    return module.Get();
}

}  // namespace com
