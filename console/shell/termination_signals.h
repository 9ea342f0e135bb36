#pragma once

#include <QObject>

class QSocketNotifier;

namespace shell {

// SIGTERM and SIGINT (a session ending, a service manager stopping the program, Ctrl+C) end
// the console the way its Exit command does instead of killing it: the signal only notes the
// request; the GUI thread hears of it through its event loop. One per process, made right
// after the application object.
class TerminationSignals final : public QObject {
    Q_OBJECT

  public:
    TerminationSignals();
    ~TerminationSignals() override;

    // Whether a signal came, whether or not the event loop has seen it yet.
    static bool Requested();

  signals:
    // On the GUI thread, once per signal.
    void Terminate();

  private:
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace shell
