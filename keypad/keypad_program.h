#pragma once

namespace keypad {

// Pannora's application set-up (style, C locale, name, the compiled-in pictures): after the
// application object, before any window.
void PrepareApplication();

// Pannora's run after PrepareApplication: a second copy asks the first to come forward and
// ends with 0; without Pellitor's image object the run ends with 1 after saying why; else the
// main window runs until it closes. Pellitor and Cantorel are activated by class, and when
// neither is registered, the libraries beside the program are registered first.
int RunPannora();

}  // namespace keypad
