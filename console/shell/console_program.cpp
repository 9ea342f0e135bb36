#include "console/shell/console_program.h"

#include <QApplication>
#include <QLocale>
#include <QStyleFactory>
#include <clocale>

#include "console/shell/prompter.h"
#include "console/shell/service_binding.h"
#include "console/shell/service_error.h"

namespace shell {

void PrepareApplication() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setApplicationName(QStringLiteral("Dovrance Console"));
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_NUMERIC, "C");
}

int RunConsole(const ProgramOptions& options) {
    ServiceBinding service(options.programDir);
    try {
        service.Start();
    } catch (const ServiceError& error) {
        options.prompter.MessageForm(
            QStringLiteral("Cannot create the protocol service's objects: ") + error.Description(),
            QStringLiteral("Dovrance Console Error"),
            kMbIconError,
            true);
        return 1;
    }
    return 0;
}

}  // namespace shell
