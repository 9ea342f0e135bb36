#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "service/store/mem_obj_collection.h"

namespace core {

// Told when the clipboard changed.
class ClipboardChangeSink {
  public:
    virtual void OnClipboardChanged() = 0;

  protected:
    ~ClipboardChangeSink() = default;
};

// The server-wide clipboard as device objects use it: the module's object store that they copy
// their records into and paste from (CExeModule::ObjectStore), and the clipboard object that
// tells clients when it changed. Made once (with std::make_shared) beside the module and handed
// to the objects it creates; children take their parent's.
//
// A copy or paste of a subtree, a Clear and a save run whole, each under OperationLock(), so a
// client never sees half a copy. Take the lock after the object-tree lock, never before one.
class ServerClipboard : public std::enable_shared_from_this<ServerClipboard> {
  public:
    // `store` is not owned and must outlive every object that holds this clipboard.
    explicit ServerClipboard(mem::CMemObjCollection& store) : m_store(store) {}

    ServerClipboard(const ServerClipboard&) = delete;
    ServerClipboard& operator=(const ServerClipboard&) = delete;

    mem::CMemObjCollection& Store() { return m_store; }

    std::unique_lock<std::recursive_mutex> OperationLock() { return std::unique_lock(m_operation); }

    // The clipboard object registers itself on creation and leaves on destruction; leaving
    // waits for a notification that is running on another thread (one on this thread is the
    // caller's own: the sink may leave from inside it). One at a time; a new one replaces the
    // old.
    void SetChangeSink(ClipboardChangeSink* sink);

    // Tells the registered clipboard object, once this thread holds no tree lock.
    void NotifyChanged();

    // The number of the preset copied last, so that a preset copied alone pastes into another
    // preset; 0 for none. Read and written under OperationLock().
    void SetCopiedPreset(std::int32_t number) { m_copiedPreset = number; }

    std::int32_t GetCopiedPreset() const { return m_copiedPreset; }

  private:
    void Deliver();

    mem::CMemObjCollection& m_store;
    std::recursive_mutex m_operation;
    std::mutex m_sinkMutex;
    std::condition_variable m_idle;
    ClipboardChangeSink* m_sink = nullptr;
    std::int32_t m_copiedPreset = 0;
    std::vector<std::thread::id> m_delivering;  // a thread once per delivery it runs
};

}  // namespace core
