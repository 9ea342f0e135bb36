#pragma once

#include "console/shell/kw_qvx_listener.h"

namespace views {

// Keeps a listener's data handler detached for its life and puts back what was there before,
// also when the write inside fails.
class SuspendedHandler {
  public:
    explicit SuspendedHandler(shell::TkwQVXListener& listener)
        : m_listener(listener), m_was(listener.DataHandlerSuspended()) {
        m_listener.SuspendDataHandler(true);
    }

    ~SuspendedHandler() { m_listener.SuspendDataHandler(m_was); }

    SuspendedHandler(const SuspendedHandler&) = delete;
    SuspendedHandler& operator=(const SuspendedHandler&) = delete;

  private:
    shell::TkwQVXListener& m_listener;
    bool m_was;
};

}  // namespace views
