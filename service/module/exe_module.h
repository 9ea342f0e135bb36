#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/com/class_table.h"
#include "platform/com/com_ptr.h"
#include "platform/com/guid.h"
#include "platform/com/module.h"
#include "platform/sync/clock.h"
#include "service/codec/soft_dict.h"
#include "service/model/server_clipboard.h"
#include "service/module/idle_monitor.h"
#include "service/module/module_host.h"
#include "service/module/service_message.h"
#include "service/store/mem_obj_collection.h"

class CExeModule;

// One creatable class of the service as the module registers it.
struct ObjectMapEntry {
    CLSID clsid;
    // Makes the class's class object for the module that registers it; called once per
    // registration. The class object may keep a reference to the module, which outlives it.
    std::function<com::ComPtr<IUnknown>(CExeModule&)> createClassObject;
};

// The service's module object: the lock count with its idle monitor, the class objects, the
// server-wide object store, the message-record service, the exit question and shutdown. One
// exists per run of the service; its creator passes it down to whatever needs it.
class CExeModule {
  public:
    // Every argument must outlive the module. `locks` is the lock count that the service's
    // objects and class objects take (com::ThisModule() of the program); `classes` is where
    // the class objects are registered. Reads the version text from the program's own version
    // note and builds the command table.
    CExeModule(core::ModuleHost& host,
               platform::sync::Clock& clock,
               com::Module& locks,
               com::ClassTable& classes,
               platform::sync::Tick quietMs = core::IdleMonitor::kQuietMs);

    // Revokes the class objects still registered.
    ~CExeModule();

    CExeModule(const CExeModule&) = delete;
    CExeModule& operator=(const CExeModule&) = delete;

    // Any thread; return the new count. Unlock to 0 starts the quiet time of the idle monitor.
    ULONG Lock() { return m_locks.Lock(); }

    ULONG Unlock() { return m_locks.Unlock(); }

    ULONG LockCount() const { return m_locks.LockCount(); }

    // Starts the idle monitor: after the quiet time without locks it suspends the class objects
    // and ends the module's run through the host. Call once.
    void StartMonitor();

    // Registers the class object of every entry for local-server activation, suspended, then
    // resumes them all at once. On a failure the ones registered so far are revoked and the
    // failure returned.
    HRESULT RegisterClassObjects(std::span<const ObjectMapEntry> objectMap);
    void RevokeClassObjects();

    // Queues a message record to be shown on the host's main thread. Any thread. Records of a
    // severity without a box are accepted and dropped here. False when it could not be queued
    // or shutdown has begun; a record still queued then is dropped.
    bool PostServiceMessageBox(std::string caption, std::string text, std::int32_t severity);

    // Shows a record's box; after a critical one asks whether to exit and ends the run with
    // exit code 1 whatever the answer. Main thread only.
    void ShowFatalMessage(const core::MessageRecord& record);

    // The exit path of the menu, of the session end and of a critical message. With `ask`, and
    // while clients other than clipboard holders are attached, asks first. Returns 1 when the
    // person declined, 0 after Shutdown. Main thread only.
    int ConfirmExit(bool ask);

    // Ends the run once: marks the module exiting and has the host quit. Later calls do nothing.
    void Shutdown();

    bool IsExiting() const { return m_exiting.load(); }

    // 0 after a normal run, 1 after a critical message.
    int ExitCode() const { return m_exitCode.load(); }

    // Live clipboard objects count themselves here (their constructor and destructor): their
    // module locks do not count as attached clients in the exit question.
    void ClipboardCreated() { ++m_clipboards; }

    void ClipboardDestroyed() { --m_clipboards; }

    // "major.minor.release.build" of the program, "0.0.0.0" when unknown.
    const std::string& VersionText() const { return m_versionText; }

    // The server-wide object store that copy and paste go through (the clipboard store): empty
    // at start, shared by every client; thread-safe.
    mem::CMemObjCollection& ObjectStore() { return m_objectStore; }

    // The server clipboard over ObjectStore(), handed to the objects the module's class
    // objects make; it must not outlive the module.
    const std::shared_ptr<core::ServerClipboard>& Clipboard() const { return m_clipboard; }

    // The soft dictionary that every unit of every site checks its command dictionary with.
    const std::shared_ptr<CQVXSoftDict>& SoftDict() const { return m_softDict; }

  private:
    core::ModuleHost& m_host;
    com::Module& m_locks;
    com::ClassTable& m_classes;
    core::IdleMonitor m_monitor;
    std::vector<DWORD> m_classCookies;
    std::atomic<bool> m_exiting{false};
    std::atomic<int> m_exitCode{0};
    std::atomic<ULONG> m_clipboards{0};
    std::string m_versionText;
    mem::CMemObjCollection m_objectStore;
    std::shared_ptr<core::ServerClipboard> m_clipboard;
    std::shared_ptr<CQVXSoftDict> m_softDict;
};
