#pragma once

namespace shell {
class ConsoleContext;
}

namespace tools {

// Registers the tool views (3 "AEC Reference", 5 "Gating", 7 "String") with the context's view
// manager.
void RegisterViews(shell::ConsoleContext& context);

}  // namespace tools
