#pragma once

#include <thread>

namespace serial {

// Keeps a COM object alive while it raises events from a report that came on a thread holding
// no reference to it (a reader thread): a sink may release the last reference meanwhile. Once
// the last reference has gone, only the thread destroying the object raises its events.
template <typename Object>
class ReportReference {
  public:
    explicit ReportReference(Object& object, std::thread::id destroyingOn = {})
        : m_object(object),
          m_held(object.TryAddRef()),
          m_allowed(m_held || (destroyingOn != std::thread::id() &&
                               destroyingOn == std::this_thread::get_id())) {}

    // May destroy the object: nothing of it is used after the reference goes.
    ~ReportReference() {
        if (m_held) {
            m_object.Release();
        }
    }

    ReportReference(const ReportReference&) = delete;
    ReportReference& operator=(const ReportReference&) = delete;

    bool Allowed() const { return m_allowed; }

  private:
    Object& m_object;
    bool m_held;
    bool m_allowed;
};

}  // namespace serial
