/*
 * Exercises CExeModule: service message boxes, the exit question, shutdown, lock counting, class
 * object registration and the idle monitor, plus the functions that compose the box and unit type
 * texts. The module tests create a fake host, a clock, a com::Module and a class table before the
 * module that uses them, so the module is destroyed first. What the module posts waits in the host
 * until the test calls RunPosted, and the end of a run is seen in the host's quit count and, for a
 * shutdown, in IsExiting.
 */
#include "service/module/exe_module.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/com/class_factory.h"
#include "service/objects/service_texts.h"

namespace {

using core::MessageAnswer;
using core::MessageBoxRequest;
using core::MessageButtons;
using core::MessageIcon;
using core::MessageRecord;
using platform::sync::FakeClock;

// A host whose "main thread" is the test: posted tasks wait until RunPosted, boxes are
// recorded and answered from a script (Yes when the script is empty).
class FakeHost final : public core::ModuleHost {
  public:
    // Can be called from whichever thread raises a message, hence the lock around the queue. With
    // acceptPosts off it plays a host that refuses the task, which is then dropped.
    bool PostToMainThread(std::function<void()> task) override {
        std::lock_guard lock(m_mutex);
        if (!acceptPosts) {
            return false;
        }
        m_tasks.push_back(std::move(task));
        return true;
    }

    // Takes one scripted answer per box, in order. With the script used up, a YesNo box gets Yes
    // and another box gets Ok, so an exit question without a script lets the exit go ahead. The
    // box list has no lock because boxes are shown on the main thread, which here is the test's.
    MessageAnswer ShowMessage(const MessageBoxRequest& box) override {
        boxes.push_back(box);
        if (answers.empty()) {
            return box.buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
        }
        const MessageAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }

    void Quit() override { ++quits; }

    // Swaps the queue out under the lock and runs the tasks without it. A task that posts again
    // therefore does not deadlock, and its new task waits for the next call. Returns how many
    // tasks ran.
    int RunPosted() {
        std::vector<std::function<void()>> tasks;
        {
            std::lock_guard lock(m_mutex);
            tasks.swap(m_tasks);
        }
        for (auto& task : tasks) {
            task();
        }
        return static_cast<int>(tasks.size());
    }

    bool acceptPosts = true;
    std::deque<MessageAnswer> answers;
    std::vector<MessageBoxRequest> boxes;
    // Atomic because the idle tests poll it while the monitor may be ending the run on another
    // thread.
    std::atomic<int> quits = 0;

  private:
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_tasks;
};

// Follows the message text in a critical box. The comparison is exact, so the tabs, the blank line
// and the space before "will" all count.
const std::string kCriticalTail =
    "\t\t\n\nThe Dovrance Zarudivederazi Service cannot function and\n will terminate after you "
    "press the OK button.";

TEST(ServiceMessage_Box, PrefixIconAndTextBySeverity) {
    struct Case {
        std::int32_t severity;
        bool shown;
        std::string text;
        MessageIcon icon;
    };

    // Severities 2 to 5 give a box; 1 and 6, the values right beside that range, do not. Severity
    // 2 has no prefix, 3 and 4 share the warning icon and differ in the prefix, and 5 also gets
    // the long tail.
    const Case cases[] = {
        {0, false, "", MessageIcon::Information},
        {1, false, "", MessageIcon::Information},
        {2, true, "Lost unit", MessageIcon::Information},
        {3, true, "Warning: Lost unit", MessageIcon::Warning},
        {4, true, "Error: Lost unit", MessageIcon::Warning},
        {5, true, "Critical: Lost unit" + kCriticalTail, MessageIcon::Critical},
        {6, false, "", MessageIcon::Information},
        {-1, false, "", MessageIcon::Information},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.severity);
        const auto box = core::ComposeMessageBox({c.severity, "Site 1", "Lost unit"});
        ASSERT_EQ(box.has_value(), c.shown);
        // The assertion above has matched the presence of a box with c.shown, so the dereference
        // is reached only with a value.
        if (c.shown) {
            EXPECT_EQ(*box, (MessageBoxRequest{"Site 1", c.text, c.icon, MessageButtons::Ok}));
        }
    }
}

TEST(ServiceMessage_Box, ExitQuestionKeepsItsTwoSpaces) {
    const MessageBoxRequest question = core::ComposeExitQuestion();
    EXPECT_EQ(question.caption, "Exit Dormane Zarudivederazi Service");
    EXPECT_EQ(question.text,
              "There are client programs still attached.  If you exit now, you may risk system "
              "errors and faults.  Do you want to continue?");
    EXPECT_EQ(question.icon, MessageIcon::Question);
    EXPECT_EQ(question.buttons, MessageButtons::YesNo);
}

TEST(ServiceTexts_UnitTypeName, NamesByObjectType) {
    // The named types run from 50 to 55, so 49 and 56 test both ends of the run, while 22 is a
    // known type outside it. A number without a name gives "Unknown Type" rather than an empty
    // text.
    const std::pair<std::int32_t, std::string_view> cases[] = {
        {50, "Dovrance Merq"},
        {51, "Dovrance Jyr"},
        {52, "Dovrance Plux"},
        {53, "Dovrance QZ"},
        {54, "Dovrance Sarn"},
        {55, "Dovrance Mork"},
        {22, "QVX Unit"},
        {0, "Unknown Type"},
        {49, "Unknown Type"},
        {56, "Unknown Type"},
    };
    for (const auto& [type, name] : cases) {
        EXPECT_EQ(core::UnitTypeName(type), name) << type;
    }
}

TEST(ExeModule_Version, IsTheServicesOwnVersion) {
    FakeHost host;
    FakeClock clock(0);
    com::Module locks;
    com::ClassTable classes;
    CExeModule module(host, clock, locks, classes);
    EXPECT_EQ(module.VersionText(), TESSARYN_VERSION_TEXT);
}

TEST(ExeModule_Messages, RecordsWithoutABoxAreAcceptedAndDropped) {
    FakeHost host;
    FakeClock clock(0);
    com::Module locks;
    com::ClassTable classes;
    CExeModule module(host, clock, locks, classes);
    // Severities 1 and 6 have no box. The call still returns true but posts no task, so true means
    // the record was accepted, not that something will be shown.
    EXPECT_TRUE(module.PostServiceMessageBox("SendQVX", "packet sent", 1));
    EXPECT_TRUE(module.PostServiceMessageBox("x", "y", 6));
    EXPECT_EQ(host.RunPosted(), 0);
    EXPECT_TRUE(host.boxes.empty());
}

TEST(ExeModule_Messages, RecordsFromAnyThreadAreShownOnTheMainThreadInOrder) {
    FakeHost host;
    FakeClock clock(0);
    com::Module locks;
    com::ClassTable classes;
    CExeModule module(host, clock, locks, classes);
    // Both records come from the same thread, which gives them a definite order. After the join
    // they are still just queued; the boxes appear when the test runs the tasks.
    std::thread other([&] {
        EXPECT_TRUE(module.PostServiceMessageBox("Site", "first", core::kSeverityWarning));
        EXPECT_TRUE(module.PostServiceMessageBox("Site", "second", core::kSeverityError));
    });
    other.join();
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(host.RunPosted(), 2);
    ASSERT_EQ(host.boxes.size(), 2u);
    EXPECT_EQ(host.boxes[0].text, "Warning: first");
    EXPECT_EQ(host.boxes[1].text, "Error: second");
    EXPECT_EQ(host.quits, 0);
}

TEST(ExeModule_Messages, FailedPostReturnsFalseAndShowsNothing) {
    FakeHost host;
    host.acceptPosts = false;
    FakeClock clock(0);
    com::Module locks;
    com::ClassTable classes;
    CExeModule module(host, clock, locks, classes);
    // The host's refusal comes back to the caller as false, and no box is shown directly in its
    // place.
    EXPECT_FALSE(module.PostServiceMessageBox("Site", "text", core::kSeverityError));
    EXPECT_TRUE(host.boxes.empty());
}

TEST(ExeModule_Critical, EndsTheRunThroughShutdownWhateverTheAnswer) {
    for (const MessageAnswer answer : {MessageAnswer::Yes, MessageAnswer::No}) {
        SCOPED_TRACE(answer == MessageAnswer::Yes ? "Yes" : "No");
        FakeHost host;
        FakeClock clock(0);
        com::Module locks;
        com::ClassTable classes;
        CExeModule module(host, clock, locks, classes);
        // Two locks with no clipboard among them are enough for the exit question to be asked, as
        // the ConfirmExit cases show.
        module.Lock();
        module.Lock();
        // The first answer goes to the critical box, the second to the exit question that follows
        // it in the same posted task.
        host.answers = {MessageAnswer::Ok, answer};
        module.PostServiceMessageBox("Site", "out of memory", core::kSeverityCritical);
        host.RunPosted();
        ASSERT_EQ(host.boxes.size(), 2u);
        EXPECT_EQ(host.boxes[0].text, "Critical: out of memory" + kCriticalTail);
        EXPECT_EQ(host.boxes[1], core::ComposeExitQuestion());
        // Even a No ends the run here, unlike in ConfirmExit. The exit code 1 tells this end apart
        // from an ordinary one, which leaves 0.
        EXPECT_TRUE(module.IsExiting());
        EXPECT_EQ(host.quits, 1);
        EXPECT_EQ(module.ExitCode(), 1);
    }
}

// The question appears if asking is allowed and more than one lock remains after taking off the
// clipboards: 2 locks and 1 clipboard leave 1, so nothing is asked, while 3 and 1 leave 2 and it
// is. A result of 0 means the exit goes ahead, 1 that it was declined.
TEST(ExeModule_ConfirmExit, AsksOnlyWhileClientsBeyondTheClipboardAreAttached) {
    struct Case {
        const char* name;
        bool ask;
        int locks;
        int clipboards;
        std::deque<MessageAnswer> answers;
        int result;
        bool asked;
    };

    const Case cases[] = {
        {"no asking", false, 5, 0, {MessageAnswer::No}, 0, false},
        {"one lock", true, 1, 0, {MessageAnswer::No}, 0, false},
        {"client declines", true, 2, 0, {MessageAnswer::No}, 1, true},
        {"client accepts", true, 2, 0, {MessageAnswer::Yes}, 0, true},
        {"clipboard only", true, 2, 1, {MessageAnswer::No}, 0, false},
        {"clipboard and client", true, 3, 1, {MessageAnswer::No}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host;
        FakeClock clock(0);
        com::Module locks;
        com::ClassTable classes;
        CExeModule module(host, clock, locks, classes);
        for (int i = 0; i < c.locks; ++i) {
            module.Lock();
        }
        for (int i = 0; i < c.clipboards; ++i) {
            module.ClipboardCreated();
        }
        // The cases that expect no question are scripted with No, so a question asked by mistake
        // would change the result to 1 as well as the box count.
        host.answers = c.answers;
        EXPECT_EQ(module.ConfirmExit(c.ask), c.result);
        EXPECT_EQ(host.boxes.size(), c.asked ? 1u : 0u);
        // ConfirmExit does more than ask: by the time it returns 0 the module is already exiting
        // and the host has been told to quit.
        EXPECT_EQ(module.IsExiting(), c.result == 0);
        EXPECT_EQ(host.quits, c.result == 0 ? 1 : 0);
        EXPECT_EQ(module.ExitCode(), 0);
    }
}

TEST(ExeModule_Shutdown, RunsOnce) {
    FakeHost host;
    FakeClock clock(0);
    com::Module locks;
    com::ClassTable classes;
    CExeModule module(host, clock, locks, classes);
    module.Shutdown();
    module.Shutdown();
    // With shutdown already begun, ConfirmExit still reports 0 but must not make the host quit a
    // second time.
    EXPECT_EQ(module.ConfirmExit(false), 0);
    EXPECT_EQ(host.quits, 1);
}

TEST(ExeModule_Messages, NothingIsShownOnceShutdownHasBegun) {
    FakeHost host;
    FakeClock clock(0);
    com::Module locks;
    com::ClassTable classes;
    CExeModule module(host, clock, locks, classes);
    // Accepted while the module was still running, so its task is already in the queue when
    // Shutdown comes. That task is run below and must show nothing, whereas a record posted after
    // Shutdown is turned away with false.
    EXPECT_TRUE(module.PostServiceMessageBox("Site", "queued before", core::kSeverityWarning));
    module.Shutdown();
    EXPECT_FALSE(module.PostServiceMessageBox("Site", "after", core::kSeverityWarning));
    host.RunPosted();
    EXPECT_TRUE(host.boxes.empty());
}

TEST(ExeModule_Locks, AreTheComModulesLockCount) {
    FakeHost host;
    FakeClock clock(0);
    com::Module locks;
    com::ClassTable classes;
    CExeModule module(host, clock, locks, classes);
    // Locks the com::Module directly. The module's own Lock then returns 2, which shows that both
    // work on one counter; Lock and Unlock return the new count.
    locks.Lock();
    EXPECT_EQ(module.Lock(), 2u);
    EXPECT_EQ(module.LockCount(), 2u);
    EXPECT_EQ(module.Unlock(), 1u);
    EXPECT_EQ(locks.LockCount(), 1u);
}

TEST(ExeModule_ObjectStore, StartsEmpty) {
    FakeHost host;
    FakeClock clock(0);
    com::Module locks;
    com::ClassTable classes;
    CExeModule module(host, clock, locks, classes);
    EXPECT_EQ(module.ObjectStore().GetCount(), 0u);
    EXPECT_EQ(module.ObjectStore().Find(5, -1, 1, 1, 0, 0), nullptr);
}

TEST(ExeModule_Idle, MonitorEndsTheRunThroughTheHost) {
    FakeHost host;
    FakeClock clock(0, true);
    com::Module locks;
    com::ClassTable classes;
    CExeModule module(host, clock, locks, classes);
    // Held while the monitor starts, so the module is not idle yet. The later Unlock goes through
    // com::Module and must be noticed by the monitor all the same.
    module.Lock();
    module.StartMonitor();
    locks.Unlock();
    platform::sync::SteadyClock real;
    // Bounded by the real clock, so a monitor that does not end the run fails the check below
    // instead of hanging the test.
    const auto deadline = real.Now() + 5'000;
    while (host.quits == 0 && real.Now() < deadline) {
        real.SleepFor(1);
    }
    EXPECT_EQ(host.quits, 1);
    // An idle end tells the host to quit without marking the module as exiting, unlike Shutdown.
    EXPECT_FALSE(module.IsExiting());
}

// A class object that makes nothing: enough to see where it is registered.
class NullFactory final : public com::ClassFactoryBase {
  public:
    HRESULT CreateInstance(IUnknown*, const IID&, void** object) override {
        *object = nullptr;
        return E_NOTIMPL;
    }
};

constexpr CLSID kFirst = com::MakeGuid("{66230E10-664D-46ec-87D8-8415ED43040C}");
constexpr CLSID kSecond = com::MakeGuid("{AED21AEC-A48F-4984-96A9-90A29B2AEBAB}");

// Gives back the reference it obtained, so probing leaves no count on the class object. A class
// that was not registered, was revoked or is suspended reads as false.
bool IsServed(com::ClassTable& classes, const CLSID& clsid) {
    void* object = nullptr;
    const HRESULT hr = classes.GetClassObject(clsid, CLSCTX_LOCAL_SERVER, IID_IUnknown, &object);
    if (SUCCEEDED(hr)) {
        static_cast<IUnknown*>(object)->Release();
    }
    return SUCCEEDED(hr);
}

// The creator makes a new NullFactory when it is called, so one map can be registered again after
// a revoke.
ObjectMapEntry EntryFor(const CLSID& clsid) {
    return {clsid, [](CExeModule&) { return com::ComPtr<IUnknown>(com::Make<NullFactory>()); }};
}

TEST(ExeModule_ClassObjects, AreServedFromRegistrationUntilRevoked) {
    FakeHost host;
    FakeClock clock(0);
    com::Module locks;
    com::ClassTable classes;
    const ObjectMapEntry map[] = {EntryFor(kFirst), EntryFor(kSecond)};
    {
        CExeModule module(host, clock, locks, classes);
        ASSERT_EQ(module.RegisterClassObjects(map), S_OK);
        EXPECT_TRUE(IsServed(classes, kFirst));
        EXPECT_TRUE(IsServed(classes, kSecond));
        module.RevokeClassObjects();
        EXPECT_FALSE(IsServed(classes, kFirst));

        // Registering after a revoke must work. Nothing revokes this second round by hand: the
        // block ends the module while the class table lives on, so the last check sees what the
        // destructor did.
        ASSERT_EQ(module.RegisterClassObjects(map), S_OK);
    }
    EXPECT_FALSE(IsServed(classes, kSecond)) << "the module revokes what it registered";
}

TEST(ExeModule_ClassObjects, FailureRevokesTheOnesRegisteredBefore) {
    FakeHost host;
    FakeClock clock(0);
    com::Module locks;
    com::ClassTable classes;
    CExeModule module(host, clock, locks, classes);
    // The order matters: the first entry is registered before the creator of the second returns
    // null. Registration then fails with E_OUTOFMEMORY and must take the first one back.
    const ObjectMapEntry map[] = {EntryFor(kFirst),
                                  {kSecond, [](CExeModule&) { return com::ComPtr<IUnknown>(); }}};
    EXPECT_EQ(module.RegisterClassObjects(map), E_OUTOFMEMORY);
    EXPECT_FALSE(IsServed(classes, kFirst));
}

TEST(ExeModule_ClassObjects, IdleMonitorSuspendsThemBeforeTheRunEnds) {
    FakeHost host;
    FakeClock clock(0, true);
    com::Module locks;
    com::ClassTable classes;
    CExeModule module(host, clock, locks, classes);
    const ObjectMapEntry map[] = {EntryFor(kFirst)};
    ASSERT_EQ(module.RegisterClassObjects(map), S_OK);
    // No lock has been taken, so the monitor can find the module idle from the start.
    module.StartMonitor();
    platform::sync::SteadyClock real;
    const auto deadline = real.Now() + 5'000;
    while (host.quits == 0 && real.Now() < deadline) {
        real.SleepFor(1);
    }
    ASSERT_EQ(host.quits, 1);
    // The module is still alive at this point, so its destructor cannot be what took the class out
    // of service.
    EXPECT_FALSE(IsServed(classes, kFirst));
}

}  // namespace
