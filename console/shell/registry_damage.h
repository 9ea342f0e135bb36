#pragma once

#include <QString>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/registry/result.h"

namespace shell {

class ConsoleContext;

// What the console's calls to its registry values met of a damaged hive. The registry sets a
// hive file it cannot read aside, answers the one call that met it with Damaged (its message
// naming the file kept) and starts the hive empty: the console's settings start anew, and the
// user is told once. Until a teller is given (once the event log can be written) the messages
// are kept; from then on each is told as it is met. A message met again is not told again. GUI
// thread.
class RegistryDamage {
  public:
    // Keeps or tells the message of `status` when it is Damaged; true then.
    bool Met(const platform::registry::Status& status);

    // Tells the messages kept, then every later one, through `tell`; given once.
    void TellBy(std::function<void(const QString& message)> tell);

  private:
    // Every message met, each once; those met before TellBy are the ones kept.
    std::vector<std::string> m_met;
    std::function<void(const QString& message)> m_tell;
};

// Runs `call`, a registry call that gives a Status or a Result; when it met a damaged hive, runs
// it once more on the hive that now starts empty.
template <typename Call>
auto PastDamage(RegistryDamage* damage, const Call& call) {
    auto result = call();
    if constexpr (std::is_same_v<decltype(result), platform::registry::Status>) {
        if (damage && damage->Met(result)) {
            result = call();
        }
    } else if (damage && damage->Met(result.GetStatus())) {
        result = call();
    }
    return result;
}

// The console's telling of a damaged hive: a row of the event log (code
// TQvxLog::kSettingsDamaged, the registry's message as its details) and a warning box. The
// context outlives its use.
std::function<void(const QString& message)> RegistryDamageReport(ConsoleContext& context);

}  // namespace shell
