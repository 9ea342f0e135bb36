/*
 * Creates a resource library at the first request and keeps the object, so a failed load is
 * remembered and not tried again.
 */
#include "console/shell/resource_file.h"

namespace shell {

TResourceFile::TResourceFile(std::filesystem::path fileName) : m_fileName(std::move(fileName)) {}

bool TResourceFile::Handle() {
    if (!m_library) {
        m_library = std::make_unique<ResourceLibrary>(m_fileName);
    }
    return m_library->IsLoaded();
}

QString TResourceFile::LoadStr(int ident) {
    if (!Handle()) {
        return {};
    }
    return m_library->String(ident).value_or(QString()).left(kMaxString);
}

}  // namespace shell
