/*
 * Makes the settings object, the event log, the view registry and the tree pictures on first use
 * and keeps each for the context's life, so later calls return the same object. No lock guards the
 * making, so the calls must stay on one thread.
 */
#include "console/shell/console_context.h"

#include <iostream>

#include "console/shell/qvx_log.h"
#include "console/shell/startup_error.h"
#include "console/shell/startup_splash.h"
#include "console/shell/system_settings.h"
#include "console/shell/tree_images.h"
#include "console/shell/view_manager.h"

namespace shell {

ConsoleContext::ConsoleContext(ServiceBinding& service,
                               Prompter& prompter,
                               TimerSource& timers,
                               TQvxDirectories directories)
    : service(service), prompter(prompter), timers(timers), directories(std::move(directories)) {}

ConsoleContext::~ConsoleContext() = default;

TSystemSettings& ConsoleContext::SystemSettings() {
    // When the constructor throws, the pointer stays null and the next call tries again.
    if (!m_settings) {
        m_settings = std::make_unique<TSystemSettings>(directories);
    }
    return *m_settings;
}

TQvxLog& ConsoleContext::GetQvxLog() {
    if (!m_log) {
        // The callback reads `directories`, which is declared before m_log and so destroyed after
        // it; the log can still write lines while it is being destroyed.
        m_log = std::make_unique<TQvxLog>(directories, timers, [this](const QString& line) {
            std::cerr << "dovrance-console: " << line.toStdString() << std::endl;
            try {
                AppendBootLogLine(directories.BootLogFile(), line);
            } catch (const StartupError&) {
                // Standard error has it.
            }
        });
    }
    return *m_log;
}

TViewManager& ConsoleContext::ViewManager() {
    if (!m_viewManager) {
        m_viewManager = std::make_unique<TViewManager>();
    }
    return *m_viewManager;
}

const TreeImages& ConsoleContext::TreeImageList() {
    if (!m_treeImages) {
        m_treeImages = std::make_unique<TreeImages>(dllRes);
        // The loader's address is what later calls compare, so only a different loader makes the
        // pictures be read again.
        m_treeImagesSource = dllRes;
    } else if (m_treeImagesSource != dllRes) {
        // Refilled in place: forms may hold the reference.
        *m_treeImages = TreeImages(dllRes);
        m_treeImagesSource = dllRes;
    }
    return *m_treeImages;
}

}  // namespace shell
