#include "service/model/tree_lock.h"

#include <utility>
#include <vector>

namespace core {

namespace {

thread_local int t_depth = 0;
thread_local std::vector<std::function<void()>> t_pending;

void RunPending() {
    while (!t_pending.empty()) {
        // A sink may take a tree lock again and defer events of its own; those run in the
        // nested guard's release, so each batch is taken out before it runs.
        std::vector<std::function<void()>> batch;
        batch.swap(t_pending);
        for (std::function<void()>& event : batch) {
            event();
        }
    }
}

}  // namespace

TreeGuard::TreeGuard(std::shared_ptr<ObjectTreeLock> lock) : m_lock(std::move(lock)) {
    m_lock->Lock();
    Enter();
}

void TreeGuard::Enter() {
    ++t_depth;
}

TreeGuard::~TreeGuard() {
    m_lock->Unlock();
    if (--t_depth == 0) {
        RunPending();
    }
}

void DeferEvent(std::function<void()> event) {
    if (t_depth == 0) {
        event();
        return;
    }
    t_pending.push_back(std::move(event));
}

bool HoldsTreeLock() {
    return t_depth > 0;
}

}  // namespace core
