# Every program and shared library carries its four-part file version in an ELF note
# (name "Tessaryn", type 1): u16 major, minor, release, build, then u32 flags and
# u32 flags mask, as the version reader in platform/version expects.
set(TESSARYN_FILE_FLAGS 0 CACHE STRING "File flags of the version note (2 pre-release, 8 private build)")

configure_file("${CMAKE_CURRENT_LIST_DIR}/version_note.S.in"
               "${CMAKE_BINARY_DIR}/generated/version_note.S" @ONLY)
enable_language(ASM)
add_library(tessaryn_version_note OBJECT "${CMAKE_BINARY_DIR}/generated/version_note.S")

function(tessaryn_stamp_version target)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:tessaryn_version_note>)
endfunction()
