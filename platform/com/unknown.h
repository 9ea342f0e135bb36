#pragma once

#include <atomic>
#include <concepts>
#include <cstdint>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

using ULONG = std::uint32_t;
using LONG = std::int32_t;
using DWORD = std::uint32_t;
using WORD = std::uint16_t;
using UINT = std::uint32_t;
using BOOL = std::int32_t;

// The root of every interface. Interfaces are plain abstract classes whose members return
// HRESULT; each declares its id as `kIid` and, unless it is IUnknown, its direct base as
// `BaseInterface`, so that objects answer QueryInterface for the whole chain.
//
// Rules every implementation keeps: QueryInterface for IID_IUnknown always gives the same
// pointer (identity); a successful query hands out one reference; queries are symmetric,
// reflexive and transitive. The destructor is protected: only Release ends an object.
struct IUnknown {
    static constexpr IID kIid = com::MakeGuid("{00000000-0000-0000-C000-000000000046}");

    virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

  protected:
    virtual ~IUnknown() = default;
};

inline constexpr IID IID_IUnknown = IUnknown::kIid;

namespace com {

// An interface type: derives from IUnknown and carries its id.
template <typename I>
concept Interface = std::derived_from<I, IUnknown> && requires {
    { I::kIid } -> std::convertible_to<IID>;
};

template <Interface I>
constexpr const IID& IidOf() {
    return I::kIid;
}

// The atomic reference count behind AddRef and Release. Starts at 0; the creator takes the
// first reference.
class RefCount {
  public:
    ULONG Increment() { return m_count.fetch_add(1, std::memory_order_relaxed) + 1; }

    // The new count; 0 means the caller released the last reference and destroys the object.
    ULONG Decrement() { return m_count.fetch_sub(1, std::memory_order_acq_rel) - 1; }

    ULONG Value() const { return m_count.load(std::memory_order_relaxed); }

    // Adds one only while the count is above 0: false once the last reference has gone, when
    // the object is being destroyed and must not be taken up again.
    bool TryIncrement() {
        ULONG count = m_count.load(std::memory_order_relaxed);
        while (count != 0) {
            if (m_count.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel)) {
                return true;
            }
        }
        return false;
    }

  private:
    std::atomic<ULONG> m_count{0};
};

}  // namespace com
