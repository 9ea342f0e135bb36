#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class QMimeData;

namespace shell {

// The record on every file node of the object library's tree: the object kind of its
// category, whether the category holds channel filters, the file relative to the objects
// folder, and for matrix and preset files the unit type (255 unknown letter, -1 other kinds).
struct TQVXObjectTreeNodeData {
    std::int16_t ObjectType = 0;
    bool IsFilter = false;
    QString FileName;
    std::int16_t Model = -1;

    bool operator==(const TQVXObjectTreeNodeData&) const = default;
};

// A node of the audio-visual device tree: a device-type or subtype node carries the device
// type number, a device node the device's row id and the type of its device-type node (what
// a drop target offers the device to).
struct TAVDeviceNodeData {
    enum class Kind : std::uint8_t { DeviceType, Subtype, Device };

    Kind kind = Kind::DeviceType;
    std::int32_t number = 0;
    std::int32_t deviceType = 0;

    bool operator==(const TAVDeviceNodeData&) const = default;
};

// The drag objects of the console's lists as MIME data of private types. Drop targets accept
// by the type and the data read back, never by the widget a drag came from; data that does
// not read back whole is refused. File names must stay inside the objects folder: an absolute
// name or one with a ".." part reads as nothing.
inline constexpr char kChannelObjectMimeType[] = "application/x-dovrance-channel-object";
inline constexpr char kAVDeviceMimeType[] = "application/x-dovrance-av-device";
inline constexpr char kImportObjectMimeType[] = "application/x-dovrance-import-object";

// TChannelObjectDragObject: an object-library file node.
std::unique_ptr<QMimeData> ChannelObjectDragData(const TQVXObjectTreeNodeData& node);
std::optional<TQVXObjectTreeNodeData> ChannelObjectFromMime(const QMimeData* data);

// A node of the device tree.
std::unique_ptr<QMimeData> AVDeviceDragData(const TAVDeviceNodeData& node);
std::optional<TAVDeviceNodeData> AVDeviceFromMime(const QMimeData* data);

// TImportObjectDragObject: the name of an object-library file to import.
std::unique_ptr<QMimeData> ImportObjectDragData(const QString& fileName);
std::optional<QString> ImportObjectFromMime(const QMimeData* data);

// Whether `fileName` names a file below the objects folder: not empty, relative, no ".."
// part.
bool IsObjectLibraryName(const QString& fileName);

}  // namespace shell
