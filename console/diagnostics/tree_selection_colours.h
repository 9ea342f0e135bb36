#pragma once

class QTreeWidget;

namespace shell {
struct TUserInterface;
}

namespace diagnostics {

// Paints the selected node of `tree` in the settings' colours: the focus colour while the tree
// has the focus, the selection colour otherwise, the text in the font colour.
void ApplyTreeSelectionColours(QTreeWidget& tree, const shell::TUserInterface& ui);

}  // namespace diagnostics
