#pragma once

#include <string>
#include <utility>

namespace manager {

// Success, or a failure with its reason for the log.
class Outcome {
  public:
    static Outcome Success() { return Outcome(); }

    static Outcome Failure(std::string reason) { return Outcome(std::move(reason)); }

    bool Ok() const { return m_ok; }

    explicit operator bool() const { return m_ok; }

    const std::string& Reason() const { return m_reason; }

  private:
    Outcome() = default;

    explicit Outcome(std::string reason) : m_ok(false), m_reason(std::move(reason)) {}

    bool m_ok = true;
    std::string m_reason;
};

}  // namespace manager
