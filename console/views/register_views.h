#pragma once

namespace shell {
class ConsoleContext;
}

namespace views {

// Registers this library's views with the context's view manager: 2 "Matrix". Once per
// context, before the main window makes its views.
void RegisterViews(shell::ConsoleContext& context);

// Fills the entry points of the drag-and-drop lists and of the object export dialog, which
// lists each file it writes there.
void RegisterDragDropLists(shell::ConsoleContext& context);

}  // namespace views
