#pragma once

// One level of nesting of local executions for a scope, counted in a per-thread depth of the
// caller's (a macro may run another macro or recall a preset that runs one); a refused level
// leaves the count as it was.
class NestingLevel {
  public:
    NestingLevel(int& depth, int maxDepth) : m_depth(depth), m_entered(depth < maxDepth) {
        if (m_entered) {
            ++m_depth;
        }
    }

    ~NestingLevel() {
        if (m_entered) {
            --m_depth;
        }
    }

    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;

    bool Entered() const { return m_entered; }

  private:
    int& m_depth;
    bool m_entered;
};
