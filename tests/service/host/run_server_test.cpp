/*
 * Runs the whole server in-process and checks its exit status, its instance lock, the class
 * objects it exposes and the messages it shows. Each test calls the fixture's Run, which passes in
 * the fake clock, the module's lock count, the class table and a presenter that records boxes. A
 * run ends by itself once no client holds the module and the quiet time has passed, so tests that
 * need it to stay up lock m_locks first. Exit status 0 is a normal end, 1 a second instance or a
 * critical message, 2 a class object that could not be made.
 */
#include <gtest/gtest.h>

#include <QTimer>
#include <csignal>
#include <thread>
#include <vector>

#include "platform/com/class_factory.h"
#include "platform/sync/instance_lock.h"
#include "service/host/instance_lock_file.h"
#include "service/host/win_main.h"
#include "service/module/exe_module.h"
#include "tests/support/temp_dir.h"

namespace host {
namespace {

using core::MessageAnswer;
using core::MessageBoxRequest;
using platform::sync::FakeClock;

// Only has to exist as a class object to be registered and found; the tests never create an
// instance through it.
class NullFactory final : public com::ClassFactoryBase {
  public:
    HRESULT CreateInstance(IUnknown*, const IID&, void** object) override {
        *object = nullptr;
        return E_NOTIMPL;
    }
};

constexpr CLSID kSite = com::MakeGuid("{66230E10-664D-46ec-87D8-8415ED43040C}");

ObjectMapEntry EntryFor(const CLSID& clsid) {
    return {clsid, [](CExeModule&) { return com::ComPtr<IUnknown>(com::Make<NullFactory>()); }};
}

// Asks for the class object as a client would, and releases the reference a successful lookup
// hands out, so that looking leaves no count behind.
bool IsServed(com::ClassTable& classes, const CLSID& clsid) {
    void* object = nullptr;
    const HRESULT hr = classes.GetClassObject(clsid, CLSCTX_LOCAL_SERVER, IID_IUnknown, &object);
    if (SUCCEEDED(hr)) {
        static_cast<IUnknown*>(object)->Release();
    }
    return SUCCEEDED(hr);
}

// Runs the service headless on a fake clock that jumps through every wait, with boxes
// recorded and answered from a script.
class RunServerTest : public testing::Test {
  protected:
    // Blocks until the server ends and returns its exit status. `onRunning` is called with the
    // live module during the run, which is where a test acts on the server.
    int Run(std::function<void(CExeModule&)> onRunning = {}) {
        return RunServer({.clock = m_clock,
                          .locks = m_locks,
                          .classes = m_classes,
                          .objectMap = m_objectMap,
                          .hasDisplay = false,
                          .lockFile = m_lockFile,
                          .presenter = [this](const MessageBoxRequest& box) { return Show(box); },
                          .onRunning = std::move(onRunning)});
    }

    // Records the thread as well as the box, so a test can tell where it was shown. The scripted
    // answer applies to yes/no questions; other boxes get Ok.
    MessageAnswer Show(const MessageBoxRequest& box) {
        m_boxes.push_back(box);
        m_boxThreads.push_back(std::this_thread::get_id());
        if (m_onBox) {
            m_onBox();
        }
        return box.buttons == core::MessageButtons::YesNo ? m_answer : MessageAnswer::Ok;
    }

    // Declared before m_lockFile, whose initializer asks for the lock file's path: the isolated
    // folders must be in place by then.
    test::IsolatedEnvironment m_env;
    FakeClock m_clock{0, true};
    com::Module m_locks;
    com::ClassTable m_classes;
    std::vector<ObjectMapEntry> m_objectMap;
    std::filesystem::path m_lockFile = InstanceLockFile();
    std::vector<MessageBoxRequest> m_boxes;
    std::vector<std::thread::id> m_boxThreads;
    std::function<void()> m_onBox;
    MessageAnswer m_answer = MessageAnswer::No;
};

TEST_F(RunServerTest, RunWithoutClientsEndsAfterItsQuietTime) {
    bool ran = false;
    EXPECT_EQ(Run([&](CExeModule&) { ran = true; }), 0);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(m_boxes.empty());
    // Taking the lock afresh succeeds only if the run has let go of it.
    EXPECT_TRUE(platform::sync::InstanceLock(m_lockFile).IsHeld())
        << "the lock is given up at the end";
}

TEST_F(RunServerTest, SecondInstanceEndsWithOneBeforeExposingAnything) {
    m_objectMap.push_back(EntryFor(kSite));
    // Stands in for a first instance. It stays held until the test ends, so the run below finds
    // the lock taken.
    platform::sync::InstanceLock first(m_lockFile);
    ASSERT_TRUE(first.IsHeld());
    bool ran = false;
    bool created = false;
    // Replaces the entry's creator with one that leaves a trace, to show that the lock is checked
    // before class objects are made.
    m_objectMap.back().createClassObject = [&created](CExeModule&) {
        created = true;
        return com::ComPtr<IUnknown>(com::Make<NullFactory>());
    };
    EXPECT_EQ(Run([&](CExeModule&) { ran = true; }), 1);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(created);
}

TEST_F(RunServerTest, ClassObjectsAreServedWhileRunningOnly) {
    m_objectMap.push_back(EntryFor(kSite));
    bool servedWhileRunning = false;
    m_locks.Lock();  // a client from the start, so the run cannot end before the hook
    EXPECT_EQ(Run([&](CExeModule&) {
                  servedWhileRunning = IsServed(m_classes, kSite);
                  m_locks.Unlock();
              }),
              0);
    EXPECT_TRUE(servedWhileRunning);
    EXPECT_FALSE(IsServed(m_classes, kSite));
}

TEST_F(RunServerTest, ClassObjectThatCannotBeMadeEndsTheRunWithTwo) {
    // A null class object stands for a failed creation. The run must stop before the hook and
    // still give up its instance lock.
    m_objectMap.push_back({kSite, [](CExeModule&) { return com::ComPtr<IUnknown>(); }});
    bool ran = false;
    EXPECT_EQ(Run([&](CExeModule&) { ran = true; }), 2);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(platform::sync::InstanceLock(m_lockFile).IsHeld());
}

TEST_F(RunServerTest, HoldsTheInstanceLockWhileRunning) {
    bool heldByRun = false;
    // While the run holds the lock, a second attempt on the same file must fail, even from the
    // same process.
    Run([&](CExeModule&) { heldByRun = !platform::sync::InstanceLock(m_lockFile).IsHeld(); });
    EXPECT_TRUE(heldByRun);
}

TEST_F(RunServerTest, TerminationSignalExitsWithoutAskingEvenWithClients) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        // With clients attached the idle monitor never ends the run: only the signal can.
        m_locks.Lock();
        m_locks.Lock();
        // The signal is raised from a zero timer, so it arrives once the event loop is turning,
        // after the hook has returned. Had the exit asked, a box would have been recorded and
        // answered No.
        const int status =
            Run([signal](CExeModule&) { QTimer::singleShot(0, [signal] { std::raise(signal); }); });
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(m_boxes.empty());
    }
}

TEST_F(RunServerTest, MessageFromAnotherThreadIsShownOnTheMainThread) {
    std::thread poster;
    // The client holds the module from before the run starts: on a busy machine the
    // auto-advancing clock could otherwise end an unused run before the hook below runs.
    m_locks.Lock();
    // Runs while the box is being shown and drops the only client, so the run can reach its quiet
    // time and end with 0.
    m_onBox = [&] { m_locks.Unlock(); };
    EXPECT_EQ(Run([&](CExeModule& module) {
                  poster =
                      std::thread([&module] { module.PostServiceMessageBox("Site", "lost", 3); });
              }),
              0);
    // Joined before the ASSERT below, which may leave the test early: destroying a std::thread
    // that is still joinable terminates the process.
    poster.join();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "Warning: lost");
    EXPECT_EQ(m_boxThreads[0], std::this_thread::get_id());
}

TEST_F(RunServerTest, CriticalMessageEndsTheRunWithOneEvenWhenTheAnswerIsNo) {
    // The critical message is followed by the exit question. No is answered and clients are still
    // attached, yet the run must end with 1.
    m_answer = MessageAnswer::No;
    m_locks.Lock();
    m_locks.Lock();
    EXPECT_EQ(Run([](CExeModule& module) {
                  module.PostServiceMessageBox("Site", "no memory", core::kSeverityCritical);
              }),
              1);
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[0].icon, core::MessageIcon::Critical);
    EXPECT_EQ(m_boxes[1], core::ComposeExitQuestion());
    EXPECT_TRUE(platform::sync::InstanceLock(m_lockFile).IsHeld());
}

}  // namespace
}  // namespace host
