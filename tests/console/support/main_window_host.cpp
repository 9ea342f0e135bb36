/*
 * Opens and closes the console's main window over a context owned by the test. The constructor
 * lends the resource library to the context and the destructor takes it back, with the window
 * living strictly in between.
 */
#include "tests/console/support/main_window_host.h"

#include <QCoreApplication>

#include "console/shell/qvx_directories.h"
#include "console/shell/site_item.h"
#include "console/shell/site_manager.h"

namespace test {

MainWindowHost::MainWindowHost(shell::ConsoleContext& context)
    : m_context(context), m_res(shell::TQvxDirectories().ResourceFile(), m_logger) {
    m_context.dllRes = &m_res;
}

MainWindowHost::~MainWindowHost() {
    // The window goes first, while the context still points at the resource library.
    Close();
    m_context.dllRes = nullptr;
}

shell::TfrmMain& MainWindowHost::Open(QStringList arguments, bool usb) {
    Close();
    m_window = std::make_unique<shell::TfrmMain>(m_context, Options(std::move(arguments), usb));
    return *m_window;
}

shell::MainWindowOptions MainWindowHost::Options(QStringList arguments, bool usb) {
    shell::MainWindowOptions options;
    options.arguments = std::move(arguments);
    // The handler captures this host, so a window made from these options must not ask for help
    // after the host is gone.
    options.openHelp = [this](const QUrl& url) {
        m_help.push_back(url);
        return m_helpOpens;
    };
    options.usbEnabled = usb;
    return options;
}

void MainWindowHost::Close() {
    if (!m_window) {
        return;
    }
    m_window->SiteMan().Sites().Clear();
    m_window.reset();
    // Deferred deletions are sent by name, because processEvents alone can leave them queued when
    // no event loop is running.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

}  // namespace test
