#pragma once

namespace shell {
class ConsoleContext;
}

namespace tools {

// Fills the context's ShowDialer and ShowPhonebookEdit: each opens its dialog modally for the
// unit, at most one of each at a time.
void InstallTelcoTools(shell::ConsoleContext& context);

}  // namespace tools
