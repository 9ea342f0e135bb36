#include "console/shell/registry_damage.h"

#include <algorithm>
#include <iostream>

#include "console/shell/console_context.h"
#include "console/shell/prompter.h"
#include "console/shell/qvx_log.h"

namespace shell {

namespace {

constexpr char kSettingsStartAnew[] =
    "The console's stored settings could not be read and start anew";

}  // namespace

bool RegistryDamage::Met(const platform::registry::Status& status) {
    if (status.Code() != platform::registry::Error::Damaged) {
        return false;
    }
    if (std::find(m_met.begin(), m_met.end(), status.Message()) != m_met.end()) {
        return true;
    }
    m_met.push_back(status.Message());
    if (m_tell) {
        m_tell(QString::fromStdString(status.Message()));
    }
    return true;
}

void RegistryDamage::TellBy(std::function<void(const QString& message)> tell) {
    m_tell = std::move(tell);
    // Until now every message met was kept: none had a teller.
    const std::vector<std::string> kept = m_met;
    for (const std::string& message : kept) {
        m_tell(QString::fromStdString(message));
    }
}

std::function<void(const QString& message)> RegistryDamageReport(ConsoleContext& context) {
    return [&context](const QString& message) {
        const QString lead = QString::fromLatin1(kSettingsStartAnew);
        TQvxLog& log = context.GetQvxLog();
        if (log.IsEnabled()) {
            log.AddDetails(TQvxLog::kSettingsDamaged, lead, {message});
        } else {
            std::cerr << "dovrance-console: " << lead.toStdString() << ": " << message.toStdString()
                      << std::endl;
        }
        // The message names two files and the reason: a line each, so the box stays narrow.
        QString lines = message;
        lines.replace(QStringLiteral("; "), QStringLiteral("\r"));
        context.prompter.MessageForm(
            lead + QStringLiteral(".\r") + lines, QStringLiteral("Warning"), kMbIconWarning, true);
    };
}

}  // namespace shell
