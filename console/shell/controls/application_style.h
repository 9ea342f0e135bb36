#pragma once

#include <QString>

namespace controls {

// What every program over these controls shares: the Fusion style, numbers in the C locale and
// the application's name. After the application object, before any window.
void PrepareApplication(const QString& name);

}  // namespace controls
