/*
 * Packs dragged records into MIME data and reads them back, refusing what does not fit. Writers go
 * through Payload and readers through FromPayload, which checks the format, the version byte and
 * that the data ends with the last field. QDataStream stores no field names, so the two lambdas of
 * a type must keep the same fields, order and widths; a change to them calls for a new
 * kPayloadVersion.
 */
#include "console/shell/drag_objects.h"

#include <QDataStream>
#include <QDir>
#include <QIODevice>
#include <QMimeData>

namespace shell {

namespace {

// The first field of every payload, so that data of another layout reads as nothing.
constexpr quint8 kPayloadVersion = 1;

template <typename Write>
std::unique_ptr<QMimeData> Payload(const char* mimeType, Write write) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Pinned to the version FromPayload sets, so the encoding does not depend on the Qt release in
    // use.
    out.setVersion(QDataStream::Qt_6_0);
    out << kPayloadVersion;
    write(out);
    auto data = std::make_unique<QMimeData>();
    data->setData(QString::fromLatin1(mimeType), bytes);
    return data;
}

// Reads a payload of `mimeType` with `read`; nothing unless everything read back whole and
// nothing is left over.
template <typename Result, typename Read>
std::optional<Result> FromPayload(const QMimeData* data, const char* mimeType, Read read) {
    const QString type = QString::fromLatin1(mimeType);
    if (!data || !data->hasFormat(type)) {
        return std::nullopt;
    }
    const QByteArray bytes = data->data(type);
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint8 version = 0;
    in >> version;
    // Empty data is refused here too, since a read past the end yields 0.
    if (version != kPayloadVersion) {
        return std::nullopt;
    }
    std::optional<Result> result = read(in);
    // QDataStream does not throw on short data but fills in defaults and sets its status, so a
    // result built from them is dropped here; atEnd catches surplus bytes.
    if (in.status() != QDataStream::Ok || !in.atEnd()) {
        return std::nullopt;
    }
    return result;
}

}  // namespace

bool IsObjectLibraryName(const QString& fileName) {
    // A null character is refused because system calls taking C strings would end the name there.
    if (fileName.isEmpty() || QDir::isAbsolutePath(fileName) || fileName.contains(QChar(0))) {
        return false;
    }
    // Compares whole parts: "a/../b" is refused, while "a..b/c" passes.
    return !fileName.split('/').contains(QStringLiteral(".."));
}

std::unique_ptr<QMimeData> ChannelObjectDragData(const TQVXObjectTreeNodeData& node) {
    return Payload(kChannelObjectMimeType, [&](QDataStream& out) {
        // The casts fix the stored widths that the reader's qint16 variables expect.
        out << qint16(node.ObjectType) << node.IsFilter << node.FileName << qint16(node.Model);
    });
}

std::optional<TQVXObjectTreeNodeData> ChannelObjectFromMime(const QMimeData* data) {
    return FromPayload<TQVXObjectTreeNodeData>(
        data, kChannelObjectMimeType, [](QDataStream& in) -> std::optional<TQVXObjectTreeNodeData> {
            qint16 objectType = 0;
            qint16 model = 0;
            TQVXObjectTreeNodeData node;
            in >> objectType >> node.IsFilter >> node.FileName >> model;
            node.ObjectType = objectType;
            node.Model = model;
            // The name is checked on reading, because the data may come from another program.
            if (!IsObjectLibraryName(node.FileName)) {
                return std::nullopt;
            }
            return node;
        });
}

std::unique_ptr<QMimeData> AVDeviceDragData(const TAVDeviceNodeData& node) {
    return Payload(kAVDeviceMimeType, [&](QDataStream& out) {
        out << quint8(node.kind) << qint32(node.number) << qint32(node.deviceType);
    });
}

std::optional<TAVDeviceNodeData> AVDeviceFromMime(const QMimeData* data) {
    return FromPayload<TAVDeviceNodeData>(
        data, kAVDeviceMimeType, [](QDataStream& in) -> std::optional<TAVDeviceNodeData> {
            quint8 kind = 0;
            qint32 number = 0;
            qint32 deviceType = 0;
            in >> kind >> number >> deviceType;
            // Checked before the cast to the enum: 0 to 2 are kinds, 3 and above are refused. A
            // new kind after Device needs this bound moved.
            if (kind > quint8(TAVDeviceNodeData::Kind::Device)) {
                return std::nullopt;
            }
            return TAVDeviceNodeData{TAVDeviceNodeData::Kind(kind), number, deviceType};
        });
}

std::unique_ptr<QMimeData> ImportObjectDragData(const QString& fileName) {
    return Payload(kImportObjectMimeType, [&](QDataStream& out) { out << fileName; });
}

std::optional<QString> ImportObjectFromMime(const QMimeData* data) {
    return FromPayload<QString>(
        data, kImportObjectMimeType, [](QDataStream& in) -> std::optional<QString> {
            QString fileName;
            in >> fileName;
            if (!IsObjectLibraryName(fileName)) {
                return std::nullopt;
            }
            return fileName;
        });
}

}  // namespace shell
