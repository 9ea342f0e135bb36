/*
 * Flattens a tree's model into a list of nodes, so that positions in that list can stand for nodes
 * when a view's state is saved and applied again. Saving and restoring walk the model the same
 * way, which is what makes a stored position meaningful later.
 */
#include "console/shell/tree_state.h"

#include <QAbstractItemModel>
#include <QTreeView>
#include <vector>

namespace shell {

namespace {

// A node goes in before its children: A with A1 and A2, then B, become 0, 1, 2 and 3.
void CollectNodes(const QAbstractItemModel& model,
                  const QModelIndex& parent,
                  std::vector<QModelIndex>& nodes) {
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex node = model.index(row, 0, parent);
        nodes.push_back(node);
        CollectNodes(model, node, nodes);
    }
}

std::vector<QModelIndex> Nodes(const QTreeView& tree) {
    std::vector<QModelIndex> nodes;
    if (tree.model()) {
        CollectNodes(*tree.model(), tree.rootIndex(), nodes);
    }
    return nodes;
}

int IndexOf(const std::vector<QModelIndex>& nodes, const QModelIndex& node) {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i] == node) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace

void SaveTreeState(const QTreeView& tree, TTreeState& state) {
    state = TTreeState{};
    const std::vector<QModelIndex> nodes = Nodes(tree);
    const QModelIndex top = tree.indexAt(QPoint(0, 0));
    if (top.isValid()) {
        // The list holds column 0 only, so an index from another column would not be found.
        state.topIndex = IndexOf(nodes, top.siblingAtColumn(0));
    }
    state.expanded.reserve(nodes.size());
    for (const QModelIndex& node : nodes) {
        state.expanded.push_back(tree.isExpanded(node));
    }
    // Without a current node this gives -1, which matches no position on restoring.
    state.selectedIndex = IndexOf(nodes, tree.currentIndex().siblingAtColumn(0));
}

void RestoreTreeState(QTreeView& tree, const TTreeState& state) {
    const std::vector<QModelIndex> nodes = Nodes(tree);
    if (nodes.size() != state.expanded.size()) {
        return;
    }
    const bool updates = tree.updatesEnabled();
    tree.setUpdatesEnabled(false);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        tree.setExpanded(nodes[i], state.expanded[i]);
        if (static_cast<int>(i) == state.selectedIndex) {
            tree.setCurrentIndex(nodes[i]);
        }
    }
    // Scrolling comes after the loop because expanding or collapsing nodes moves the rows below
    // them.
    if (state.topIndex >= 0 && state.topIndex < static_cast<int>(nodes.size())) {
        tree.scrollTo(nodes[static_cast<std::size_t>(state.topIndex)],
                      QAbstractItemView::PositionAtTop);
    }
    tree.setUpdatesEnabled(updates);
}

}  // namespace shell
