#pragma once

#include <QGroupBox>
#include <QLabel>

#include "service/idl/channel_interfaces.h"

namespace shell {
class TDLLRes;
}

namespace processing {

// A group box of a page at `rect`, titled.
QGroupBox* MakeBox(QWidget& parent, const char* title, const QRect& rect);

// A picture of the resource file (`resources` none: an empty one) at `at`, named `name`.
QLabel* MakePicture(QWidget& parent,
                    const shell::TDLLRes* resources,
                    int resId,
                    const QPoint& at,
                    const char* name);

// A two-state property's value for a box or button: 1 on, 0 off.
eOnOffToggle OnOff(bool on);

}  // namespace processing
