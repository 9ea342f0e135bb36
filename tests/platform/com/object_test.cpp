/*
 * Exercises the base that gives COM objects their reference count and interface lookup, together
 * with the smart pointer, module lock count and class factories built around it. Pet is the common
 * subject: it offers IDog, ICat, IAnimal and IDispatch, and counts its live instances so that
 * tests can see when an object is really destroyed. Live objects also lock the module, which is
 * how the factory tests observe creation and release. Counts that outlive a test are compared with
 * a value read at its start, not with zero.
 */
#include "platform/com/object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/com/class_factory.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"
#include "tests/platform/com/test_interfaces.h"

namespace {

using com::ComPtr;

// Raised by the constructor and lowered by the destructor of Pet, so a return to the earlier value
// proves destruction and not just a falling reference count.
std::atomic<int> g_livePets{0};

// Not final: the singleton test makes it the one object of its class.
class Pet : public com::Object<IDog, com::DispatchImpl<ICat>> {
  public:
    Pet() { ++g_livePets; }

    ~Pet() override { --g_livePets; }

    HRESULT Legs(LONG* count) override {
        *count = 4;
        return S_OK;
    }

    HRESULT Bark(LONG) override { return S_OK; }

    HRESULT Purr() override { return S_OK; }
};

// COM requires a query for IUnknown to give the same pointer from every interface of one object.
// Other interface pointers may differ by the offset of their base, so only these can be compared
// for identity.
ComPtr<IUnknown> Identity(IUnknown* p) {
    return com::QueryAs<IUnknown>(p);
}

TEST(Object_RefCount, LastRelease_DestroysTheObject) {
    const int before = g_livePets;
    {
        ComPtr<Pet> pet = com::Make<Pet>();
        EXPECT_EQ(g_livePets, before + 1);
        EXPECT_EQ(pet->AddRef(), 2u);
        EXPECT_EQ(pet->Release(), 1u);
        ComPtr<IDog> dog = pet.As<IDog>();
        ComPtr<ICat> cat = dog.As<ICat>();
        pet.Reset();
        EXPECT_EQ(g_livePets, before + 1);  // the queried pointers still hold it
        dog.Reset();
        EXPECT_EQ(g_livePets, before + 1);
    }
    EXPECT_EQ(g_livePets, before);
}

TEST(Object_RefCount, TryIncrement_OnlyWhileReferenced) {
    com::RefCount count;
    // A new count starts at zero, and TryIncrement refuses to raise it from there: an object whose
    // last reference is gone must not be revived. Increment has no such check and gives the first
    // reference.
    EXPECT_FALSE(count.TryIncrement());
    EXPECT_EQ(count.Value(), 0u);
    count.Increment();
    EXPECT_TRUE(count.TryIncrement());
    EXPECT_EQ(count.Value(), 2u);
    count.Decrement();
    count.Decrement();
    EXPECT_FALSE(count.TryIncrement());
}

TEST(Object_QueryInterface, IUnknownIdentity_IsTheSameFromEveryInterface) {
    ComPtr<Pet> pet = com::Make<Pet>();
    ComPtr<IDog> dog = pet.As<IDog>();
    ComPtr<IAnimal> animal = pet.As<IAnimal>();
    ComPtr<ICat> cat = pet.As<ICat>();
    ComPtr<IDispatch> dispatch = pet.As<IDispatch>();
    ASSERT_TRUE(dog && animal && cat && dispatch);
    const ComPtr<IUnknown> identity = Identity(dog.Get());
    EXPECT_EQ(Identity(animal.Get()), identity);
    EXPECT_EQ(Identity(cat.Get()), identity);
    EXPECT_EQ(Identity(dispatch.Get()), identity);
    EXPECT_TRUE(com::IsSameObject(cat.Get(), dog.Get()));
    // The temporary Pet lives to the end of the full expression, so two live objects are compared
    // and a reused address cannot make them look the same.
    EXPECT_FALSE(com::IsSameObject(cat.Get(), com::Make<Pet>().As<ICat>().Get()));
}

TEST(Object_QueryInterface, Queries_AreReflexiveSymmetricAndTransitive) {
    ComPtr<Pet> pet = com::Make<Pet>();
    ComPtr<IDog> dog = pet.As<IDog>();
    // Reflexive: an interface answers for itself.
    EXPECT_TRUE(dog.As<IDog>());
    // Symmetric: dog -> cat succeeds, so cat -> dog does.
    ComPtr<ICat> cat = dog.As<ICat>();
    ASSERT_TRUE(cat);
    EXPECT_TRUE(cat.As<IDog>());
    // Transitive: dog -> cat -> dispatch, so dog -> dispatch.
    ASSERT_TRUE(cat.As<IDispatch>());
    EXPECT_TRUE(dog.As<IDispatch>());
    // A base interface of the chain answers too, and back.
    ComPtr<IAnimal> animal = cat.As<IAnimal>();
    ASSERT_TRUE(animal);
    EXPECT_TRUE(animal.As<ICat>());
}

TEST(Object_QueryInterface, MissingInterface_AnswersNoInterfaceAndNull) {
    ComPtr<Pet> pet = com::Make<Pet>();
    // Starts as a non-null value, so the check below proves that a failed query writes null
    // instead of leaving the output alone.
    void* raw = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(pet->QueryInterface(IFish::kIid, &raw), E_NOINTERFACE);
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(pet->QueryInterface(IFish::kIid, nullptr), E_POINTER);
    ComPtr<IFish> fish;
    EXPECT_EQ(pet.As(&fish), E_NOINTERFACE);
    EXPECT_FALSE(fish);
}

TEST(Object_QueryInterface, QueriedPointer_CallsTheRightMembers) {
    ComPtr<Pet> pet = com::Make<Pet>();
    void* raw = nullptr;
    ASSERT_EQ(pet->QueryInterface(IAnimal::kIid, &raw), S_OK);
    // The query has already added a reference, which Adopt takes over without adding another. The
    // cast from void* is right only because the pointer was queried as IAnimal.
    ComPtr<IAnimal> animal = ComPtr<IAnimal>::Adopt(static_cast<IAnimal*>(raw));
    LONG legs = 0;
    EXPECT_EQ(animal->Legs(&legs), S_OK);
    EXPECT_EQ(legs, 4);
    // Starts at 7, so reading zero shows that the call wrote it: the object reports no type
    // information.
    UINT count = 7;
    EXPECT_EQ(pet.As<IDispatch>()->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(
        pet.As<ICat>()->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
        E_NOTIMPL);
}

TEST(Object_RefCount, ManyThreads_CountExactly) {
    const int before = g_livePets;
    ComPtr<Pet> pet = com::Make<Pet>();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&pet] {
            for (int i = 0; i < 10000; ++i) {
                // The query and the copy below each add a reference, and both go at the end of the
                // round, so every thread leaves the count as it found it.
                ComPtr<ICat> cat = pet.As<ICat>();
                ComPtr<ICat> copy = cat;
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    // After 4 times 10000 rounds just pet and this probe remain. A single lost update would give
    // another number.
    EXPECT_EQ(pet->AddRef(), 2u);
    pet->Release();
    pet.Reset();
    EXPECT_EQ(g_livePets, before);
}

TEST(ComPtr, CopyMoveAdoptDetachAndCopyTo) {
    ComPtr<Pet> pet = com::Make<Pet>();
    ComPtr<IDog> a = pet;  // converting copy takes a reference
    ComPtr<IDog> b = std::move(a);
    EXPECT_FALSE(a);
    EXPECT_TRUE(b);
    IDog* raw = nullptr;
    // CopyTo adds a reference for the raw pointer, and Adopt then becomes its owner, so nothing
    // here needs a Release by hand.
    EXPECT_EQ(b.CopyTo(&raw), S_OK);
    ComPtr<IDog> adopted = ComPtr<IDog>::Adopt(raw);
    EXPECT_EQ(adopted, b);
    // Detach gives up the pointer without releasing it, so the reference passes to the caller and
    // the Release below is required.
    IDog* detached = b.Detach();
    EXPECT_FALSE(b);
    detached->Release();
    EXPECT_EQ(pet->AddRef(), 3u);  // pet, adopted, and this call
    pet->Release();
    ComPtr<IDog> empty;
    EXPECT_FALSE(empty.As<ICat>());
    EXPECT_EQ(empty.CopyTo(nullptr), E_POINTER);
}

TEST(Module_LockCount, LiveObjects_LockTheModule) {
    com::Module& module = com::ThisModule();
    const ULONG before = module.LockCount();
    ComPtr<Pet> pet = com::Make<Pet>();
    EXPECT_EQ(module.LockCount(), before + 1);
    pet.Reset();
    EXPECT_EQ(module.LockCount(), before);
}

TEST(Module_IdleHook, RunsWhenTheCountFallsToZero) {
    // A local module has its own count and hook, so objects that lock the shared module cannot
    // disturb the numbers.
    com::Module module;
    int idle = 0;
    module.SetIdleHook([&idle] { ++idle; });
    module.Lock();
    module.Lock();
    EXPECT_EQ(module.Unlock(), 1u);
    EXPECT_EQ(idle, 0);
    EXPECT_EQ(module.Unlock(), 0u);
    EXPECT_EQ(idle, 1);
    // An empty function removes the hook: the count falls to zero once more, but idle stays at 1.
    module.SetIdleHook({});
    module.Lock();
    module.Unlock();
    EXPECT_EQ(idle, 1);
}

TEST(ClassFactory, CreatesNewObjectsAndRefusesAggregation) {
    ComPtr<IClassFactory> factory = com::Make<com::ClassFactory<Pet>>();
    const ULONG locks = com::ThisModule().LockCount();  // the factory itself locks nothing
    ComPtr<IDog> first;
    ComPtr<IDog> second;
    ASSERT_EQ(factory->CreateInstance(
                  nullptr, IDog::kIid, reinterpret_cast<void**>(first.ReleaseAndGetAddressOf())),
              S_OK);
    ASSERT_EQ(factory->CreateInstance(
                  nullptr, IDog::kIid, reinterpret_cast<void**>(second.ReleaseAndGetAddressOf())),
              S_OK);
    EXPECT_FALSE(com::IsSameObject(first.Get(), second.Get()));
    EXPECT_EQ(com::ThisModule().LockCount(), locks + 2);
    void* raw = nullptr;
    // A non-null outer object asks for aggregation, which the factory refuses whatever interface
    // is requested.
    EXPECT_EQ(factory->CreateInstance(first.Get(), IDog::kIid, &raw), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(factory->CreateInstance(nullptr, IFish::kIid, &raw), E_NOINTERFACE);
    EXPECT_EQ(raw, nullptr);
    factory->LockServer(1);
    // Two live pets and the explicit server lock make 3. The call below takes the lock back, so
    // the shared count is not left raised for the rest of the process.
    EXPECT_EQ(com::ThisModule().LockCount(), locks + 3);
    factory->LockServer(0);
}

TEST(ClassFactory, Singleton_HandsOutOneObjectThatLocksOnlyWhileHeld) {
    const int before = g_livePets;
    const ULONG locks = com::ThisModule().LockCount();
    {
        ComPtr<IClassFactory> factory = com::Make<com::SingletonClassFactory<Pet>>();
        void* a = nullptr;
        void* b = nullptr;
        ASSERT_EQ(factory->CreateInstance(nullptr, ICat::kIid, &a), S_OK);
        ASSERT_EQ(factory->CreateInstance(nullptr, IDog::kIid, &b), S_OK);
        ComPtr<ICat> cat = ComPtr<ICat>::Adopt(static_cast<ICat*>(a));
        ComPtr<IDog> dog = ComPtr<IDog>::Adopt(static_cast<IDog*>(b));
        EXPECT_TRUE(com::IsSameObject(cat.Get(), dog.Get()));
        EXPECT_EQ(g_livePets, before + 1);
        // There is one object but there are two locks: with this factory the module is locked for
        // each reference handed out, not for each object.
        EXPECT_EQ(com::ThisModule().LockCount(), locks + 2);
        cat.Reset();
        dog.Reset();
        // The factory's own reference does not lock the module. Otherwise a cached singleton would
        // keep the module in use for as long as its factory lived.
        EXPECT_EQ(com::ThisModule().LockCount(), locks);
        EXPECT_EQ(g_livePets, before + 1);  // kept by the factory
    }
    EXPECT_EQ(g_livePets, before);
    EXPECT_EQ(com::ThisModule().LockCount(), locks);
}

}  // namespace
