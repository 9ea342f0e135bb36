#pragma once

#include <QIcon>
#include <QString>
#include <filesystem>
#include <map>
#include <optional>

namespace shell {

// The resource file (Orrisk.rcc) registered under a resource root of its own: its strings by
// identifier (the data file "strings.txt": identifier, a tab, the text), its pictures by
// kind and identifier ("bitmap/<id>.png", "jpeg/<id>.jpg", "movie/<id>.svg",
// "avi/<id>.gif") and the icon theme's symbols by name ("icon/<size>/<name>.svg"). GUI thread.
class ResourceLibrary {
  public:
    // Registers the file; not loaded when it is missing or not a resource file.
    explicit ResourceLibrary(const std::filesystem::path& file);
    // Unregisters it.
    ~ResourceLibrary();
    ResourceLibrary(const ResourceLibrary&) = delete;
    ResourceLibrary& operator=(const ResourceLibrary&) = delete;

    bool IsLoaded() const { return m_loaded; }

    // The string `id`, none when the file has none.
    std::optional<QString> String(int id) const;

    // The resource path of picture `id` of `kind` ("bitmap", "jpeg", "movie", "avi"), for
    // Qt's image and movie readers; empty when the file has no such picture.
    QString PicturePath(const QString& kind, int id) const;

    // The icon theme's symbol `name`; null when the file has none.
    QIcon Icon(const QString& name) const;

  private:
    QString m_file;
    QString m_root;
    bool m_loaded = false;
    std::map<int, QString> m_strings;
};

}  // namespace shell
