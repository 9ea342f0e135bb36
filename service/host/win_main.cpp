#include "service/host/win_main.h"

#include <QApplication>
#include <QCoreApplication>
#include <iostream>
#include <memory>

#include "platform/file/size_limit.h"
#include "platform/log/logger.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "platform/sync/instance_lock.h"
#include "service/host/command_line.h"
#include "service/host/damage_log.h"
#include "service/host/display.h"
#include "service/host/instance_lock_file.h"
#include "service/host/qt_module_host.h"
#include "service/host/server_registration.h"
#include "service/host/service_window.h"
#include "service/host/termination_signals.h"
#include "service/module/exe_module.h"
#include "service/server/object_map.h"

namespace host {

namespace {

// Calls that reached class objects before they were revoked get this long to finish.
constexpr platform::sync::Tick kExitGraceMs = 2'000;

MessagePresenter DefaultPresenter(bool hasDisplay) {
    if (hasDisplay) {
        return ShowMessageBox;
    }
    return [](const core::MessageBoxRequest& box) { return PrintMessage(box, std::cerr); };
}

int Register(ServerRequest request, const DamageLog& damage) {
    const platform::registry::Registry registry;
    const auto program = platform::paths::ExecutablePath();
    const auto status = request == ServerRequest::Register ? RegisterServer(registry, program)
                                                           : UnregisterServer(registry, program);
    // Damage that stays where it was met is the failure itself, and the log has written it.
    if (!status && !damage.Wrote(status.Message())) {
        std::cerr << "dormane: " << status.Message() << '\n';
    }
    return ExitStatusFor(status);
}

}  // namespace

int RunServer(const ServerOptions& options) {
    // Nothing is exposed before the lock is ours, so a second instance can leave at once
    // without taking objects from clients.
    platform::sync::InstanceLock instance(options.lockFile);
    if (!instance.IsHeld()) {
        if (!instance.Error().empty()) {
            std::cerr << "dormane: " << instance.Error() << '\n';
        }
        return 1;
    }
    std::unique_ptr<ServiceWindow> window;
    QtModuleHost moduleHost(
        options.presenter ? options.presenter : DefaultPresenter(options.hasDisplay), [&window] {
            if (window) {
                window->Remove();
            }
        });
    CExeModule module(moduleHost, options.clock, options.locks, options.classes);
    module.StartMonitor();
    if (const HRESULT hr = module.RegisterClassObjects(options.objectMap); FAILED(hr)) {
        std::cerr << "dormane: the class objects could not be registered (" << std::hex
                  << static_cast<std::uint32_t>(hr) << ")\n";
        return 2;
    }
    if (options.hasDisplay) {
        window = std::make_unique<ServiceWindow>(module);
    }
    const TerminationSignals termination([&module] { module.ConfirmExit(false); });
    if (window) {
        window->SetReady();
    }
    if (options.onRunning) {
        options.onRunning(module);
    }
    QCoreApplication::exec();
    module.RevokeClassObjects();
    instance.Release();
    options.clock.SleepFor(kExitGraceMs);
    module.Shutdown();
    window.reset();
    return module.ExitCode();
}

int WinMain(int argc, char** argv) {
    platform::file::FailWritesPastTheSizeLimit();
    platform::log::Log log;
    log.AddSink(std::make_shared<platform::log::StderrSink>());
    const platform::log::Logger logger(log, "dormane");
    // A hive the registry found damaged and set aside, at a registration or while the service
    // runs, is written to standard error, as nobody would learn of it otherwise.
    const DamageLog damage(logger);
    const ServerRequest request = ParseCommandLine(JoinArguments(argc, argv));
    if (request != ServerRequest::Run) {
        return Register(request, damage);
    }
    if (const platform::registry::Registry registry; NeedsRegistration(registry)) {
        if (const int status = Register(ServerRequest::Register, damage); status != 0) {
            return status;
        }
    }
    const bool hasDisplay = HasDisplay();
    std::unique_ptr<QCoreApplication> app;
    if (hasDisplay) {
        app = std::make_unique<QApplication>(argc, argv);
        // Closing the About box or a message box must not end the service.
        QApplication::setQuitOnLastWindowClosed(false);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    return RunServer({.clock = platform::sync::RealClock(),
                      .locks = com::ThisModule(),
                      .classes = com::ProcessClassTable(),
                      .objectMap = server::ServiceObjectMap(),
                      .hasDisplay = hasDisplay,
                      .lockFile = InstanceLockFile(),
                      .presenter = {},
                      .onRunning = {}});
}

}  // namespace host
