# One GoogleTest binary per library; each case is a CTest test with its labels (unit, e2e, gui;
# tsan marks the binaries that the tsan preset runs) and a time-out.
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
    gtest_discover_tests(${name}
        TEST_LIST ${name}_TESTS
        PROPERTIES TIMEOUT ${ARG_TIMEOUT}
        DISCOVERY_TIMEOUT 30)
    # gtest_discover_tests cannot pass a list property through, so the labels are set by a
    # script that CTest includes after the discovered tests.
    set(labels_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
    file(WRITE "${labels_file}"
        "set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${ARG_LABELS}\")\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${labels_file}")
endfunction()

# The discovered tests of a Qt test binary run on the offscreen platform.
function(tessaryn_offscreen_tests name)
    set(env_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_env.cmake")
    file(WRITE "${env_file}"
        "set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${env_file}")
endfunction()
