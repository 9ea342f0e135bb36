#pragma once

#include "console/shell/qvx_view.h"

namespace processing {

// Keeps a view's drawing stopped for its life, also when the work inside fails.
class RedrawLock {
  public:
    explicit RedrawLock(shell::TfrmQVXView& view) : m_view(view) { m_view.LockRedraw(true); }

    ~RedrawLock() { m_view.LockRedraw(false); }

    RedrawLock(const RedrawLock&) = delete;
    RedrawLock& operator=(const RedrawLock&) = delete;

  private:
    shell::TfrmQVXView& m_view;
};

}  // namespace processing
