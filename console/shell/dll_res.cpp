/*
 * Looks up strings and pictures by identifier and answers a miss with an empty or null result.
 * Bitmaps, JPEGs, movies and animations get their path from Picture, which logs a miss; LoadIcon
 * logs its own, and HasMovie asks the library directly to stay silent. Unit-type names are read
 * once by the constructor and served from that copy.
 */
#include "console/shell/dll_res.h"

#include <QFile>

namespace shell {

namespace {

constexpr int kFirstUnitType = 50;

// The strings of the unit-type names of types 50 to 55.
constexpr std::array kUnitTypeNameStrings{128, 140, 141, 151, 293, 294};

}  // namespace

// The library is opened from the member, as the parameter has been moved from by then; m_fileName
// must therefore stay declared before m_library.
TDLLRes::TDLLRes(std::filesystem::path fileName, const platform::log::Logger& logger)
    : m_fileName(std::move(fileName)), m_logger(logger), m_library(m_fileName) {
    for (std::size_t i = 0; i < kUnitTypeNameStrings.size(); ++i) {
        m_unitTypeNames[i] = LoadStr(kUnitTypeNameStrings[i]);
    }
}

QString TDLLRes::LoadStr(int ident) const {
    return m_library.String(ident).value_or(QString()).left(kMaxString);
}

QString TDLLRes::Picture(const QString& kind, int resId) const {
    QString path = m_library.PicturePath(kind, resId);
    if (path.isEmpty()) {
        m_logger.Warning("the resource file has no " + kind.toStdString() + ' ' +
                         std::to_string(resId));
    }
    return path;
}

QPixmap TDLLRes::LoadBitmap(int resId) const {
    const QString path = Picture(QStringLiteral("bitmap"), resId);
    return path.isEmpty() ? QPixmap() : QPixmap(path);
}

QImage TDLLRes::LoadJPEG(int resId) const {
    const QString path = Picture(QStringLiteral("jpeg"), resId);
    return path.isEmpty() ? QImage() : QImage(path, "JPEG");
}

QIcon TDLLRes::LoadIcon(const QString& name) const {
    QIcon icon = m_library.Icon(name);
    if (icon.isNull()) {
        m_logger.Warning("the resource file has no icon " + name.toStdString());
    }
    return icon;
}

QByteArray TDLLRes::LoadMovie(int resId) const {
    // A missing movie gives an empty path, which QFile cannot open, so the result is an empty
    // array.
    QFile file(Picture(QStringLiteral("movie"), resId));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool TDLLRes::HasMovie(int resId) const {
    return !m_library.PicturePath(QStringLiteral("movie"), resId).isEmpty();
}

QString TDLLRes::AnimationPath(int resId) const {
    return Picture(QStringLiteral("avi"), resId);
}

QString TDLLRes::UnitTypeName(int unitType) const {
    // Type 53 gives index 3, the name loaded from string 151.
    const int index = unitType - kFirstUnitType;
    if (index < 0 || index >= static_cast<int>(m_unitTypeNames.size())) {
        return {};
    }
    return m_unitTypeNames[static_cast<std::size_t>(index)];
}

QString TDLLRes::FailedToLoadText(const std::filesystem::path& fileName) {
    return QStringLiteral("DLL %1 failed to load").arg(QString::fromStdString(fileName.string()));
}

}  // namespace shell
