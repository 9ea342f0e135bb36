/*
 * Drives COM activation from end to end: a class id or program id is looked up in a class table
 * and the registry, and an object is created from what is found. The fixture gives each test its
 * own registry folder, copy of the server library, class table and captured log. Tests then
 * register the library, put a class object into the table or write registry values by hand. The
 * two sources of IAdder objects answer Origin with "library" or "table", which shows where an
 * object came from. The last test uses the system-style calls instead, which work on the table
 * shared by the whole process.
 */
#include "platform/com/activation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/class_factory.h"
#include "platform/com/error_info.h"
#include "platform/com/object.h"
#include "tests/platform/com/test_server/adder.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;
using com::ComPtr;

// The tests never register the library under this id, so only a table entry or a launched local
// server can answer for it.
constexpr CLSID kServiceClass = com::MakeGuid("{66230E10-664D-46ec-87D8-8415ED43040C}");

// An IAdder made by this program, to tell it from the library's.
class LocalAdder final : public com::Object<com::DispatchImpl<IAdder>> {
  public:
    HRESULT Add(LONG a, LONG b, LONG* sum) override {
        *sum = a + b;
        return S_OK;
    }

    HRESULT ModuleLocks(LONG* count) override {
        *count = static_cast<LONG>(com::ThisModule().LockCount());
        return S_OK;
    }

    // The address travels as a plain integer, so a test can compare the table seen inside the
    // library with the one the program sees.
    HRESULT ProcessTable(std::uint64_t* address) override {
        *address = reinterpret_cast<std::uintptr_t>(&com::ProcessClassTable());
        return S_OK;
    }

    HRESULT Origin(BSTR* text) override {
        *text = u"table";
        return S_OK;
    }
};

// Uses EXPECT because the ASSERT macros return without a value and so compile only in functions
// returning void.
BSTR OriginOf(const ComPtr<IAdder>& adder) {
    BSTR text;
    EXPECT_EQ(adder->Origin(&text), S_OK);
    return text;
}

class ActivationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // copy_file does not create missing parent folders, so they have to exist first.
        fs::create_directories(m_library.parent_path());
        fs::copy_file(TESSARYN_COM_TEST_SERVER, m_library);
        m_log.AddSink(m_capture);
    }

    // Error info is kept per thread and the tests run one after another on the same thread, so
    // anything left here would be seen by the next test.
    void TearDown() override { com::ClearErrorInfo(); }

    // Each call builds a fresh Activator. What must last between activations, such as the loaded
    // libraries, is kept in m_table.
    com::Activator Activator() { return com::Activator(m_table, reg::Registry(), &m_logger); }

    // A failed ASSERT leaves only this helper: the test is marked as failed but its body goes on.
    // The same holds for SetDefault.
    void Register() { ASSERT_EQ(com::RegisterServerLibrary(m_library), S_OK); }

    void SetDefault(const std::string& path, const std::string& text) {
        reg::Result<reg::Key> key = reg::Registry().CreateKey(reg::Hive::ClassesRoot, path);
        ASSERT_TRUE(key);
        ASSERT_TRUE(key.Value().SetString("", text));
    }

    // The temporary factory pointer is gone after the statement, so the table must hold its own
    // reference. The context decides which requests can find the entry, and the returned cookie is
    // what Revoke needs.
    DWORD RegisterLocalAdder(DWORD context) {
        DWORD cookie = 0;
        EXPECT_EQ(m_table.Register(kAdderClass,
                                   com::Make<com::ClassFactory<LocalAdder>>().Get(),
                                   context,
                                   REGCLS_MULTIPLEUSE,
                                   &cookie),
                  S_OK);
        return cookie;
    }

    // Declared first because m_library is built from its root. Members are destroyed in reverse
    // order, so it also outlives the table and the log.
    test::IsolatedEnvironment m_env;
    // Each test loads its own copy: a library already mapped under one path is never reloaded.
    fs::path m_library = m_env.Root() / "lib" / "libcom_test_server.so";
    com::ClassTable m_table;
    platform::log::Log m_log{platform::log::Level::Debug};
    std::shared_ptr<platform::log::CaptureSink> m_capture =
        std::make_shared<platform::log::CaptureSink>();
    platform::log::Logger m_logger{m_log, "com"};
};

TEST_F(ActivationTest, InprocLibrary_IsRegisteredLoadedAndUsed) {
    Register();
    ComPtr<IAdder> adder;
    ASSERT_EQ(Activator().CreateInstance(kAdderClass, &adder), S_OK);
    ASSERT_TRUE(adder);
    LONG sum = 0;
    EXPECT_EQ(adder->Add(2, 3, &sum), S_OK);
    EXPECT_EQ(sum, 5);
    EXPECT_EQ(OriginOf(adder), u"library");
    // The library counts its own objects, apart from the program's.
    LONG locks = 0;
    adder->ModuleLocks(&locks);
    EXPECT_EQ(locks, 1);
    // It sees the program's class table as the process's.
    std::uint64_t table = 0;
    adder->ProcessTable(&table);
    EXPECT_EQ(table, reinterpret_cast<std::uintptr_t>(&com::ProcessClassTable()));
    EXPECT_TRUE(adder.As<IDispatch>());
}

TEST_F(ActivationTest, BothProgIds_ResolveToTheClass) {
    Register();
    for (const char* progId : {kAdderProgId, kAdderIndependentProgId}) {
        SCOPED_TRACE(progId);
        CLSID clsid{};
        EXPECT_EQ(Activator().ClsidFromProgId(progId, &clsid), S_OK);
        EXPECT_EQ(clsid, kAdderClass);
        ComPtr<IAdder> adder;
        EXPECT_EQ(Activator().CreateInstance(progId, &adder), S_OK);
        EXPECT_TRUE(adder);
    }
    CLSID clsid{};
    // Written in lower case to show that program ids match whatever their case. This call goes
    // without the fixture's Activator.
    EXPECT_EQ(CLSIDFromProgID(u"tessaryntest.adder", &clsid), S_OK);
    EXPECT_EQ(clsid, kAdderClass);
}

TEST_F(ActivationTest, ProgIdWithCurVerOnly_IsFollowed) {
    Register();
    // This key gets no CLSID of its own, so the lookup has to go on to the program id named by
    // CurVer and read the class there.
    SetDefault("TessarynTest.Latest\\CurVer", kAdderProgId);
    CLSID clsid{};
    EXPECT_EQ(Activator().ClsidFromProgId("TessarynTest.Latest", &clsid), S_OK);
    EXPECT_EQ(clsid, kAdderClass);
}

TEST_F(ActivationTest, BadProgIds_AreRefused) {
    Register();
    // Loop.A leads to Loop.B and back again, so a lookup that followed CurVer without a limit
    // would never end.
    SetDefault("Loop.A\\CurVer", "Loop.B");
    SetDefault("Loop.B\\CurVer", "Loop.A");
    SetDefault("Broken.1\\CLSID", "{not a clsid}");
    // The backslash would turn this text into a path into the CLSID branch instead of the name of
    // a program id.
    SetDefault("Escape\\CurVer", "CLSID\\{5E1D7A30-7C2B-4B8E-9A41-0C6F2D9B7101}");
    for (const char* progId : {"",
                               "Nobody.Here",
                               "Loop.A",
                               "Broken.1",
                               "Escape",
                               "CLSID\\{5E1D7A30-7C2B-4B8E-9A41-0C6F2D9B7101}"}) {
        SCOPED_TRACE(progId);
        // Starts out as a real class id, so the check below proves that a failed lookup clears the
        // result and does not just leave it alone.
        CLSID clsid = kAdderClass;
        EXPECT_EQ(Activator().ClsidFromProgId(progId, &clsid), CO_E_CLASSSTRING);
        EXPECT_EQ(clsid, CLSID{});
        ComPtr<IAdder> adder;
        EXPECT_EQ(Activator().CreateInstance(progId, &adder), CO_E_CLASSSTRING);
    }
    CLSID clsid{};
    // 0xD800 is a high surrogate with no low one after it, so the text is not valid UTF-16. The
    // final 0 ends the string.
    const char16_t unpaired[] = {u'A', char16_t(0xD800), 0};
    EXPECT_EQ(CLSIDFromProgID(unpaired, &clsid), CO_E_CLASSSTRING);
}

TEST_F(ActivationTest, ErrorInfoSetInTheLibrary_ReachesTheCaller) {
    Register();
    ComPtr<IAdder> adder;
    ASSERT_EQ(Activator().CreateInstance(kAdderClass, &adder), S_OK);
    LONG sum = 0;
    // Each operand is within the limits, but 900 + 200 = 1100 is past 1000, so the call fails. On
    // the other thread -900 - 200 = -1100 fails in the same way.
    EXPECT_EQ(adder->Add(900, 200, &sum), kErrRange);
    // Taking the error info also removes it. The last check of this test relies on that: anything
    // found there could only have come from the other thread.
    std::optional<com::ErrorInfo> info = com::TakeErrorInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->description, u"Value must be between -1000 and 1000.");
    EXPECT_EQ(info->iid, IAdder::kIid);
    EXPECT_EQ(info->source, u"{5E1D7A30-7C2B-4B8E-9A41-0C6F2D9B7101}");
    ComPtr<ISupportErrorInfo> support = adder.As<ISupportErrorInfo>();
    ASSERT_TRUE(support);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IAdder::kIid), S_OK);
    // A failure on another thread leaves this thread's error info alone.
    std::thread other([&adder] {
        LONG s = 0;
        adder->Add(-900, -200, &s);
    });
    other.join();
    EXPECT_FALSE(com::TakeErrorInfo());
}

TEST_F(ActivationTest, SingletonClassOfTheLibrary_IsOneObject) {
    Register();
    ComPtr<IAdder> first;
    ComPtr<IAdder> second;
    // The two program ids lead to one class, whose object is handed out again for the second
    // request.
    ASSERT_EQ(Activator().CreateInstance(kSharedAdderProgId, &first), S_OK);
    ASSERT_EQ(Activator().CreateInstance(kSharedAdderIndependentProgId, &second), S_OK);
    EXPECT_TRUE(com::IsSameObject(first.Get(), second.Get()));
    LONG locks = 0;
    first->ModuleLocks(&locks);
    EXPECT_EQ(locks, 2);  // one lock per client reference
}

TEST_F(ActivationTest, MissingLibraryFile_IsRefused) {
    Register();
    // The registry entries stay and only the file goes, so the class is still found and the
    // failure comes from the loading step, with another code than for an unregistered class.
    fs::remove(m_library);
    ComPtr<IAdder> adder;
    EXPECT_EQ(Activator().CreateInstance(kAdderClass, &adder), CO_E_DLLNOTFOUND);
    EXPECT_FALSE(adder);
    const std::vector<platform::log::Record> records = m_capture->Records();
    // RegisterServerLibrary is not given the fixture's logger, so the single record comes from the
    // activation.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NE(records[0].message.find("is missing"), std::string::npos);
    EXPECT_EQ(com::RegisterServerLibrary(m_library), CO_E_DLLNOTFOUND);
}

// A registration the registry refuses fails with SELFREG_E_CLASS and leaves the registry's own
// words in the caller's error info; a call that fails before the library could say anything
// leaves none, whatever an earlier failure had left there.
TEST_F(ActivationTest, RegistrationRefusedByTheRegistry_ErrorInfoGivesItsReason) {
    // A file where the registry's folder would be: every change of it is refused.
    std::ofstream(m_env.RegistryDir()) << "no folder\n";
    // The reason is fetched from the registry itself, so the test need not spell out the full
    // message, only check that it is the expected kind of failure.
    const std::string reason =
        reg::Registry().CreateKey(reg::Hive::ClassesRoot, "CLSID").GetStatus().Message();
    ASSERT_NE(reason.find("Not a directory"), std::string::npos) << reason;

    for (const auto call : {com::RegisterServerLibrary, com::UnregisterServerLibrary}) {
        EXPECT_EQ(call(m_library), SELFREG_E_CLASS);
        const std::optional<com::ErrorInfo> info = com::TakeErrorInfo();
        ASSERT_TRUE(info);
        EXPECT_EQ(com::Utf16ToUtf8Lossy(info->description), reason);

        com::SetErrorInfo({u"an earlier failure", u"earlier", IID{}});
        EXPECT_EQ(call(m_env.Root() / "lib" / "libmissing.so"), CO_E_DLLNOTFOUND);
        EXPECT_FALSE(com::TakeErrorInfo());
    }
}

TEST_F(ActivationTest, FileThatIsNoLibrary_IsRefused) {
    const fs::path bogus = m_env.Root() / "lib" / "libbogus.so";
    std::ofstream(bogus) << "not an ELF file\n";
    // The entry is written by hand because RegisterServerLibrary refuses such a file, as the last
    // check shows. The file exists, so loading is attempted and the code differs from that for a
    // missing one.
    SetDefault("CLSID\\" + com::FormatGuid(kAdderClass) + "\\InprocServer32", bogus.string());
    ComPtr<IAdder> adder;
    EXPECT_EQ(Activator().CreateInstance(kAdderClass, &adder), CO_E_ERRORINDLL);
    EXPECT_EQ(com::RegisterServerLibrary(bogus), CO_E_ERRORINDLL);
}

TEST_F(ActivationTest, UnregisteredClass_IsNotFound) {
    ComPtr<IAdder> adder;
    EXPECT_EQ(Activator().CreateInstance(kAdderClass, &adder), REGDB_E_CLASSNOTREG);
    Register();
    ASSERT_EQ(Activator().CreateInstance(kAdderClass, &adder), S_OK);
    ASSERT_EQ(com::UnregisterServerLibrary(m_library), S_OK);
    EXPECT_EQ(Activator().CreateInstance(kAdderClass, &adder), REGDB_E_CLASSNOTREG);
    // Unregistering removes the program id too, so activation by name already fails at the lookup,
    // with a different code than activation by class id.
    EXPECT_EQ(Activator().CreateInstance(kAdderProgId, &adder), CO_E_CLASSSTRING);
    // Registered for in-process use only: no local server context answers.
    Register();
    EXPECT_EQ(Activator().CreateInstance(kAdderClass, &adder, CLSCTX_LOCAL_SERVER),
              REGDB_E_CLASSNOTREG);
}

TEST_F(ActivationTest, ClassInTheProcessTable_IsFoundFirst) {
    Register();
    const DWORD cookie = RegisterLocalAdder(CLSCTX_LOCAL_SERVER);
    ComPtr<IAdder> adder;
    ASSERT_EQ(Activator().CreateInstance(kAdderClass, &adder), S_OK);
    EXPECT_EQ(OriginOf(adder), u"table");
    // The table entry was registered for local server use, so a request limited to in-process
    // servers passes it by and reaches the library.
    ASSERT_EQ(Activator().CreateInstance(kAdderClass, &adder, CLSCTX_INPROC_SERVER), S_OK);
    EXPECT_EQ(OriginOf(adder), u"library");
    // Suspending hides the table's classes, so even a request that would accept the entry falls
    // through to the registered library.
    m_table.Suspend();
    ASSERT_EQ(Activator().CreateInstance(kAdderClass, &adder), S_OK);
    EXPECT_EQ(OriginOf(adder), u"library");
    m_table.Revoke(cookie);
}

TEST_F(ActivationTest, LocalServer_IsStartedInThisProcess) {
    // With no launcher set, the registry entry alone is not enough: the class is known, but its
    // server cannot be started.
    SetDefault("CLSID\\" + com::FormatGuid(kServiceClass) + "\\LocalServer32", "/usr/bin/dormane");
    ComPtr<IAdder> adder;
    EXPECT_EQ(Activator().CreateInstance(kServiceClass, &adder), CO_E_SERVER_EXEC_FAILURE);

    std::string started;
    DWORD cookie = 0;
    // The launcher has to register the class before it returns, because activation then looks for
    // it in the table. It calls back into m_table, so the table must not hold a non-recursive lock
    // while the launcher runs.
    m_table.SetLocalServerLauncher([&](const CLSID& clsid, const std::string& server) {
        started = server;
        return m_table.Register(clsid,
                                com::Make<com::ClassFactory<LocalAdder>>().Get(),
                                CLSCTX_LOCAL_SERVER,
                                REGCLS_MULTIPLEUSE,
                                &cookie);
    });
    ASSERT_EQ(Activator().CreateInstance(kServiceClass, &adder), S_OK);
    EXPECT_EQ(started, "/usr/bin/dormane");
    EXPECT_EQ(OriginOf(adder), u"table");
    // Once running, the server's class objects are found without starting it again.
    started.clear();
    ASSERT_EQ(Activator().CreateInstance(kServiceClass, &adder), S_OK);
    EXPECT_TRUE(started.empty());
    m_table.Revoke(cookie);

    // A launcher that reports success without registering the class counts as a failed start,
    // while a launcher's own error code reaches the caller unchanged.
    m_table.SetLocalServerLauncher([](const CLSID&, const std::string&) { return S_OK; });
    EXPECT_EQ(Activator().CreateInstance(kServiceClass, &adder), CO_E_SERVER_EXEC_FAILURE);
    m_table.SetLocalServerLauncher([](const CLSID&, const std::string&) { return E_ACCESSDENIED; });
    EXPECT_EQ(Activator().CreateInstance(kServiceClass, &adder), E_ACCESSDENIED);
}

TEST_F(ActivationTest, UnusedLibrary_IsUnloadedAndLoadsAgain) {
    Register();
    ComPtr<IAdder> adder;
    ASSERT_EQ(Activator().CreateInstance(kAdderClass, &adder), S_OK);
    // The live adder still needs the library's code, so nothing may be unloaded yet. Once its last
    // reference is gone, exactly one library is freed.
    EXPECT_EQ(m_table.FreeUnusedLibraries(), 0);
    adder.Reset();
    EXPECT_EQ(m_table.FreeUnusedLibraries(), 1);
    ASSERT_EQ(Activator().CreateInstance(kAdderClass, &adder), S_OK);
    LONG sum = 0;
    EXPECT_EQ(adder->Add(1, 1, &sum), S_OK);
    EXPECT_EQ(sum, 2);
}

TEST_F(ActivationTest, ManyThreads_ActivateAtOnce) {
    Register();
    std::vector<std::thread> threads;
    std::atomic<int> created{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                // Released at the end of each pass, so objects of the library come and go on some
                // threads while others are activating.
                ComPtr<IAdder> adder;
                if (Activator().CreateInstance(kAdderClass, &adder) == S_OK) {
                    ++created;
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    // 4 threads with 20 activations each, none of which may fail.
    EXPECT_EQ(created, 80);
}

TEST_F(ActivationTest, SystemCalls_UseTheProcessTable) {
    DWORD cookie = 0;
    // Registered as suspended, so the class stays hidden until CoResumeClassObjects, as the first
    // failing activation shows.
    ASSERT_EQ(CoRegisterClassObject(kServiceClass,
                                    com::Make<com::ClassFactory<LocalAdder>>().Get(),
                                    CLSCTX_LOCAL_SERVER,
                                    REGCLS_MULTIPLEUSE | REGCLS_SUSPENDED,
                                    &cookie),
              S_OK);
    void* raw = nullptr;
    EXPECT_EQ(CoCreateInstance(kServiceClass, nullptr, CLSCTX_ALL, IAdder::kIid, &raw),
              REGDB_E_CLASSNOTREG);
    CoResumeClassObjects();
    ASSERT_EQ(CoCreateInstance(kServiceClass, nullptr, CLSCTX_ALL, IAdder::kIid, &raw), S_OK);
    // CoCreateInstance hands over a reference that the caller owns. Adopt takes it over without
    // adding another, which would never be released.
    ComPtr<IAdder> adder = ComPtr<IAdder>::Adopt(static_cast<IAdder*>(raw));
    EXPECT_EQ(OriginOf(adder), u"table");
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(CoGetClassObject(kServiceClass,
                               CLSCTX_ALL,
                               nullptr,
                               IID_IClassFactory,
                               reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf())),
              S_OK);
    CoSuspendClassObjects();
    EXPECT_EQ(CoCreateInstance(kServiceClass, nullptr, CLSCTX_ALL, IAdder::kIid, &raw),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    // Resumed before the last check, so that its failure is due to the revoked class and not to
    // the suspension. It also leaves the process-wide table usable for later tests.
    CoResumeClassObjects();
    EXPECT_EQ(CoCreateInstance(kServiceClass, nullptr, CLSCTX_ALL, IAdder::kIid, &raw),
              REGDB_E_CLASSNOTREG);
}

}  // namespace
