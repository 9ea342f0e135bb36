#include "console/shell/service_binding.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include "console/shell/service_error.h"

namespace shell {

namespace {

// The registration writes a few registry keys; this bounds a program that hangs.
constexpr int kRegistrationLimitMs = 30'000;

template <com::Interface I>
com::ComPtr<I> Activate(com::Activator& activator, const CLSID& clsid) {
    com::ComPtr<I> object;
    Check(activator.CreateInstance(clsid, &object, CLSCTX_LOCAL_SERVER));
    return object;
}

}  // namespace

ServiceBinding::ServiceBinding(std::filesystem::path programDir, com::Activator activator)
    : m_programDir(std::move(programDir)), m_activator(std::move(activator)) {}

ServiceBinding::~ServiceBinding() {
    Stop();
}

void ServiceBinding::Start() {
    com::ComPtr<IQVXClipBoard> clipboard;
    const HRESULT hr =
        m_activator.CreateInstance(CLSID_kwQVXClipBoard, &clipboard, CLSCTX_LOCAL_SERVER);
    if (hr == REGDB_E_CLASSNOTREG && RegisterService()) {
        m_registered = true;
        m_clipboard = Activate<IQVXClipBoard>(m_activator, CLSID_kwQVXClipBoard);
        return;
    }
    Check(hr);
    m_clipboard = std::move(clipboard);
}

void ServiceBinding::Stop() {
    m_clipboard = nullptr;
}

com::ComPtr<IQVXSite> ServiceBinding::CreateSite() {
    return Activate<IQVXSite>(m_activator, CLSID_kwQVXSite);
}

com::ComPtr<IQVXUnitObj> ServiceBinding::CreateUnit() {
    return Activate<IQVXUnitObj>(m_activator, CLSID_kwQVXUnitObj);
}

bool ServiceBinding::RegisterService() {
    const std::filesystem::path program = m_programDir / "dormane";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(program, ec)) {
        return false;
    }
    QProcess registration;
    registration.setProcessChannelMode(QProcess::ForwardedChannels);
    registration.start(QString::fromStdString(program.string()), {QStringLiteral("/RegServer")});
    if (!registration.waitForFinished(kRegistrationLimitMs)) {
        registration.kill();
        registration.waitForFinished();
        return false;
    }
    return registration.exitStatus() == QProcess::NormalExit && registration.exitCode() == 0;
}

}  // namespace shell
