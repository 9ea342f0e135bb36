/*
 * Qt starts no drag on null data, which keeps the root and multiple selections in place.
 */
#include "console/shell/object_file_tree.h"

#include <QMimeData>

#include "console/shell/drag_objects.h"

namespace shell {

QMimeData* ObjectFileTree::mimeData(const QList<QTreeWidgetItem*>& items) const {
    if (items.size() != 1 || !items.front()->parent()) {
        return nullptr;
    }
    // The caller takes ownership.
    return ImportObjectDragData(items.front()->text(0)).release();
}

}  // namespace shell
