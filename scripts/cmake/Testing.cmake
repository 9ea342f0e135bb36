# The ThreadSanitizer pass builds only the binaries labelled tsan, through this target.
add_custom_target(tsan-tests)

# One GoogleTest binary per library, with its labels (unit, e2e, gui; tsan marks the binaries
# that the tsan preset builds and runs) and a time-out per case. CTest runs it one suite at a
# time (`Suite.*`), every case of a suite in one process: a sanitizer-instrumented program's
# start-up is paid once a suite rather than once a case. `./test -R Suite` runs one suite.
function(tessaryn_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    if(NOT ARG_LABELS)
        set(ARG_LABELS unit)
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 60)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main
                                          tessaryn_warnings)
    if("tsan" IN_LIST ARG_LABELS)
        add_dependencies(tsan-tests ${name})
    endif()
    # Lists cross the command line with ',' for ';'.
    string(REPLACE ";" "," labels "${ARG_LABELS}")
    set(environment "$<TARGET_PROPERTY:${name},TESSARYN_TEST_ENVIRONMENT>")
    set(suites_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
    add_custom_command(TARGET ${name} POST_BUILD
        COMMAND "${CMAKE_COMMAND}"
                -D "EXECUTABLE=$<TARGET_FILE:${name}>"
                -D "OUTPUT=${suites_file}"
                -D "LABELS=${labels}"
                -D "TIMEOUT=${ARG_TIMEOUT}"
                -D "ENVIRONMENT=$<JOIN:${environment},$<COMMA>>"
                -P "${PROJECT_SOURCE_DIR}/scripts/cmake/DiscoverSuites.cmake"
        BYPRODUCTS "${suites_file}"
        VERBATIM)
    # A binary that was not built (the tsan preset builds only some) shows as one failing test
    # without labels.
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
    file(WRITE "${include_file}"
        "if(EXISTS \"${suites_file}\")\n"
        "    include(\"${suites_file}\")\n"
        "else()\n"
        "    add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# The suites of a Qt test binary run on the offscreen platform.
function(tessaryn_offscreen_tests name)
    set_property(TARGET ${name} APPEND PROPERTY TESSARYN_TEST_ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endfunction()
