#pragma once

#include "console/shell/controls/timer_source.h"

// The timer seam lives with the controls, which repeat and fall on it too; the shell's forms
// know it by the shell's names.
namespace shell {

using controls::ConsoleTimer;
using controls::QtTimerSource;
using controls::TimerSource;

}  // namespace shell
