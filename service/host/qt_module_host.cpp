/*
 * Carries work from other threads to the thread of a context object through Qt's event queue;
 * quitting takes the same path.
 */
#include "service/host/qt_module_host.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <utility>

namespace host {

QtModuleHost::QtModuleHost(MessagePresenter presenter, std::function<void()> onQuit)
    : m_context(std::make_unique<QObject>()),
      m_presenter(std::move(presenter)),
      m_onQuit(std::move(onQuit)) {}

QtModuleHost::~QtModuleHost() = default;

bool QtModuleHost::PostToMainThread(std::function<void()> task) {
    // The queued connection defers the task even when the caller is already on the main thread, so
    // it never runs inside this call.
    return QMetaObject::invokeMethod(m_context.get(), std::move(task), Qt::QueuedConnection);
}

core::MessageAnswer QtModuleHost::ShowMessage(const core::MessageBoxRequest& box) {
    return m_presenter(box);
}

void QtModuleHost::Quit() {
    // Quit returns before anything has ended; onQuit runs later, while the main loop is still up.
    PostToMainThread([this] {
        if (m_onQuit) {
            m_onQuit();
        }
        QCoreApplication::exit(0);
    });
}

}  // namespace host
