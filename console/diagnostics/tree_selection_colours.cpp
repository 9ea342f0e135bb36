/*
 * Marks a tree's selection by changing that tree's own palette, with one highlight for the active
 * colour group and another for the inactive one.
 */
#include "console/diagnostics/tree_selection_colours.h"

#include <QTreeWidget>

#include "console/shell/user_interface.h"

namespace diagnostics {

void ApplyTreeSelectionColours(QTreeWidget& tree, const shell::TUserInterface& ui) {
    QPalette colours = tree.palette();
    colours.setColor(QPalette::Active, QPalette::Highlight, shell::ColorFromBgr(ui.FocusColor));
    colours.setColor(
        QPalette::Inactive, QPalette::Highlight, shell::ColorFromBgr(ui.SelectionColor));
    // Set without a colour group, so it holds for all of them.
    colours.setColor(QPalette::HighlightedText, shell::ColorFromBgr(ui.FontColor));
    tree.setPalette(colours);
}

}  // namespace diagnostics
