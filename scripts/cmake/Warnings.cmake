# Project warning flags, linked privately so they never leak into users of a target.
add_library(tessaryn_warnings INTERFACE)
target_compile_options(tessaryn_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Woverloaded-virtual -Wnon-virtual-dtor -Wformat=2
    -Wimplicit-fallthrough -Werror=return-type)
if(DEFINED ENV{CI} AND NOT "$ENV{CI}" STREQUAL "" AND NOT "$ENV{CI}" STREQUAL "false")
    target_compile_options(tessaryn_warnings INTERFACE -Werror)
    # CI builds two sanitizer trees on one small disk: line tables are all a sanitizer report needs,
    # and full debug information would triple the size of every object, library and test binary.
    set(CMAKE_CXX_FLAGS_DEBUG "-g1" CACHE STRING "" FORCE)
endif()
