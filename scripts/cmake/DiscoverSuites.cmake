# Run after a test binary is linked: lists its GoogleTest cases and writes a CTest file with one
# test per suite (`Suite.*`). Every case of a suite runs in one process, so the start-up of a
# sanitizer-instrumented program is paid once a suite rather than once a case.
#   cmake -D EXECUTABLE=... -D OUTPUT=... -D LABELS=a,b -D TIMEOUT=s -D ENVIRONMENT=K=V,...
#         -P DiscoverSuites.cmake
cmake_policy(VERSION 3.25)
string(REPLACE "," ";" LABELS "${LABELS}")
string(REPLACE "," ";" ENVIRONMENT "${ENVIRONMENT}")
set(listing_env ${ENVIRONMENT})
execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env ${listing_env} "${EXECUTABLE}" --gtest_list_tests
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_error
    RESULT_VARIABLE result
    TIMEOUT 60)
if(NOT result EQUAL 0)
    file(REMOVE "${OUTPUT}")
    message(FATAL_ERROR "Listing the tests of ${EXECUTABLE} failed (${result}):\n${listing_error}")
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(suite "")
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.")
        set(suite "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  ([^ ]+)" AND NOT suite STREQUAL "")
        if(NOT suite MATCHES "^DISABLED_" AND NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
            if(NOT suite IN_LIST suites)
                list(APPEND suites "${suite}")
                set(count_${suite} 0)
            endif()
            math(EXPR count_${suite} "${count_${suite}} + 1")
        endif()
    endif()
endforeach()

# A suite may take its cases' time-out each, up to half an hour.
set(content "")
foreach(suite IN LISTS suites)
    math(EXPR suite_timeout "${TIMEOUT} * ${count_${suite}}")
    if(suite_timeout GREATER 1800)
        set(suite_timeout 1800)
    endif()
    string(APPEND content
        "add_test([=[${suite}]=] [=[${EXECUTABLE}]=] [=[--gtest_filter=${suite}.*]=])\n"
        "set_tests_properties([=[${suite}]=] PROPERTIES LABELS [=[${LABELS}]=] "
        "TIMEOUT ${suite_timeout} ENVIRONMENT [=[${ENVIRONMENT}]=])\n")
endforeach()
file(WRITE "${OUTPUT}" "${content}")
