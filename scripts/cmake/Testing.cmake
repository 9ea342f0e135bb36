# The ThreadSanitizer pass builds only the binaries labelled tsan, through this target; CI runs
# only their unit tests (under the sanitizer's slowdown the end-to-end tests' protocol time-outs
# would be measured rather than the code), so it builds tsan-unit-tests alone.
add_custom_target(tsan-unit-tests)
add_custom_target(tsan-tests)
add_dependencies(tsan-tests tsan-unit-tests)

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
    if("tsan" IN_LIST ARG_LABELS AND "e2e" IN_LIST ARG_LABELS)
        add_dependencies(tsan-tests ${name})
    elseif("tsan" IN_LIST ARG_LABELS)
        add_dependencies(tsan-unit-tests ${name})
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

# Sets `out_var` to the environment of the offscreen platform with the screens given after it
# ("WIDTHxHEIGHT" at the desktop's origin, or "WIDTHxHEIGHT@X,Y"; the first is the primary, the
# others are named "screen2", ...), described in a file written to the current binary folder.
function(tessaryn_small_screen_environment out_var)
    set(screens "")
    set(number 0)
    foreach(screen IN LISTS ARGN)
        if(NOT screen MATCHES "^([0-9]+)x([0-9]+)(@(-?[0-9]+),(-?[0-9]+))?$")
            message(FATAL_ERROR "A screen is WIDTHxHEIGHT or WIDTHxHEIGHT@X,Y, not '${screen}'")
        endif()
        set(x 0)
        set(y 0)
        if(CMAKE_MATCH_3)
            set(x ${CMAKE_MATCH_4})
            set(y ${CMAKE_MATCH_5})
        endif()
        math(EXPR number "${number} + 1")
        string(CONCAT entry "{\"name\": \"screen${number}\", \"x\": ${x}, \"y\": ${y}, "
                            "\"width\": ${CMAKE_MATCH_1}, \"height\": ${CMAKE_MATCH_2}}")
        list(APPEND screens "${entry}")
    endforeach()
    list(JOIN screens ", " described)
    string(JOIN "_" tag ${ARGN})
    string(REGEX REPLACE "[@,]" "_" tag "${tag}")
    string(REPLACE "-" "m" tag "${tag}")
    set(screen_file "${CMAKE_CURRENT_BINARY_DIR}/screen_${tag}.json")
    file(WRITE "${screen_file}" "{\"screens\": [${described}]}\n")
    set(${out_var} "QT_QPA_PLATFORM=offscreen:configfile=${screen_file}" PARENT_SCOPE)
endfunction()

# Runs the cases `filter` (a GoogleTest filter) of the Qt test binary `name` once more with fonts
# a quarter larger: drawn at 120 dots per inch with the display's scaling off, as a user who asks
# for larger text gets them, so that what follows the fonts is checked at both sizes.
function(tessaryn_larger_font_test name test_name filter)
    add_test(NAME ${test_name} COMMAND ${name} --gtest_filter=${filter})
    set_tests_properties(${test_name} PROPERTIES LABELS gui TIMEOUT 120
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_ENABLE_HIGHDPI_SCALING=0;QT_FONT_DPI=120")
endfunction()
