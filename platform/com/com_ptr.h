#pragma once

#include <cstddef>
#include <utility>

#include "platform/com/unknown.h"

namespace com {

// Holds one reference on an interface pointer: copying adds a reference, destruction and Reset
// release it. Not thread-safe itself (like a shared_ptr object); the object behind it is.
template <typename T>
class ComPtr {
  public:
    ComPtr() = default;

    ComPtr(std::nullptr_t) {}

    // Takes a new reference on `p`.
    ComPtr(T* p) : m_p(p) { AddRefIfAny(); }

    ComPtr(const ComPtr& other) : m_p(other.m_p) { AddRefIfAny(); }

    ComPtr(ComPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}

    template <typename U>

    requires std::derived_from<U, T> ComPtr(const ComPtr<U>& other) : m_p(other.Get()) {
        AddRefIfAny();
    }

    template <typename U>
    requires std::derived_from<U, T> ComPtr(ComPtr<U>&& other)
    noexcept : m_p(other.Detach()) {}

    ~ComPtr() { Reset(); }

    ComPtr& operator=(const ComPtr& other) {
        ComPtr(other).Swap(*this);
        return *this;
    }

    ComPtr& operator=(ComPtr&& other) noexcept {
        ComPtr(std::move(other)).Swap(*this);
        return *this;
    }

    ComPtr& operator=(std::nullptr_t) {
        Reset();
        return *this;
    }

    // Takes over a reference the caller already owns (an out parameter filled by a member).
    static ComPtr Adopt(T* p) {
        ComPtr result;
        result.m_p = p;
        return result;
    }

    T* Get() const { return m_p; }

    T* operator->() const { return m_p; }

    T& operator*() const { return *m_p; }

    explicit operator bool() const { return m_p != nullptr; }

    void Reset() {
        if (T* p = std::exchange(m_p, nullptr)) {
            p->Release();
        }
    }

    // Gives up the reference without releasing it; the caller owns it now.
    T* Detach() { return std::exchange(m_p, nullptr); }

    // For an out parameter (`T**`): releases what is held first.
    T** ReleaseAndGetAddressOf() {
        Reset();
        return &m_p;
    }

    // Hands out a new reference through an out parameter, as a member returning an interface
    // does. E_POINTER for a null `out`.
    HRESULT CopyTo(T** out) const {
        if (!out) {
            return E_POINTER;
        }
        *out = m_p;
        AddRefIfAny();
        return S_OK;
    }

    // QueryInterface for `I`: a null pointer when this is null or the object lacks `I`.
    template <Interface I>
    ComPtr<I> As() const {
        ComPtr<I> result;
        As(&result);
        return result;
    }

    template <Interface I>
    HRESULT As(ComPtr<I>* out) const {
        if (!out) {
            return E_POINTER;
        }
        if (!m_p) {
            *out = nullptr;
            return E_POINTER;
        }
        void* raw = nullptr;
        const HRESULT hr = m_p->QueryInterface(I::kIid, &raw);
        *out = ComPtr<I>::Adopt(SUCCEEDED(hr) ? static_cast<I*>(raw) : nullptr);
        return hr;
    }

    void Swap(ComPtr& other) noexcept { std::swap(m_p, other.m_p); }

    friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.m_p == b.m_p; }

    friend bool operator==(const ComPtr& a, std::nullptr_t) { return a.m_p == nullptr; }

  private:
    void AddRefIfAny() const {
        if (m_p) {
            m_p->AddRef();
        }
    }

    T* m_p = nullptr;
};

// QueryInterface on a raw pointer into a smart pointer; null on failure.
template <Interface I>
ComPtr<I> QueryAs(IUnknown* p) {
    return ComPtr<IUnknown>(p).As<I>();
}

// True when both pointers reach the same object (their IUnknown identities are equal); two
// null pointers are the same, a null and a non-null one are not.
inline bool IsSameObject(IUnknown* a, IUnknown* b) {
    if (!a || !b) {
        return a == b;
    }
    return QueryAs<IUnknown>(a) == QueryAs<IUnknown>(b);
}

}  // namespace com
