/*
 * Starts Pannora and keeps it running until its window closes. RunPannora first claims the single
 * instance, then creates Pellitor's packet and controller objects, reads the serial settings and
 * hands all of it to the main window. The locals form a chain of lifetimes: the window borrows the
 * prompter, timers, trace, dialogs and registry, so they are declared before it and destroyed
 * after it. PrepareApplication must have run earlier.
 */
#include "keypad/keypad_program.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMetaObject>
#include <QString>
#include <QUrl>
#include <cstdio>

#include "console/cmdedit/cantorel_activation.h"
#include "console/shell/controls/application_style.h"
#include "console/shell/controls/damage_teller.h"
#include "console/shell/controls/guarded_application.h"
#include "console/shell/controls/single_instance.h"
#include "keypad/controller_form.h"
#include "keypad/link_dialogs.h"
#include "keypad/plain_prompter.h"
#include "keypad/serial_settings.h"
#include "platform/paths/paths.h"
#include "serial/controller_interfaces.h"
#include "serial/serial_interfaces.h"

// Outside any namespace, as the resource compiler's entry point is.
static void InitPictures() {
    // Q_INIT_RESOURCE registers the pictures explicitly, which is needed when resources are linked
    // from a static library, where their own initialisers may be left out.
    Q_INIT_RESOURCE(pannora);
    Q_INIT_RESOURCE(keypad_icons);
}

namespace keypad {

namespace {

constexpr const char* kProgram = "pannora";

// The interface asked for through I::kIid and the type of the cast must be the same, since the raw
// pointer is valid only as that interface. On failure the object becomes empty and the error code
// goes back to the caller.
template <typename I>
HRESULT CreatePellitorObject(const CLSID& clsid, com::ComPtr<I>* object) {
    void* raw = nullptr;
    const HRESULT result = cmdedit::CreateWithOwnServer(clsid, I::kIid, "libpellitor.so", &raw);
    *object = com::ComPtr<I>::Adopt(SUCCEEDED(result) ? static_cast<I*>(raw) : nullptr);
    return result;
}

// Pellitor's port list, in its order; empty without one.
std::vector<std::string> ComPorts() {
    com::ComPtr<IQVXComPort> list;
    std::vector<std::string> ports;
    if (FAILED(CreatePellitorObject(CLSID_QVXComPort, &list)) || FAILED(list->Reset())) {
        return ports;
    }
    BSTR port;
    // An empty name ends the list just as a failed call does, so nothing after it is read.
    while (SUCCEEDED(list->GetNextComPort(&port)) && !port.empty()) {
        ports.push_back(com::Utf16ToUtf8Lossy(port));
    }
    return ports;
}

}  // namespace

void PrepareApplication() {
    InitPictures();
    controls::PrepareApplication(QStringLiteral("Pannora"));
}

int RunPannora() {
    PlainPrompter prompter;
    const auto showError = [&prompter](const QString& text) {
        prompter.MessageForm(text, QString(), controls::kMbOk | controls::kMbIconError, true);
    };
    const controls::ScopedFailureReport failures({.show = showError});
    controls::SingleInstance instance(platform::paths::ExecutablePath(),
                                      platform::paths::RuntimeDir());
    // A value from Claim is the exit code of this run; without one the start goes on.
    if (const auto stop = instance.Claim(showError)) {
        return *stop;
    }
    com::ComPtr<IQVXControllerPacket> packet;
    const HRESULT created = CreatePellitorObject(CLSID_QVXControllerPacket, &packet);
    // No log exists yet at this point, so the reason goes straight to standard error.
    if (FAILED(created)) {
        std::fprintf(stderr,
                     "Cannot create Pellitor's objects: error 0x%08x\n",
                     static_cast<unsigned>(created));
        return 1;
    }
    platform::log::Log log;
    log.AddSink(std::make_shared<platform::log::StderrSink>());
    const platform::log::Logger trace(log, kProgram);
    controls::LogFontStandIn(trace);
    // A settings hive the registry found damaged and set aside, now or while Pannora runs.
    const controls::ScopedDamageTeller damageTeller([&trace, &prompter](const QString& message) {
        trace.Warning(message.toStdString());
        prompter.MessageForm(
            QStringLiteral("Pannora's stored settings could not be read and start anew.\r") +
                message,
            QString(),
            controls::kMbOk | controls::kMbIconWarning,
            true);
    });
    com::ComPtr<IQVXController> controller;
    // Unlike a missing packet object, a missing controller does not end the run: after the error
    // box the window is built with an empty controller pointer.
    if (const HRESULT made = CreatePellitorObject(CLSID_QVXController, &controller); FAILED(made)) {
        prompter.MessageForm(QStringLiteral("Cannot create Pellitor's controller: error 0x%1")
                                 .arg(static_cast<unsigned>(made), 8, 16, QLatin1Char('0')),
                             QString(),
                             controls::kMbOk | controls::kMbIconError,
                             true);
    }
    PlainLinkDialogs dialogs;
    controls::QtTimerSource timers;
    // This list only supplies the default port for the stored settings. The window is given the
    // ComPorts function itself and can read the ports afresh.
    const std::vector<std::string> ports = ComPorts();
    const platform::registry::Registry registry;
    const SerialSettings serial = ReadSerialSettings(registry, ports.empty() ? "" : ports[0]);
    trace.Info("serial settings: " + serial.comPort + " at " + serial.baudRate);

    TfrmQVXController window(
        {.prompter = prompter,
         .timers = timers,
         .trace = trace,
         .packet = packet,
         .createDictionary = [] { return cmdedit::CreateCmdDictionary(); },
         .documentFolder = platform::paths::DataSubdir(kProgram, "Settings"),
         .helpFile = platform::paths::ShareDir(kProgram) / "Help" / "Fennick_Help.html",
         .openHelp =
             [](const std::filesystem::path& file) {
                 return QDesktopServices::openUrl(
                     QUrl::fromLocalFile(QString::fromStdString(file.string())));
             },
         .controller = controller,
         .dialogs = &dialogs,
         .registry = &registry,
         .ports = ComPorts,
         .serial = serial});
    // The dialogs and the prompter had to exist before the window, so they learn their parent only
    // now.
    dialogs.SetParent(&window);
    prompter.SetMainWindow(&window);
    instance.SetOnActivate([&window] { window.ComeForward(); });
    window.show();
    // Queued, so the warnings start from the event loop that exec runs below, not before it. With
    // the window as context, a call still waiting is dropped if the window is destroyed.
    QMetaObject::invokeMethod(
        &window, [&window] { window.StartWarnings(); }, Qt::QueuedConnection);
    return QApplication::exec();
}

}  // namespace keypad
