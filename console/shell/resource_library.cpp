/*
 * Registers a resource file with Qt under a private root and answers lookups from it. The
 * constructor reads the string table into a map once, so later string lookups touch no file, while
 * pictures and icons are resolved through paths below the root. The loaded flag pairs registration
 * with unregistration and keeps picture and icon lookups away from a root that was not registered.
 */
#include "console/shell/resource_library.h"

#include <QFile>
#include <QFileInfo>
#include <QResource>
#include <QStringList>
#include <atomic>

#include "console/shell/controls/theme_icon.h"

namespace shell {

namespace {

// Each registration gets a root of its own, so one being unregistered never hides another.
QString NextRoot() {
    static std::atomic<int> next{0};
    return QStringLiteral("/orrisk-%1").arg(next++);
}

const std::map<QString, QString>& Suffixes() {
    static const std::map<QString, QString> suffixes{
        {QStringLiteral("bitmap"), QStringLiteral("png")},
        {QStringLiteral("jpeg"), QStringLiteral("jpg")},
        {QStringLiteral("movie"), QStringLiteral("svg")},
        {QStringLiteral("avi"), QStringLiteral("gif")}};
    return suffixes;
}

}  // namespace

ResourceLibrary::ResourceLibrary(const std::filesystem::path& file)
    : m_file(QString::fromStdString(file.string())), m_root(NextRoot()) {
    if (!QFileInfo(m_file).isFile() || !QResource::registerResource(m_file, m_root)) {
        return;
    }
    m_loaded = true;
    // A file without strings.txt still counts as loaded: its pictures and icons can be used, and
    // string lookups find nothing.
    QFile strings(QLatin1Char(':') + m_root + QStringLiteral("/strings.txt"));
    if (!strings.open(QIODevice::ReadOnly)) {
        return;
    }
    for (const QString& line : QString::fromUtf8(strings.readAll()).split(QLatin1Char('\n'))) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        bool number = false;
        const int id = line.left(tab).toInt(&number);
        // A line "12", a tab and "Gain" stores Gain under 12. Without a tab, indexOf gives -1 and
        // left(-1) returns the whole line, so a bare "12" parses as a number and only the tab test
        // rejects it.
        if (tab > 0 && number) {
            m_strings[id] = line.mid(tab + 1);
        }
    }
}

ResourceLibrary::~ResourceLibrary() {
    if (m_loaded) {
        QResource::unregisterResource(m_file, m_root);
    }
}

std::optional<QString> ResourceLibrary::String(int id) const {
    const auto found = m_strings.find(id);
    if (found == m_strings.end()) {
        return std::nullopt;
    }
    return found->second;
}

QString ResourceLibrary::PicturePath(const QString& kind, int id) const {
    const auto suffix = Suffixes().find(kind);
    if (!m_loaded || suffix == Suffixes().end()) {
        return {};
    }
    const QString path =
        QStringLiteral(":%1/%2/%3.%4").arg(m_root, kind).arg(id).arg(suffix->second);
    return QFile::exists(path) ? path : QString();
}

QIcon ResourceLibrary::Icon(const QString& name) const {
    return m_loaded ? controls::ThemeIcon(QLatin1Char(':') + m_root, name) : QIcon();
}

}  // namespace shell
