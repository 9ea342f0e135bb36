#include <QApplication>

#include "keypad/keypad_program.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    keypad::PrepareApplication();
    return keypad::RunPannora();
}
