#pragma once

namespace shell {
class ConsoleContext;
}  // namespace shell

namespace tools {

// Fills the entry points of macro recording (the select dialog and the record panel), the
// execute dialog and the preset-macro dialog. Each dialog exists at most once.
void InstallMacroTools(shell::ConsoleContext& context);

}  // namespace tools
