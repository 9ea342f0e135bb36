# Every program and shared library carries its four-part file version in an ELF note
# (name "Tessaryn", type 1): u16 major, minor, release, build, then u32 flags and
# u32 flags mask, as the version reader in platform/version expects.
set(TESSARYN_FILE_FLAGS 0 CACHE STRING "File flags of the version note (2 pre-release, 8 private build)")
set(TESSARYN_VERSION_NOTE_TEMPLATE "${CMAKE_CURRENT_LIST_DIR}/version_note.S.in")

# The build part is the number of commits of the checkout being configured, so that builds of
# two commits tell themselves apart; without git (a source archive) it is the project's own.
set(TESSARYN_VERSION_BUILD ${PROJECT_VERSION_TWEAK})
find_package(Git QUIET)
if(GIT_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" rev-list --count HEAD
                    WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
                    OUTPUT_VARIABLE commits RESULT_VARIABLE status
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(status EQUAL 0 AND commits MATCHES "^[0-9]+$")
        math(EXPR TESSARYN_VERSION_BUILD "${commits} % 65536")
    endif()
endif()

configure_file("${TESSARYN_VERSION_NOTE_TEMPLATE}"
               "${CMAKE_BINARY_DIR}/generated/version_note.S" @ONLY)
enable_language(ASM)
add_library(tessaryn_version_note OBJECT "${CMAKE_BINARY_DIR}/generated/version_note.S")

# tessaryn_stamp_version(<target> [VERSION <major>.<minor>.<release>.<build>]): the project's
# version, or the one given (tests stamp programs of other releases).
function(tessaryn_stamp_version target)
    cmake_parse_arguments(ARG "" "VERSION" "" ${ARGN})
    if(NOT ARG_VERSION)
        target_sources(${target} PRIVATE $<TARGET_OBJECTS:tessaryn_version_note>)
        return()
    endif()
    string(REPLACE "." ";" parts "${ARG_VERSION}")
    list(GET parts 0 PROJECT_VERSION_MAJOR)
    list(GET parts 1 PROJECT_VERSION_MINOR)
    list(GET parts 2 PROJECT_VERSION_PATCH)
    list(GET parts 3 TESSARYN_VERSION_BUILD)
    set(note "${CMAKE_CURRENT_BINARY_DIR}/${target}_version_note.S")
    configure_file("${TESSARYN_VERSION_NOTE_TEMPLATE}" "${note}" @ONLY)
    target_sources(${target} PRIVATE "${note}")
endfunction()
