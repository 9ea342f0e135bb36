#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>

namespace core {

// The lock of one object tree: a site with every object below it, or an object that a client
// created on its own until a parent adopts it. It guards the tree's shape and the state of
// every object in it; client calls, the receive thread and the site's workers all take it.
// Recursive, so that an object's operation may call into its parent and children.
class ObjectTreeLock {
  public:
    void Lock() { m_mutex.lock(); }

    void Unlock() { m_mutex.unlock(); }

  private:
    std::recursive_mutex m_mutex;
};

// Holds a tree lock for a scope. Events deferred while a thread holds any tree lock (see
// DeferEvent) run when that thread's outermost guard ends, after the lock is released, so that
// sinks may call back into the service, from this or another thread, without deadlock.
class TreeGuard {
  public:
    explicit TreeGuard(std::shared_ptr<ObjectTreeLock> lock);

    // Takes the lock that `current()` names, retrying when it names another one once taken
    // (an object moved to another tree meanwhile).
    template <typename Current>
    requires std::is_invocable_r_v<std::shared_ptr<ObjectTreeLock>, Current>

    explicit TreeGuard(Current current) {
        for (;;) {
            std::shared_ptr<ObjectTreeLock> lock = current();
            lock->Lock();
            if (current() == lock) {
                m_lock = std::move(lock);
                break;
            }
            lock->Unlock();
        }
        Enter();
    }

    ~TreeGuard();

    TreeGuard(const TreeGuard&) = delete;
    TreeGuard& operator=(const TreeGuard&) = delete;

  private:
    static void Enter();

    std::shared_ptr<ObjectTreeLock> m_lock;
};

// Runs `event` on this thread once it holds no tree lock: at once when it holds none, else
// after its outermost TreeGuard has released its lock. Deferred events run in the order they
// were deferred; an event may defer more.
void DeferEvent(std::function<void()> event);

// Whether this thread holds a tree lock now.
bool HoldsTreeLock();

}  // namespace core
