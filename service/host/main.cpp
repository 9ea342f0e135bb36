/*
 * Passes the process arguments to host::WinMain and returns its result as the exit code.
 */
#include "service/host/win_main.h"

int main(int argc, char** argv) {
    return host::WinMain(argc, argv);
}
