#pragma once

#include <optional>

namespace com {
class ClassTable;
struct ErrorInfo;
}  // namespace com

// The state one process shares between the program and the in-process server libraries it
// loads, each of which carries its own copy of this library. Both live in one object file, so a
// program that uses the class table (as every program that loads a server does) links and
// exports both (see platform/com/CMakeLists.txt); the libraries' references then bind to the
// program's. Not for direct use: see ProcessClassTable() and the error-info calls.
extern "C" [[gnu::visibility("default")]] std::optional<com::ErrorInfo>*
tessaryn_com_thread_error_info();

extern "C" [[gnu::visibility("default")]] com::ClassTable* tessaryn_com_process_class_table();
