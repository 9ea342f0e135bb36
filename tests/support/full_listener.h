#pragma once

#include <cstdint>

namespace test {

// A TCP listener on 127.0.0.1 whose accept queue is full and never served: a further connect to
// its port is neither accepted nor refused, as with a host that does not answer.
class FullListener {
  public:
    FullListener();
    ~FullListener();
    FullListener(const FullListener&) = delete;
    FullListener& operator=(const FullListener&) = delete;

    std::uint16_t Port() const { return m_port; }

  private:
    int m_listener = -1;
    int m_filler = -1;  // the connection that fills the queue
    std::uint16_t m_port = 0;
};

}  // namespace test
