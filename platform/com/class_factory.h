#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "platform/com/com_ptr.h"
#include "platform/com/object.h"
#include "platform/com/unknown.h"

// The class object of a creatable class: makes its objects.
struct IClassFactory : IUnknown {
    static constexpr IID kIid = com::MakeGuid("{00000001-0000-0000-C000-000000000046}");
    using BaseInterface = IUnknown;

    // A new object (or the one object of a singleton class) queried for `iid`.
    // CLASS_E_NOAGGREGATION for a non-null `outer`: no class of the suite is aggregated.
    virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) = 0;
    // Locks (non-zero) or unlocks the module that serves the class.
    virtual HRESULT LockServer(BOOL lock) = 0;
};

inline constexpr IID IID_IClassFactory = IClassFactory::kIid;

namespace com {

// Shared by both factories: LockServer on the module of the binary the class lives in.
class ClassFactoryBase : public ClassObject<IClassFactory> {
  public:
    HRESULT LockServer(BOOL lock) override {
        if (lock) {
            ThisModule().Lock();
        } else {
            ThisModule().Unlock();
        }
        return S_OK;
    }
};

// Makes a new object of class `T` for every CreateInstance. Thread-safe.
template <typename T>
class ClassFactory final : public ClassFactoryBase {
  public:
    using Creator = std::function<ComPtr<T>()>;

    // `create` makes one object (default: Make<T>()); a null result fails with E_OUTOFMEMORY.
    explicit ClassFactory(Creator create = [] { return Make<T>(); })
        : m_create(std::move(create)) {}

    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        *object = nullptr;
        if (outer) {
            return CLASS_E_NOAGGREGATION;
        }
        const ComPtr<T> created = m_create();
        if (!created) {
            return E_OUTOFMEMORY;
        }
        return created->QueryInterface(iid, object);
    }

  private:
    Creator m_create;
};

// Hands out one object of class `T` for every CreateInstance: the first call creates it, the
// factory keeps it until the factory itself is destroyed. Client references to it lock the
// module as other objects do (see GlobalObject). Thread-safe.
template <typename T>
class SingletonClassFactory final : public ClassFactoryBase {
  public:
    using Creator = std::function<std::unique_ptr<GlobalObject<T>>()>;

    explicit SingletonClassFactory(Creator create =
                                       [] { return std::make_unique<GlobalObject<T>>(); })
        : m_create(std::move(create)) {}

    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        *object = nullptr;
        if (outer) {
            return CLASS_E_NOAGGREGATION;
        }
        GlobalObject<T>* instance = nullptr;
        {
            std::lock_guard lock(m_mutex);
            if (!m_instance) {
                m_instance = m_create();
            }
            instance = m_instance.get();
        }
        if (!instance) {
            return E_OUTOFMEMORY;
        }
        return instance->QueryInterface(iid, object);
    }

  private:
    Creator m_create;
    std::mutex m_mutex;
    std::unique_ptr<GlobalObject<T>> m_instance;
};

}  // namespace com
