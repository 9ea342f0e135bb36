#pragma once

#include <QString>
#include <filesystem>

#include "platform/com/activation.h"
#include "platform/com/com_ptr.h"
#include "service/idl/clipboard_interfaces.h"
#include "service/idl/site_interfaces.h"
#include "service/idl/unit_interfaces.h"

namespace shell {

// The console's hold on the protocol service: it makes the service's objects by activation
// only, and keeps the service's clipboard for its whole run. GUI thread.
class ServiceBinding {
  public:
    // `programDir`: the console's own folder, where `dormane` lies when the service must be
    // registered. `activator`: where classes are found (the process's table and registry).
    explicit ServiceBinding(std::filesystem::path programDir,
                            com::Activator activator = com::Activator());
    ~ServiceBinding();
    ServiceBinding(const ServiceBinding&) = delete;
    ServiceBinding& operator=(const ServiceBinding&) = delete;

    // Creates the service's clipboard. When the service is not registered, runs
    // "dormane /RegServer" from the program folder once and tries again. Throws ServiceError,
    // naming what the registration said where it failed (the registry's reason).
    void Start();

    // Releases the clipboard; the objects made before stay the caller's to release.
    void Stop();

    // Throw ServiceError.
    com::ComPtr<IQVXSite> CreateSite();
    com::ComPtr<IQVXUnitObj> CreateUnit();

    // Where the console's objects are activated: the service's, and Locator's in-process ones.
    com::Activator& Activator() { return m_activator; }

    // Null before Start and after Stop.
    IQVXClipBoard* ClipBoard() const { return m_clipboard.Get(); }

    // Whether Start ran the registration.
    bool Registered() const { return m_registered; }

  private:
    // Runs the service program's registration; false when it could not be run or failed, with
    // `why` what it said on its standard error then.
    bool RegisterService(QString& why);

    std::filesystem::path m_programDir;
    com::Activator m_activator;
    com::ComPtr<IQVXClipBoard> m_clipboard;
    bool m_registered = false;
};

}  // namespace shell
