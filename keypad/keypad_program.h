#pragma once

namespace keypad {

// Pannora's application set-up (style, C locale, name): after the application object, before
// any window.
void PrepareApplication();

}  // namespace keypad
