#pragma once

#include <QGroupBox>

#include "service/idl/channel_interfaces.h"

namespace processing {

// A group box of a page at `rect`, titled.
QGroupBox* MakeBox(QWidget& parent, const char* title, const QRect& rect);

// A two-state property's value for a box or button: 1 on, 0 off.
eOnOffToggle OnOff(bool on);

}  // namespace processing
