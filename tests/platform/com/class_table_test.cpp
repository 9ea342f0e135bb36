/*
 * Exercises the table that maps a class id to a registered class factory. The tests try to
 * register one factory under a fixed id, then ask for it through Lookup to see in which contexts
 * and states it can be found. The cookie from Register is what Revoke later needs. The fixture
 * builds a new table and factory for each test, so no registration carries over.
 */
#include "platform/com/class_table.h"

#include <gtest/gtest.h>

#include "platform/com/class_factory.h"
#include "platform/com/object.h"
#include "tests/platform/com/test_interfaces.h"

namespace {

using com::ComPtr;

constexpr CLSID kFishClass = com::MakeGuid("{A1B2C3D4-0000-4000-8000-00000000F154}");

class Fish final : public com::Object<IFish> {
  public:
    HRESULT Swim() override { return S_OK; }
};

class ClassTableTest : public ::testing::Test {
  protected:
    // Returns just the result code: the factory reference obtained is dropped with the local
    // pointer, so a lookup leaves the reference counts as they were.
    HRESULT Lookup(DWORD context = CLSCTX_ALL) {
        ComPtr<IClassFactory> factory;
        return m_table.GetClassObject(kFishClass,
                                      context,
                                      IID_IClassFactory,
                                      reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf()));
    }

    com::ClassTable m_table;
    ComPtr<IClassFactory> m_factory = com::Make<com::ClassFactory<Fish>>();
};

TEST_F(ClassTableTest, RegisterAndRevoke) {
    EXPECT_EQ(Lookup(), REGDB_E_CLASSNOTREG);
    DWORD cookie = 0;
    ASSERT_EQ(m_table.Register(
                  kFishClass, m_factory.Get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    EXPECT_NE(cookie, 0u);
    EXPECT_EQ(Lookup(), S_OK);
    EXPECT_EQ(Lookup(CLSCTX_LOCAL_SERVER), S_OK);
    // The registration named only the local server context. CLSCTX_ALL overlaps it and matches,
    // while a request limited to in-process servers does not.
    EXPECT_EQ(Lookup(CLSCTX_INPROC_SERVER), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(m_table.Revoke(cookie), S_OK);
    EXPECT_EQ(m_table.Revoke(cookie), CO_E_OBJNOTREG);
    EXPECT_EQ(Lookup(), REGDB_E_CLASSNOTREG);
}

TEST_F(ClassTableTest, SuspendedRegistration_IsHiddenUntilResume) {
    DWORD cookie = 0;
    ASSERT_EQ(m_table.Register(kFishClass,
                               m_factory.Get(),
                               CLSCTX_LOCAL_SERVER,
                               REGCLS_MULTIPLEUSE | REGCLS_SUSPENDED,
                               &cookie),
              S_OK);
    EXPECT_EQ(Lookup(), REGDB_E_CLASSNOTREG);
    // Resume and Suspend take no cookie: they hide or show the registration without revoking it.
    m_table.Resume();
    EXPECT_EQ(Lookup(), S_OK);
    m_table.Suspend();
    EXPECT_EQ(Lookup(), REGDB_E_CLASSNOTREG);
    m_table.Resume();
    EXPECT_EQ(Lookup(), S_OK);
}

TEST_F(ClassTableTest, BadRegistrations_AreRefused) {
    DWORD cookie = 5;
    EXPECT_EQ(m_table.Register(kFishClass, nullptr, CLSCTX_ALL, REGCLS_MULTIPLEUSE, &cookie),
              E_POINTER);
    EXPECT_EQ(m_table.Register(kFishClass, m_factory.Get(), CLSCTX_ALL, 0, &cookie), E_INVALIDARG);
    // The cookie started at 5, so zero shows that the refused calls cleared it.
    EXPECT_EQ(cookie, 0u);
    EXPECT_EQ(Lookup(), REGDB_E_CLASSNOTREG);
}

TEST_F(ClassTableTest, RegisteredFactory_IsHeldUntilRevoked) {
    DWORD cookie = 0;
    ASSERT_EQ(
        m_table.Register(kFishClass, m_factory.Get(), CLSCTX_ALL, REGCLS_MULTIPLEUSE, &cookie),
        S_OK);
    // AddRef returns the new count: m_factory, the table and this call make 3. After Revoke the
    // same probe gives 2.
    EXPECT_EQ(m_factory->AddRef(), 3u);
    m_factory->Release();
    m_table.Revoke(cookie);
    EXPECT_EQ(m_factory->AddRef(), 2u);
    m_factory->Release();
}

}  // namespace
