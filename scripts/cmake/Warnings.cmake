# Project warning flags, linked privately so they never leak into users of a target.
add_library(tessaryn_warnings INTERFACE)
target_compile_options(tessaryn_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Woverloaded-virtual -Wnon-virtual-dtor -Wformat=2
    -Wimplicit-fallthrough -Werror=return-type)
if(TESSARYN_CI)
    target_compile_options(tessaryn_warnings INTERFACE -Werror)
endif()
