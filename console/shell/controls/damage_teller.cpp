/*
 * Passes the registry's damage messages to a callback on the GUI thread. The registry's copy of
 * the teller and each queued call share the m_given flag, so it outlives the object that made it.
 */
#include "console/shell/controls/damage_teller.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <string>

#include "platform/registry/damage_teller.h"

namespace controls {

ScopedDamageTeller::ScopedDamageTeller(std::function<void(const QString& message)> tell)
    : m_given(std::make_shared<bool>(true)) {
    platform::registry::TellDamageBy(
        [tell = std::move(tell), given = m_given](const std::string& message) {
            const QString text = QString::fromStdString(message);
            QCoreApplication* const application = QCoreApplication::instance();
            if (application == nullptr || QThread::currentThread() == application->thread()) {
                tell(text);
                return;
            }
            // The flag is read when the queued call runs, not when it is posted: the object may
            // have been destroyed in between.
            QMetaObject::invokeMethod(
                application,
                [tell, given, text] {
                    if (*given) {
                        tell(text);
                    }
                },
                Qt::QueuedConnection);
        });
}

ScopedDamageTeller::~ScopedDamageTeller() {
    *m_given = false;
    platform::registry::TellDamageBy({});
}

}  // namespace controls
