#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "platform/com/class_table.h"
#include "platform/com/module.h"
#include "platform/log/logger.h"
#include "platform/sync/clock.h"
#include "platform/sync/task_thread.h"
#include "service/module/exe_module.h"
#include "service/module/idle_monitor.h"
#include "service/server/object_map.h"

namespace server {

struct InProcessOptions {
    // The idle monitor's clock; the real clock when null. Must outlive the server.
    platform::sync::Clock* clock = nullptr;
    // Where the launcher is installed and the class objects go; the process's table when null.
    com::ClassTable* classes = nullptr;
    std::span<const ObjectMapEntry> objectMap = ServiceObjectMap();
    platform::sync::Tick quietMs = core::IdleMonitor::kQuietMs;
    // Where the module's messages go; standard error when null. Must outlive the server.
    const platform::log::Logger* logger = nullptr;
};

// Runs the service module inside this (client) process, as long as the service has no process
// of its own to be reached in: installed as the class table's local-server launcher, so that
// the first activation of one of the service's registered classes starts a run of the module
// here (module object, class objects, idle monitor, a task thread as its main thread). The
// idle monitor ends the run after the quiet time without locks: the class objects are revoked
// and the module goes, the process stays; a later activation starts a new run. The module's
// locks are those of this program (com::ThisModule()), which the service's objects take.
//
// One per process; create it before the first activation and destroy it after the client has
// released every object of the service. Thread-safe.
class InProcessServer {
  public:
    // Installs the launcher.
    explicit InProcessServer(InProcessOptions options = {});
    // Removes the launcher and ends a run still going.
    ~InProcessServer();
    InProcessServer(const InProcessServer&) = delete;
    InProcessServer& operator=(const InProcessServer&) = delete;

    // A run has started and not yet been asked to end.
    bool IsRunning() const;

    // How many runs have been started.
    std::uint64_t RunCount() const;

    // Waits at most `timeoutMs` of `clock`'s time until no run is left; true when none is.
    bool WaitForRunEnd(platform::sync::Clock& clock, platform::sync::Tick timeoutMs);

  private:
    struct Run;

    // The launcher: starts a run unless one is going; waits for one that is ending.
    HRESULT Launch();
    // Any thread, through the host of run `generation`.
    void RequestEnd(Run& run);
    // On the task thread.
    void EndRun(std::uint64_t generation);

    InProcessOptions m_options;
    platform::sync::Clock& m_clock;
    com::ClassTable& m_classes;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::unique_ptr<Run> m_run;
    std::uint64_t m_generation = 0;
    // Last, so it is joined first: its tasks use the members above.
    platform::sync::TaskThread m_tasks;
};

}  // namespace server
