#pragma once

#include <atomic>
#include <functional>
#include <mutex>

#include "platform/com/unknown.h"

namespace com {

// The lock count of one module (the program, or one in-process server library): every live
// object of the module and every LockServer(TRUE) counts one. An in-process server may be
// unloaded while its count is 0; the protocol service's idle monitor watches the count of its
// module through the idle hook. Thread-safe.
class Module {
  public:
    using IdleHook = std::function<void()>;

    Module() = default;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // Returns the new count.
    ULONG Lock();

    // Returns the new count. When it falls to 0 the idle hook runs, on this thread, outside any
    // lock of the module; it may lock the module again.
    ULONG Unlock();

    ULONG LockCount() const { return m_count.load(std::memory_order_acquire); }

    // Replaces the idle hook; an empty one removes it.
    void SetIdleHook(IdleHook hook);

  private:
    std::atomic<ULONG> m_count{0};
    std::mutex m_hookMutex;
    IdleHook m_hook;
};

// The module of the binary this code is linked into: each program and each in-process server
// library has its own (the symbol is not exported).
Module& ThisModule();

}  // namespace com
