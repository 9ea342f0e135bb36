# CI builds each tree once, from scratch, on what may be a two-core machine, and keeps nothing.
if(DEFINED ENV{CI} AND NOT "$ENV{CI}" STREQUAL "" AND NOT "$ENV{CI}" STREQUAL "false")
    set(TESSARYN_CI ON)
    # Two sanitizer trees on one small disk: line tables are all a sanitizer report needs, and
    # full debug information would triple the size of every object, library and test binary.
    set(CMAKE_CXX_FLAGS_DEBUG "-g1" CACHE STRING "" FORCE)
    # The files of a target are compiled in batches, so the headers they share (Qt's, the
    # service's interfaces, GoogleTest's) are parsed once a batch rather than once a file.
    # A developer's tree keeps one file a unit, so an edit rebuilds only that file
    # (-DCMAKE_UNITY_BUILD=OFF does the same with CI set).
    if(NOT DEFINED CMAKE_UNITY_BUILD)
        set(CMAKE_UNITY_BUILD ON)
    endif()
else()
    set(TESSARYN_CI OFF)
endif()

# Unity builds (CI's, and the release tree a newcomer's ./run builds once) compile batches of 8.
# A batch parses Qt's headers once anyway: a target's precompiled header (10 to 20 s to make)
# saves a second or two a batch, and most targets have one to three batches.
if(CMAKE_UNITY_BUILD)
    set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
    set(CMAKE_DISABLE_PRECOMPILE_HEADERS ON)
endif()
