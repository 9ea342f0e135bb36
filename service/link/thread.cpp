#include "service/link/thread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "service/link/timing.h"

namespace vt {

namespace {

std::atomic<std::int32_t> g_threadCount{0};

// The thread object whose body runs on the calling thread, if any.
thread_local const CVThread* t_current = nullptr;

// The nice value of a priority below normal; 0 for normal and above.
int NiceOf(int priority) {
    if (priority <= -15) {
        return 19;
    }
    if (priority <= -2) {
        return 10;
    }
    return priority < 0 ? 5 : 0;
}

}  // namespace

CVEvent::CVEvent(platform::sync::Clock& clock)
    : m_clock(clock), m_event(platform::sync::EventReset::Manual) {}

bool CVEvent::Wait(platform::sync::Tick ms) {
    return m_event.Wait(m_clock, ms);
}

void CVEvent::Set() {
    m_event.Set();
}

void CVEvent::Reset() {
    m_event.Reset();
}

bool CVEvent::IsSet() const {
    return m_event.IsSet();
}

CVThread::CVThread(platform::sync::Clock& clock) : m_clock(clock), m_stopEvent(clock) {
    ++g_threadCount;
}

CVThread::~CVThread() {
    Stop();
    --g_threadCount;
}

std::int32_t CVThread::InstanceCount() {
    return g_threadCount.load();
}

bool CVThread::IsCurrentThread() const {
    return t_current == this;
}

bool CVThread::Start(std::uint32_t /*stackSize*/) {
    if (IsCurrentThread()) {
        return false;
    }
    std::lock_guard lock(m_threadMutex);
    if (m_running.load()) {
        return false;
    }
    if (m_thread.joinable()) {
        m_thread.join();  // a body that has ended but was not joined yet
    }
    m_stop = false;
    {
        std::lock_guard priority(m_priorityMutex);
        m_nice = 0;
    }
    m_running = true;
    try {
        m_thread = std::thread([this] { ThreadMain(); });
    } catch (const std::system_error&) {
        m_running = false;
        return false;
    }
    return true;
}

void CVThread::RequestStop() {
    m_stop = true;
    m_stopEvent.Set();
}

bool CVThread::Stop() {
    RequestStop();
    if (IsCurrentThread()) {
        return true;
    }
    std::lock_guard lock(m_threadMutex);
    if (m_thread.joinable()) {
        m_thread.join();
    }
    return true;
}

void CVThread::Run() {
    while (!m_stop.load()) {
        m_stopEvent.Wait(core::kTiming.threadIdleWaitMs);
        m_stopEvent.Reset();
    }
}

bool CVThread::SetPriority(int priority) {
    if (!m_running.load()) {
        return true;
    }
    std::lock_guard lock(m_priorityMutex);
    m_nice = NiceOf(priority);
    ApplyNice();
    return true;
}

// Called with the priority lock held. Linux keeps a nice value per thread.
void CVThread::ApplyNice() {
    if (m_threadId == 0 || m_nice == 0) {
        return;
    }
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, static_cast<id_t>(m_threadId));
    if (errno == 0 && current < m_nice) {
        setpriority(PRIO_PROCESS, static_cast<id_t>(m_threadId), m_nice);
    }
}

void CVThread::ThreadMain() {
    t_current = this;
    {
        // A priority asked between Start and this point is applied now.
        std::lock_guard lock(m_priorityMutex);
        m_threadId = static_cast<int>(gettid());
        ApplyNice();
    }
    Run();
    {
        std::lock_guard lock(m_priorityMutex);
        m_threadId = 0;
    }
    m_running = false;
    t_current = nullptr;
}

}  // namespace vt
