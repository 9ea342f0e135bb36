#include "service/server/in_process_server.h"

#include "service/server/task_module_host.h"

namespace server {

namespace {

// How long an activation waits for a run that is ending to be gone before it starts a new one.
constexpr platform::sync::Tick kEndWaitMs = 5'000;

}  // namespace

struct InProcessServer::Run {
    Run(InProcessServer& server, std::uint64_t number)
        : generation(number),
          host(server.m_tasks,
               server.m_options.logger,
               [&server, this] { server.RequestEnd(*this); }),
          module(
              host, server.m_clock, com::ThisModule(), server.m_classes, server.m_options.quietMs) {
    }

    const std::uint64_t generation;
    std::atomic<bool> ending{false};
    TaskModuleHost host;  // before the module, which uses it until it is gone
    CExeModule module;
};

InProcessServer::InProcessServer(InProcessOptions options)
    : m_options(options),
      m_clock(options.clock ? *options.clock : platform::sync::RealClock()),
      m_classes(options.classes ? *options.classes : com::ProcessClassTable()) {
    m_classes.SetLocalServerLauncher(
        [this](const CLSID& /*clsid*/, const std::string& /*server*/) { return Launch(); });
}

InProcessServer::~InProcessServer() {
    m_classes.SetLocalServerLauncher({});
    // On the task thread, so that no task of the module is running while it goes.
    m_tasks.Post([this] {
        std::lock_guard lock(m_mutex);
        m_run.reset();
    });
}

bool InProcessServer::IsRunning() const {
    std::lock_guard lock(m_mutex);
    return m_run && !m_run->ending;
}

std::uint64_t InProcessServer::RunCount() const {
    std::lock_guard lock(m_mutex);
    return m_generation;
}

bool InProcessServer::WaitForRunEnd(platform::sync::Clock& clock, platform::sync::Tick timeoutMs) {
    std::unique_lock lock(m_mutex);
    return platform::sync::WaitUntil(clock, lock, m_changed, timeoutMs, [this] { return !m_run; });
}

HRESULT InProcessServer::Launch() {
    std::unique_lock lock(m_mutex);
    if (!platform::sync::WaitUntil(
            m_clock, lock, m_changed, kEndWaitMs, [this] { return !m_run || !m_run->ending; })) {
        return CO_E_SERVER_EXEC_FAILURE;
    }
    if (m_run) {
        return S_OK;
    }
    auto run = std::make_unique<Run>(*this, m_generation + 1);
    if (const HRESULT hr = run->module.RegisterClassObjects(m_options.objectMap); FAILED(hr)) {
        return hr;
    }
    run->module.StartMonitor();
    m_run = std::move(run);
    ++m_generation;
    return S_OK;
}

void InProcessServer::RequestEnd(Run& run) {
    // Called by the idle monitor's thread or by the module on the task thread; the run goes on
    // the task thread, never on the monitor's own.
    run.ending = true;
    m_tasks.Post([this, generation = run.generation] { EndRun(generation); });
}

void InProcessServer::EndRun(std::uint64_t generation) {
    std::lock_guard lock(m_mutex);
    if (!m_run || m_run->generation != generation) {
        return;
    }
    if (com::ThisModule().LockCount() != 0) {
        // Objects of the run are alive and use its module, so it must stay. Asked to end by
        // the module (a critical message), it takes no new clients and its idle monitor ends
        // it once they have gone. Otherwise a client came just as the monitor let the run go:
        // the run goes on for it, without a monitor, until this server goes.
        if (m_run->module.IsExiting()) {
            m_classes.Suspend();
            return;
        }
        m_classes.Resume();
        m_run->ending = false;
        m_changed.notify_all();
        return;
    }
    // Destroyed under the lock: a new run must not start before this module has let go of the
    // lock count's idle hook.
    m_run.reset();
    m_changed.notify_all();
}

}  // namespace server
