#pragma once

namespace keypad {

// Pannora's application set-up (style, C locale, name, the compiled-in pictures): after the
// application object, before any window.
void PrepareApplication();

// Pannora's run after PrepareApplication: a second copy asks the first to come forward and
// ends with 0; a single-instance lock that cannot be made, or no Pellitor image object, ends
// the run with 1 after saying why; else the main window runs until it closes. Pellitor and
// Cantorel are activated by class, and when neither is registered, the libraries beside the
// program are registered first. Under a GuardedApplication a failure that escapes a handler
// is shown in an error box.
int RunPannora();

}  // namespace keypad
