#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "service/host/message_presenter.h"
#include "service/module/module_host.h"

namespace host {

// The module's host in a Qt program: tasks and the quit request go to the main thread through
// the application's event queue. Create and destroy it on the main thread, with the
// application object alive; tasks still queued when it is destroyed are dropped.
class QtModuleHost final : public core::ModuleHost {
  public:
    // `onQuit` runs on the main thread before the main loop is told to end (to take the tray
    // icon away); it may be empty.
    QtModuleHost(MessagePresenter presenter, std::function<void()> onQuit);
    ~QtModuleHost() override;

    bool PostToMainThread(std::function<void()> task) override;
    core::MessageAnswer ShowMessage(const core::MessageBoxRequest& box) override;
    void Quit() override;

  private:
    std::unique_ptr<QObject> m_context;
    MessagePresenter m_presenter;
    std::function<void()> m_onQuit;
};

}  // namespace host
