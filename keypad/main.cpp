/*
 * Creates the guarded application first, then prepares Pannora and returns its result.
 */
#include "console/shell/controls/guarded_application.h"
#include "keypad/keypad_program.h"

int main(int argc, char** argv) {
    controls::GuardedApplication app(argc, argv);
    keypad::PrepareApplication();
    return keypad::RunPannora();
}
