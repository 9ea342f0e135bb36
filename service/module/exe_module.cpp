#include "service/module/exe_module.h"

#include <utility>

#include "service/codec/cmd_table.h"

namespace {

// The version this service was built as: the one the build writes into the version note of
// `dormane`. Read from no file, so that a module run inside a client's process reports the
// service's version, not the client program's.
constexpr std::string_view kServiceVersion = TESSARYN_SERVICE_VERSION;

}  // namespace

CExeModule::CExeModule(core::ModuleHost& host,
                       platform::sync::Clock& clock,
                       com::Module& locks,
                       com::ClassTable& classes,
                       platform::sync::Tick quietMs)
    : m_host(host),
      m_locks(locks),
      m_classes(classes),
      m_monitor(clock, quietMs),
      m_versionText(kServiceVersion),
      m_clipboard(std::make_shared<core::ServerClipboard>(m_objectStore)),
      m_softDict(std::make_shared<CQVXSoftDict>()) {
    m_locks.SetIdleHook([this] { m_monitor.LastUnlock(); });
    // Built now rather than on the first client's call.
    CommandTable();
}

CExeModule::~CExeModule() {
    m_locks.SetIdleHook({});
    RevokeClassObjects();
}

void CExeModule::StartMonitor() {
    m_monitor.Start({
        .lockCount = [this] { return LockCount(); },
        .suspendClassObjects = [this] { m_classes.Suspend(); },
        .resumeClassObjects = [this] { m_classes.Resume(); },
        .idle = [this] { m_host.Quit(); },
    });
}

HRESULT CExeModule::RegisterClassObjects(std::span<const ObjectMapEntry> objectMap) {
    for (const ObjectMapEntry& entry : objectMap) {
        DWORD cookie = 0;
        const com::ComPtr<IUnknown> classObject = entry.createClassObject(*this);
        const HRESULT hr = classObject ? m_classes.Register(entry.clsid,
                                                            classObject.Get(),
                                                            CLSCTX_LOCAL_SERVER,
                                                            REGCLS_MULTIPLEUSE | REGCLS_SUSPENDED,
                                                            &cookie)
                                       : E_OUTOFMEMORY;
        if (FAILED(hr)) {
            RevokeClassObjects();
            return hr;
        }
        m_classCookies.push_back(cookie);
    }
    m_classes.Resume();
    return S_OK;
}

void CExeModule::RevokeClassObjects() {
    for (const DWORD cookie : m_classCookies) {
        m_classes.Revoke(cookie);
    }
    m_classCookies.clear();
}

bool CExeModule::PostServiceMessageBox(std::string caption,
                                       std::string text,
                                       std::int32_t severity) {
    // Once shutdown has begun there is no window left to show anything in.
    if (IsExiting()) {
        return false;
    }
    core::MessageRecord record{severity, std::move(caption), std::move(text)};
    if (!core::ComposeMessageBox(record)) {
        return true;
    }
    return m_host.PostToMainThread(
        [this, record = std::move(record)] { ShowFatalMessage(record); });
}

void CExeModule::ShowFatalMessage(const core::MessageRecord& record) {
    const auto box = core::ComposeMessageBox(record);
    if (!box || IsExiting()) {
        return;
    }
    m_host.ShowMessage(*box);
    if (record.severity == core::kSeverityCritical) {
        // The service cannot go on, so it ends whatever the answer, but always through
        // Shutdown, so the run ends in order with the tray icon taken away.
        m_exitCode = 1;
        ConfirmExit(true);
        Shutdown();
    }
}

int CExeModule::ConfirmExit(bool ask) {
    if (ask && LockCount() > m_clipboards + 1 &&
        m_host.ShowMessage(core::ComposeExitQuestion()) != core::MessageAnswer::Yes) {
        return 1;
    }
    Shutdown();
    return 0;
}

void CExeModule::Shutdown() {
    if (m_exiting.exchange(true)) {
        return;
    }
    m_host.Quit();
}
