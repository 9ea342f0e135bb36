/*
 * Packs an object-library node into a drag's MIME data and unpacks it again. Both functions must
 * stream the same fields, with the same types and in the same order.
 */
#include "console/views/object_node_data.h"

#include <QDataStream>
#include <QIODevice>

namespace views {

void SetObjectNodeData(QMimeData& mime, const TQVXObjectTreeNodeData& data) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << data.ObjectType << data.IsFilter << data.FileName << data.Model;
    mime.setData(QString::fromLatin1(kObjectNodeMimeType), bytes);
}

std::optional<TQVXObjectTreeNodeData> ObjectNodeData(const QMimeData* mime) {
    if (!mime || !mime->hasFormat(QString::fromLatin1(kObjectNodeMimeType))) {
        return std::nullopt;
    }
    const QByteArray bytes = mime->data(QString::fromLatin1(kObjectNodeMimeType));
    QDataStream in(bytes);
    TQVXObjectTreeNodeData data;
    in >> data.ObjectType >> data.IsFilter >> data.FileName >> data.Model;
    // Data that ends early sets the stream's status, so a half-filled record is thrown away.
    if (in.status() != QDataStream::Ok) {
        return std::nullopt;
    }
    return data;
}

}  // namespace views
