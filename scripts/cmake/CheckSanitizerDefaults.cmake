# Fails unless every GoogleTest binary named in the file BINARIES runs with the suite's default
# sanitizer options, with ASAN_OPTIONS set for another reason as the test presets set it: the
# runtime prints each option's current value (help=1) before the binary lists its cases.
#   cmake -D BINARIES=<file, one path a line> -P CheckSanitizerDefaults.cmake
cmake_policy(VERSION 3.25)
set(option intercept_tls_get_addr)
set(value false)
file(STRINGS "${BINARIES}" binaries)
list(LENGTH binaries count)
if(count EQUAL 0)
    message(FATAL_ERROR "No binaries listed in ${BINARIES}")
endif()
set(failures "")
foreach(binary IN LISTS binaries)
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -E env "ASAN_OPTIONS=help=1:detect_leaks=1:abort_on_error=1"
                QT_QPA_PLATFORM=offscreen "${binary}" --gtest_list_tests
        OUTPUT_QUIET
        ERROR_VARIABLE help
        RESULT_VARIABLE result
        TIMEOUT 60)
    if(NOT result EQUAL 0)
        string(APPEND failures "${binary}: ended with ${result}\n")
    elseif(NOT help MATCHES "\t${option}\n[^\n]*Current Value: ${value}")
        string(APPEND failures "${binary}: ${option} is not ${value}\n")
    endif()
endforeach()
if(NOT failures STREQUAL "")
    message(FATAL_ERROR "${failures}")
endif()
message(STATUS "${count} binaries run with ${option}=${value}")
