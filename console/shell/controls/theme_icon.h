#pragma once

#include <QIcon>
#include <QString>

namespace controls {

// The freedesktop icon `name` that the build packed under the resource path `root` (":" for a
// program's compiled-in resources) at the menu and the tool bar size ("<root>/icon/16/<name>.svg",
// "<root>/icon/22/<name>.svg"); null when neither is there. GUI thread.
QIcon ThemeIcon(const QString& root, const QString& name);

}  // namespace controls
