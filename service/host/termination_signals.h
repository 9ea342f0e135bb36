#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace host {

// Turns SIGTERM and SIGINT (the end of the session, or a stop request) into a call on the main
// thread. One instance at a time; it restores the previous handlers when destroyed. Main
// thread only.
class TerminationSignals final : public QObject {
  public:
    explicit TerminationSignals(std::function<void()> onSignal);
    ~TerminationSignals() override;

    bool IsInstalled() const { return m_notifier != nullptr; }

  private:
    void Drain();

    std::function<void()> m_onSignal;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace host
