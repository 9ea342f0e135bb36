#pragma once

#include <QImage>
#include <QString>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <vector>

#include "console/shell/dll_res.h"
#include "console/shell/qvx_directories.h"
#include "console/shell/unit_picture/qvx_unit_flash.h"
#include "console/shell/unit_picture/svg_unit_movie.h"
#include "platform/log/logger.h"

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace test {

// A channel's values with the flags listed switched on (null entries are skipped).
inline shell::unit_picture::TQVXChannelValues Values(
    int channel,
    const QString& name,
    double gain,
    std::initializer_list<bool shell::unit_picture::TQVXChannelValues::*> on = {}) {
    shell::unit_picture::TQVXChannelValues values;
    values.Channel = channel;
    values.Name = name;
    values.Gain = gain;
    for (const auto flag : on) {
        if (flag != nullptr) {
            values.*flag = true;
        }
    }
    return values;
}

// An expansion-bus channel's two names.
inline shell::unit_picture::TQVXChannelValues BusValues(int channel,
                                                        const QString& name,
                                                        const QString& outputName) {
    shell::unit_picture::TQVXChannelValues values = Values(channel, name, 0);
    values.OutputName = outputName;
    return values;
}

// A unit picture over the real player and the shipped resource file, 654 x 608 and shown
// offscreen; every event it raises is kept as one line of text.
class UnitPicture {
  public:
    UnitPicture();

    // Loads movie `resId` and shows links as the unit view does; a failed test when it fails.
    void Load(int resId);
    shell::unit_picture::SvgUnitMovie& Movie() const;
    QImage Grab();

    // The part of channel `id`'s area of `kind` (for a lamp, the one of `propId`).
    QRectF Part(shell::unit_picture::ChannelId id,
                shell::unit_picture::AreaPartKind kind,
                int propId = 0) const;
    void Move(QPointF at);
    void Click(QPointF at);
    void DoubleClick(QPointF at);

    std::shared_ptr<platform::log::CaptureSink> capture =
        std::make_shared<platform::log::CaptureSink>();
    platform::log::Log log;
    platform::log::Logger logger{log, "picture"};
    shell::TDLLRes resources{shell::TQvxDirectories().ResourceFile(), logger};
    shell::unit_picture::TQVXUnitFlash flash;
    std::vector<QString> events;
};

}  // namespace test
