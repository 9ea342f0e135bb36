#pragma once

namespace tools {

// Sets a form's flag (loading, refreshing, re-entry) for its life and puts back what it held,
// also when the body throws.
class FlagGuard {
  public:
    explicit FlagGuard(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }

    ~FlagGuard() { m_flag = m_was; }

    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

  private:
    bool& m_flag;
    bool m_was;
};

}  // namespace tools
