#pragma once

#include <QMimeData>
#include <QString>
#include <optional>

namespace views {

// The record on every file node of the object library, carried by a drag of that node: the
// kind of object the file holds, its name relative to the objects folder and, for matrix and
// preset files, the unit model.
struct TQVXObjectTreeNodeData {
    short ObjectType = 0;
    bool IsFilter = false;
    QString FileName;
    short Model = -1;
};

// The private MIME type of a dragged object-library node.
inline constexpr const char* kObjectNodeMimeType = "application/x-tessaryn-object-node";

void SetObjectNodeData(QMimeData& mime, const TQVXObjectTreeNodeData& data);
// Nothing when the drag carries no node data (or data that does not read whole).
std::optional<TQVXObjectTreeNodeData> ObjectNodeData(const QMimeData* mime);

}  // namespace views
