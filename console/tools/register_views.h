#pragma once

namespace shell {
class ConsoleContext;
}

namespace tools {

// Registers the tool views (3 "AEC Reference", 4 "Macro", 5 "Gating", 6 "Control", 7 "String",
// 8 "Event Scheduler") with the context's view manager and fills the entry points of the
// telephone tools, the macro tools and the preset navigation.
void RegisterViews(shell::ConsoleContext& context);

}  // namespace tools
