#pragma once

#include <new>
#include <utility>

namespace com::detail {

// Storage for a process-lifetime object that is never destroyed, so that objects destroyed at
// exit (class objects, singletons of in-process servers) may still reach it.
template <typename T>
class NoDestructor {
  public:
    template <typename... Args>
    explicit NoDestructor(Args&&... args) {
        new (m_storage) T(std::forward<Args>(args)...);
    }

    NoDestructor(const NoDestructor&) = delete;
    NoDestructor& operator=(const NoDestructor&) = delete;

    T& Get() { return *std::launder(reinterpret_cast<T*>(m_storage)); }

  private:
    alignas(T) unsigned char m_storage[sizeof(T)];
};

}  // namespace com::detail
