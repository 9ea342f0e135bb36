#include "keypad/keypad_program.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMetaObject>
#include <QString>
#include <QUrl>
#include <cstdio>

#include "console/cmdedit/cantorel_activation.h"
#include "console/shell/controls/application_style.h"
#include "console/shell/controls/single_instance.h"
#include "keypad/controller_form.h"
#include "keypad/plain_prompter.h"
#include "keypad/serial_settings.h"
#include "platform/paths/paths.h"
#include "serial/serial_interfaces.h"

// Outside any namespace, as the resource compiler's entry point is.
static void InitPictures() {
    Q_INIT_RESOURCE(pannora);
}

namespace keypad {

namespace {

constexpr const char* kProgram = "pannora";

template <typename I>
HRESULT CreatePellitorObject(const CLSID& clsid, com::ComPtr<I>* object) {
    void* raw = nullptr;
    const HRESULT result = cmdedit::CreateWithOwnServer(clsid, I::kIid, "libpellitor.so", &raw);
    *object = com::ComPtr<I>::Adopt(SUCCEEDED(result) ? static_cast<I*>(raw) : nullptr);
    return result;
}

// The first port of Pellitor's port list; empty without one.
std::string FirstComPort() {
    com::ComPtr<IQVXComPort> ports;
    BSTR first;
    if (FAILED(CreatePellitorObject(CLSID_QVXComPort, &ports)) || FAILED(ports->Reset()) ||
        FAILED(ports->GetNextComPort(&first))) {
        return {};
    }
    return com::Utf16ToUtf8Lossy(first);
}

}  // namespace

void PrepareApplication() {
    InitPictures();
    controls::PrepareApplication(QStringLiteral("Pannora"));
}

int RunPannora() {
    controls::SingleInstance instance(platform::paths::ExecutablePath(),
                                      platform::paths::RuntimeDir());
    if (instance.CheckPreviousInstance()) {
        return 0;
    }
    com::ComPtr<IQVXControllerPacket> packet;
    const HRESULT created = CreatePellitorObject(CLSID_QVXControllerPacket, &packet);
    if (FAILED(created)) {
        std::fprintf(stderr,
                     "Cannot create Pellitor's objects: error 0x%08x\n",
                     static_cast<unsigned>(created));
        return 1;
    }
    platform::log::Log log;
    log.AddSink(std::make_shared<platform::log::StderrSink>());
    const platform::log::Logger trace(log, kProgram);
    PlainPrompter prompter;
    controls::QtTimerSource timers;
    const SerialSettings serial = ReadSerialSettings({}, FirstComPort());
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
                 QDesktopServices::openUrl(
                     QUrl::fromLocalFile(QString::fromStdString(file.string())));
             }});
    prompter.SetMainWindow(&window);
    instance.SetOnActivate([&window] { window.ComeForward(); });
    window.show();
    QMetaObject::invokeMethod(
        &window, [&window] { window.StartWarnings(); }, Qt::QueuedConnection);
    return QApplication::exec();
}

}  // namespace keypad
