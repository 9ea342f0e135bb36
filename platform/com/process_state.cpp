/*
 * Holds one error-info slot per thread and one class table per process, each built on its first
 * use.
 */
#include "platform/com/process_state.h"

#include "platform/com/class_table.h"
#include "platform/com/error_info.h"
#include "platform/com/no_destructor.h"

std::optional<com::ErrorInfo>* tessaryn_com_thread_error_info() {
    thread_local std::optional<com::ErrorInfo> slot;
    return &slot;
}

com::ClassTable* tessaryn_com_process_class_table() {
    static com::detail::NoDestructor<com::ClassTable> table;
    return &table.Get();
}
