#include "keypad/keypad_program.h"

#include <QString>

#include "console/shell/controls/application_style.h"

namespace keypad {

void PrepareApplication() {
    controls::PrepareApplication(QStringLiteral("Pannora"));
}

}  // namespace keypad
