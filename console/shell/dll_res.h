#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <array>
#include <filesystem>

#include "console/shell/resource_library.h"
#include "platform/log/logger.h"

namespace shell {

// The loader of the resource file: the product, model and unit names, the document and
// object-file extensions, captions and pictures, by identifier. One per run, made before the
// single-instance check and kept to the end; the program stops when it is not loaded. GUI
// thread.
class TDLLRes {
  public:
    // The longest string LoadStr returns.
    static constexpr qsizetype kMaxString = 255;

    // Loads `fileName` (Orrisk.rcc of the shipped folder) and the six unit-type names.
    // `logger` receives a warning for every picture asked for that the file lacks.
    TDLLRes(std::filesystem::path fileName, const platform::log::Logger& logger);

    const std::filesystem::path& FileName() const { return m_fileName; }

    bool IsLoaded() const { return m_library.IsLoaded(); }

    // The string `ident` cut at 255 characters; empty when the file has none.
    QString LoadStr(int ident) const;

    // Null when the file has no such picture.
    QPixmap LoadBitmap(int resId) const;
    QImage LoadJPEG(int resId) const;
    // The icon theme's symbol `name` (a freedesktop icon name); null when the file lacks it.
    QIcon LoadIcon(const QString& name) const;
    // The SVG front-panel picture of a unit model.
    QByteArray LoadMovie(int resId) const;
    // Whether the file holds picture `resId`, asked without a warning.
    bool HasMovie(int resId) const;
    // The resource path of the animation `resId` for QMovie; empty when missing.
    QString AnimationPath(int resId) const;

    // The name of unit type 50 to 55 read at creation; empty for any other.
    QString UnitTypeName(int unitType) const;

    // The "DLL %s failed to load" text for `fileName`.
    static QString FailedToLoadText(const std::filesystem::path& fileName);

  private:
    QString Picture(const QString& kind, int resId) const;

    std::filesystem::path m_fileName;
    const platform::log::Logger& m_logger;
    ResourceLibrary m_library;
    std::array<QString, 6> m_unitTypeNames;
};

}  // namespace shell
