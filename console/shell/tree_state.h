#pragma once

#include "console/shell/site_manager_types.h"

class QTreeView;

namespace shell {

// A site's navigation tree kept across site selections. Nodes count in display order: each
// node, then its children, over the whole model whether expanded or not.

// Replaces `state` with the tree's expanded flags, its selected node and its top node.
void SaveTreeState(const QTreeView& tree, TTreeState& state);

// Applies `state` only when the tree has exactly as many nodes as were saved, inside one
// update bracket; the saved top node becomes the top again.
void RestoreTreeState(QTreeView& tree, const TTreeState& state);

}  // namespace shell
