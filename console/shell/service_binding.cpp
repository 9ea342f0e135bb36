/*
 * Creates the service's objects in a local server process and holds its clipboard between Start
 * and Stop. Start tries activation first; only an unregistered class leads to running the
 * registration and to a second activation. Other failures leave as a ServiceError at once.
 */
#include "console/shell/service_binding.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdio>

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
    if (hr == REGDB_E_CLASSNOTREG) {
        QString why;
        if (RegisterService(why)) {
            // Set before the second activation, so Registered stays true even if that activation
            // throws.
            m_registered = true;
            m_clipboard = Activate<IQVXClipBoard>(m_activator, CLSID_kwQVXClipBoard);
            return;
        }
        // The reason is empty when the program is missing, timed out or failed silently; control
        // then reaches the Check below, which throws for the first result.
        if (!why.isEmpty()) {
            throw ServiceError(
                hr, ResultText(hr) + QStringLiteral("; its registration failed: ") + why);
        }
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

bool ServiceBinding::RegisterService(QString& why) {
    const std::filesystem::path program = m_programDir / "dormane";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(program, ec)) {
        return false;
    }
    QProcess registration;
    // Standard output passes straight through, while standard error is captured because it is
    // needed twice: echoed to the console and returned in `why`.
    registration.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    registration.start(QString::fromStdString(program.string()), {QStringLiteral("/RegServer")});
    const bool finished = registration.waitForFinished(kRegistrationLimitMs);
    if (!finished) {
        registration.kill();
        // The second wait lets the killed program end before its output is read and the QProcess
        // is destroyed.
        registration.waitForFinished();
    }
    // Its standard error still reaches the console's, and says why a registration failed.
    const QByteArray errors = registration.readAllStandardError();
    std::fwrite(errors.constData(), 1, static_cast<std::size_t>(errors.size()), stderr);
    if (!finished) {
        return false;
    }
    // The exit code means something only after a normal exit, so a crash counts as a failure
    // whatever the code.
    if (registration.exitStatus() == QProcess::NormalExit && registration.exitCode() == 0) {
        return true;
    }
    why = QString::fromLocal8Bit(errors).trimmed();
    return false;
}

}  // namespace shell
