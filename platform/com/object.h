#pragma once

#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/com/com_ptr.h"
#include "platform/com/module.h"
#include "platform/com/unknown.h"

namespace com {

enum class ModuleLocking { Counted, NotCounted };

namespace detail {

template <typename T>
struct InterfaceTypeOf {
    using Type = T;
};

template <typename T>
requires requires {
    typename T::InterfaceType;
}

struct InterfaceTypeOf<T> {
    using Type = typename T::InterfaceType;
};

}  // namespace detail

// IUnknown for a COM class: `class CFoo : public com::Object<IFoo, IBar>` implements the
// members of IFoo and IBar; this base gives the atomic reference count, QueryInterface for
// every listed interface and each interface it derives from (through `BaseInterface`), and a
// module lock for the object's life. An entry may be a helper that implements an interface
// (DispatchImpl<IFoo>, SupportErrorInfoImpl<...>, ConnectionPointContainerImpl<...>); it names
// that interface as `InterfaceType`.
//
// QueryInterface for IID_IUnknown always answers the first entry's pointer, which is the
// object's identity. The last Release destroys the object (on the releasing thread). Objects are
// created with Make<T>(), never on the stack.
template <ModuleLocking kLocking, typename... Entries>
class BasicObject : public Entries... {
    static_assert(sizeof...(Entries) > 0, "an object implements at least one interface");

  public:
    static constexpr bool kLocksModule = kLocking == ModuleLocking::Counted;

    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        *object = nullptr;
        if (iid == IID_IUnknown) {
            *object = Identity();
        } else if (!(QueryEntry<Entries>(iid, object) || ...)) {
            return QueryOtherInterface(iid, object);
        }
        AddRef();
        return S_OK;
    }

    ULONG AddRef() override { return m_refs.Increment(); }

    // A reference for code that holds none, such as a thread reporting to the object: false
    // once the last reference has gone (the object is being destroyed). Release it as usual.
    bool TryAddRef() { return m_refs.TryIncrement(); }

    ULONG Release() override {
        const ULONG count = m_refs.Decrement();
        if (count == 0) {
            delete this;
        }
        return count;
    }

  protected:
    BasicObject() {
        if constexpr (kLocksModule) {
            ThisModule().Lock();
        }
    }

    ~BasicObject() override {
        if constexpr (kLocksModule) {
            ThisModule().Unlock();
        }
    }

    // The object's IUnknown identity, without a reference.
    IUnknown* Identity() {
        using First = std::tuple_element_t<0, std::tuple<Entries...>>;
        using FirstInterface = typename detail::InterfaceTypeOf<First>::Type;
        return static_cast<IUnknown*>(static_cast<FirstInterface*>(this));
    }

    // For an interface beyond the listed ones (a private interface): sets `*object` with a
    // reference, or answers E_NOINTERFACE.
    virtual HRESULT QueryOtherInterface(const IID& /*iid*/, void** /*object*/) {
        return E_NOINTERFACE;
    }

  private:
    template <typename Entry>
    bool QueryEntry(const IID& iid, void** object) {
        using EntryInterface = typename detail::InterfaceTypeOf<Entry>::Type;
        return Walk<EntryInterface>(
            static_cast<EntryInterface*>(static_cast<Entry*>(this)), iid, object);
    }

    template <typename I>
    static bool Walk(I* p, const IID& iid, void** object) {
        if (iid == I::kIid) {
            *object = p;
            return true;
        }
        static_assert(
            requires { typename I::BaseInterface; },
            "every interface but IUnknown names its direct base as BaseInterface");
        using Base = typename I::BaseInterface;
        static_assert(std::is_base_of_v<Base, I>, "BaseInterface must be a base of the interface");
        if constexpr (std::is_same_v<Base, IUnknown>) {
            return false;
        } else {
            return Walk<Base>(static_cast<Base*>(p), iid, object);
        }
    }

    RefCount m_refs;
};

// An object that counts as a lock of its module while it lives.
template <typename... Entries>
using Object = BasicObject<ModuleLocking::Counted, Entries...>;

// A class object (class factory) or other object that lives with the module and must not keep
// it loaded.
template <typename... Entries>
using ClassObject = BasicObject<ModuleLocking::NotCounted, Entries...>;

// Creates an object of class `T` and takes the first reference.
template <typename T, typename... Args>
ComPtr<T> Make(Args&&... args) {
    return ComPtr<T>(new T(std::forward<Args>(args)...));
}

// The one object of a singleton class, owned by its class factory: its reference count is the
// module's lock count (each client reference locks the module), and it is destroyed with the
// factory, not by Release. `T` derives from it, so a singleton class is not final.
template <typename T>

requires(T::kLocksModule && !std::is_final_v<T>) class GlobalObject final : public T {
  public:
    template <typename... Args>
    explicit GlobalObject(Args&&... args) : T(std::forward<Args>(args)...) {
        // The object itself does not keep the module: only references handed out do.
        ThisModule().Unlock();
    }

    ~GlobalObject() override { ThisModule().Lock(); }

    ULONG AddRef() override { return ThisModule().Lock(); }

    ULONG Release() override { return ThisModule().Unlock(); }
};

}  // namespace com
