#pragma once

#include <QString>
#include <functional>

namespace shell {

class ConsoleContext;

// The console's telling of a damaged hive, which the registry set aside and goes on without: a
// row of the event log (code TQvxLog::kSettingsDamaged, the registry's message as its details)
// and a warning box. The program gives it to the registry once the event log can be written
// (controls::ScopedDamageTeller). The context outlives its use.
std::function<void(const QString& message)> RegistryDamageReport(ConsoleContext& context);

}  // namespace shell
